#pragma once

// Tells the user how to let the program control the player, shown while the player refuses access.
// One window for the run: closing it only hides it, and it hides itself once control is permitted.

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

class winAutomationPermission : public QWidget {
  Q_OBJECT
 public:
  winAutomationPermission();

  static QString kHeading();
  static QString kDescription();
  static QString kButton();

  // The settings pane the button opens; the error box shows when it does not exist.
  static QString SecurityPanePath;
  // The hider's period; tests shorten it.
  static int AutoHidePeriodMs;

  QLabel* LabelHeading() const { return labelHeading_; }
  QLabel* LabelDescription() const { return labelDescription_; }
  QPushButton* OpenSysPrefsButton() const { return openSysPrefsButton_; }
  QTimer* AutoHider() const { return autoHider_; }

  void OpenSysPrefsButton_Action();
  void AutoHider_Action();
  // True keeps the window open (hidden).
  bool Event_CancelClose(bool appQuitting);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Event_Open();

  QLabel* labelHeading_;
  QLabel* labelDescription_;
  QPushButton* openSysPrefsButton_;
  QTimer* autoHider_;
  bool appQuitting_ = false;
};
