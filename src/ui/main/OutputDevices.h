#pragma once

// The desktop's side of the output commands: the save-file dialog, the page setup and print dialogs,
// and the printer. Tests put their own in place, so no test waits on a dialog or a real printer.

#include <QString>
#include <memory>

#include "ui/main/PageSetup.h"

class QPrinter;

struct SaveDialogRequest {
  QString title;
  QString prompt;
  QString actionCaption;
  QString cancelCaption;
  QString fileTypeName;  // "テキストファイル"
  QString extension;     // without the dot
  QString suggestedName;
  QString initialFolder;  // may be empty
};

class OutputDevices {
 public:
  virtual ~OutputDevices() = default;

  // The chosen file's path, or "" when the user cancelled.
  virtual QString SaveFileDialog(const SaveDialogRequest& request);
  // Shows the page setup dialog for the setup; false when cancelled.
  virtual bool PageSetupDialog(PageSetup& setup);
  // Shows the print dialog for the printer; false when cancelled.
  virtual bool PrintDialog(QPrinter& printer);
  // A printer for the page setup: the dialog's choice when one is given, else the default printer.
  virtual std::unique_ptr<QPrinter> NewPrinter(const PageSetup& setup);
  // The default printer without a dialog; nullptr when there is none.
  virtual std::unique_ptr<QPrinter> OpenPrinter(const PageSetup& setup);

  static OutputDevices& Current();
  // Installs the devices and returns the previous ones; nullptr puts back the desktop's. The caller
  // keeps ownership.
  static OutputDevices* Set(OutputDevices* devices);
};
