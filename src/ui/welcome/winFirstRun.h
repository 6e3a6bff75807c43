#pragma once

// The first-run tutorial: seven pages shown modally by the start-up while the preference
// system_firstRun is True. Finishing on the last page turns the genre choices into the search
// engines' switches and clears system_firstRun; leaving it keeps system_firstRun, and the start-up
// then quits. Escape does nothing; the window manager's close asks as "終了" does.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

class winFirstRun : public QDialog {
  Q_OBJECT
 public:
  // The open window, or a new hidden one with its controls and its restricted menu bar.
  static winFirstRun* instance();
  static winFirstRun* existing() { return current_; }

  QLabel* QVIconCanvas() const { return iconCanvas_; }
  QStackedWidget* TutorialPanel() const { return panel_; }
  // A page's title and text label by their names (STTitle0 ... STPage8); none for another name.
  QLabel* PageLabel(const QString& name) const;
  QPushButton* Page5ProxySetup() const { return proxySetup_; }
  QCheckBox* Check61() const { return checks_[0]; }
  QCheckBox* Check62() const { return checks_[1]; }
  QCheckBox* Check63() const { return checks_[2]; }
  QCheckBox* Check64() const { return checks_[3]; }
  QFrame* Separator1() const { return separator_; }
  QPushButton* goNextBtn() const { return next_; }
  QPushButton* goPrevBtn() const { return prev_; }
  QPushButton* exitBtn() const { return exit_; }
  QLabel* STPageCount() const { return pageCount_; }

  void Page5ProxySetup_Action();
  void goNextBtn_Action();
  void goPrevBtn_Action();
  void exitBtn_Action();

 protected:
  void RefreshUI();
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  winFirstRun();
  void Layout();
  void CreateControls();
  void CreatePages();
  void Event_Open();
  void Finish(int result);

  QWidget* content_ = nullptr;
  QLabel* iconCanvas_ = nullptr;
  QStackedWidget* panel_ = nullptr;
  QPushButton* proxySetup_ = nullptr;
  QCheckBox* checks_[4] = {};
  QFrame* separator_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* prev_ = nullptr;
  QPushButton* exit_ = nullptr;
  QLabel* pageCount_ = nullptr;
  bool finishing_ = false;
  static QPointer<winFirstRun> current_;
};
