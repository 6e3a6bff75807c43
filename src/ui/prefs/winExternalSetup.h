#pragma once

// The set-up of an external program: a switch for the integration and a button that copies the
// command line the external program runs. The preferences window keeps its only opener hidden.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>

class winExternalSetup : public QDialog {
  Q_OBJECT
 public:
  // The one window, created hidden when none exists.
  static winExternalSetup* instance();
  // Shows the window modally; returns once it is closed.
  void ShowModal();

  QCheckBox* external_enabled() const;
  QLabel* STExternalNotice() const;
  QLabel* STExternalCopy() const;
  QComboBox* ExCopySelection() const;
  QPushButton* ExCopyBtn() const;
  QPushButton* CloseBtn() const;

  void external_enabled_Open();
  void external_enabled_Action();
  void ExCopyBtn_Action();
  void CloseBtn_Action();

  // Where the script host and the support script are looked for; empty: no such folder. This
  // platform has neither, so by default the copy ends at its first step; tests point them elsewhere.
  static std::function<QString()> ExtensionsFolder;
  static std::function<QString()> CurrentFolder;

 protected:
  void reject() override;

 private:
  winExternalSetup();
  void CreateControls();
  static QPointer<winExternalSetup> current;
};
