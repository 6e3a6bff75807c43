#pragma once

// The terms-of-use agreement, shown modally by the start-up at the first start and at the first start
// of every new version. Its answer is the preference system_licence: "同意する" sets it, "同意しない",
// Escape and the window manager's close clear it. Return gives no consent.

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QVTextArea;

class winLicense : public QDialog {
  Q_OBJECT
 public:
  // The open window, or a new hidden one with its controls and its restricted menu bar.
  static winLicense* instance();
  static winLicense* existing() { return current_; }

  // The agreement, as the window shows it.
  static QString AgreementText();

  QLabel* STlicenceDescription() const { return description_; }
  QVTextArea* EFlicenceText() const { return text_; }
  QPushButton* BtnAgree() const { return agree_; }
  QPushButton* BtnDisagree() const { return disagree_; }

  void BtnAgree_Action();
  void BtnDisagree_Action();

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  winLicense();
  void Layout();
  void CreateControls();
  void Event_Open();

  QLabel* description_ = nullptr;
  QVTextArea* text_ = nullptr;
  QPushButton* agree_ = nullptr;
  QPushButton* disagree_ = nullptr;
  bool answered_ = false;
  static QPointer<winLicense> current_;
};
