#pragma once

// The About window: the program's icon, name, version with its release stage, and the credits, two of
// which open a web page. Not modal; one at a time. Five presses on a hidden spot of the icon switch
// the icon files of the resources folder between the standard and the dark icon.

#include <QPointer>
#include <QWidget>

#include "ui/menus/MenuHandler.h"

class QFrame;
class QLabel;
class QMenuBar;
class QPushButton;

// The icon canvas: draws its picture and reports presses in its own coordinates.
class AboutIconCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit AboutIconCanvas(QWidget* parent);
 Q_SIGNALS:
  void MouseDown(qint64 x, qint64 y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

class winAbout : public QWidget, public MenuHandler {
  Q_OBJECT
 public:
  // The open window, or a new hidden one.
  static winAbout* instance();
  static winAbout* existing() { return current_; }

  // The icon's file names in the resources folder: the one in use and the two spares.
  static const QString kIconInUse;
  static const QString kStandardSpare;
  static const QString kDarkSpare;

  AboutIconCanvas* QVIcon() const { return icon_; }
  QLabel* STVersion() const { return version_; }
  QPushButton* CloseBtn() const { return closeBtn_; }
  QLabel* STCreditA() const { return creditA_; }
  QLabel* STCreditB() const { return creditB_; }
  QFrame* Separator1() const { return separator1_; }
  QFrame* Separator2() const { return separator2_; }
  QLabel* STCreditB1() const { return creditB1_; }
  QLabel* STProductName() const { return productName_; }
  QMenuBar* KioskMenu() const { return kioskMenu_; }
  qint64 ClickCounter() const { return clickCounter_; }

  // The address of the program's web site (also the credited icons' site); empty while unconfigured.
  static QString ProductSite();

  bool QVIcon_MouseDown(qint64 x, qint64 y);
  void CloseBtn_Action();
  bool STCreditA_MouseDown();
  bool STCreditB_MouseDown();
  bool STCreditB1_MouseDown();
  bool _FileClose_Action();
  // Runs the window's handler of a menu item (FileClose). False when none took it.
  bool RunMenuHandler(const QString& itemName);
  // Under the restricted bar, before start-up has finished, the window offers no Close.
  bool HandlesMenuItem(const QString& itemName) const override {
    return itemName == MenuNameText(MenuName::FileClose) && !kioskMenu_;
  }
  bool RunMenuItem(const QString& itemName, qint64) override { return RunMenuHandler(itemName); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  winAbout();
  void Layout();
  void CreateControls();
  void Event_Open();
  bool SwitchIcon();

  AboutIconCanvas* icon_ = nullptr;
  QLabel* version_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  QLabel* creditA_ = nullptr;
  QLabel* creditB_ = nullptr;
  QFrame* separator1_ = nullptr;
  QFrame* separator2_ = nullptr;
  QLabel* creditB1_ = nullptr;
  QLabel* productName_ = nullptr;
  QMenuBar* kioskMenu_ = nullptr;
  qint64 clickCounter_ = 0;
  static QPointer<winAbout> current_;
};
