#include "ui/main/OutputDevices.h"

#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

#include "util/modMsg.h"

namespace {
OutputDevices* installed = nullptr;

// Qt's page set-up dialog warns on the terminal at every opening when the desktop has no printer of its
// own and the program prints to a PDF file; the dialog serves that printer all the same. While one is
// made, that one warning is kept off the terminal; every other message passes on as before.
class QuietPageSetup {
 public:
  QuietPageSetup() { previous_ = qInstallMessageHandler(&Pass); }
  ~QuietPageSetup() { qInstallMessageHandler(previous_); }
  QuietPageSetup(const QuietPageSetup&) = delete;
  QuietPageSetup& operator=(const QuietPageSetup&) = delete;

 private:
  static void Pass(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message == QLatin1String("QPageSetupDialog: Cannot be used on non-native printers"))
      return;
    if (previous_) previous_(type, context, message);
  }
  static inline QtMessageHandler previous_ = nullptr;
};
}  // namespace

OutputDevices& OutputDevices::Current() {
  static OutputDevices desktop;
  return installed ? *installed : desktop;
}

OutputDevices* OutputDevices::Set(OutputDevices* devices) {
  return std::exchange(installed, devices);
}

QString OutputDevices::SaveFileDialog(const SaveDialogRequest& request) {
  modMsg::ActivateMe();
  QFileDialog dialog(nullptr, request.title, request.initialFolder);
  // The prompt needs the program's own dialog: the desktop's file chooser has no place for it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The program asks its own overwrite question after the dialog.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilter(request.fileTypeName + QStringLiteral(" (*.") + request.extension + QStringLiteral(")"));
  dialog.setDefaultSuffix(request.extension);
  dialog.setLabelText(QFileDialog::FileName, request.prompt);
  dialog.setLabelText(QFileDialog::Accept, request.actionCaption);
  dialog.setLabelText(QFileDialog::Reject, request.cancelCaption);
  dialog.selectFile(request.suggestedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

bool OutputDevices::PageSetupDialog(PageSetup& setup) {
  modMsg::ActivateMe();
  QPrinter printer;
  printer.setPageLayout(setup.Layout);
  std::unique_ptr<QPageSetupDialog> dialog;
  {
    const QuietPageSetup quiet;
    dialog = std::make_unique<QPageSetupDialog>(&printer);
  }
  if (dialog->exec() != QDialog::Accepted) return false;
  setup.Layout = printer.pageLayout();
  return true;
}

bool OutputDevices::PrintDialog(QPrinter& printer) {
  modMsg::ActivateMe();
  QPrintDialog dialog(&printer);
  return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<QPrinter> OutputDevices::NewPrinter(const PageSetup& setup) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setPageLayout(setup.Layout);
  return printer;
}

std::unique_ptr<QPrinter> OutputDevices::OpenPrinter(const PageSetup& setup) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return nullptr;
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  printer->setPageLayout(setup.Layout);
  return printer;
}
