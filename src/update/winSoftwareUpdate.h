#pragma once

// The window that offers a newer version of the program: the offer text, the change log of the new
// version, the download button that opens the update page in the browser and the choice not to be
// told about this version again. One window per offer, without an owner; it deletes itself on close.

#include <QString>
#include <QWidget>

#include "ui/menus/MenuHandler.h"

class HTMLViewer;
class QCheckBox;
class QLabel;
class QPushButton;

class winSoftwareUpdate : public QWidget, public MenuHandler {
  Q_OBJECT
 public:
  // Builds the window hidden, with its controls, and keeps the offered version.
  winSoftwareUpdate(const QString& newVersion, qint64 intNewVersion);

  // The offered version as the service writes it, and its version code.
  QString NewVersion;
  qint64 IntNewVersion = 0;

  // Sets the offer text and loads the change log; the window shows once the log has loaded or failed
  // (at once when pages cannot be shown).
  void ShowUpdateNotification();

  // The page of the change log.
  static QString ChangesAddress();

  QLabel* QVIconCanvas() const { return iconCanvas_; }
  QLabel* STNew() const { return stNew_; }
  HTMLViewer* ChangesArea() const { return changesArea_; }
  QCheckBox* CheckDontNotify() const { return checkDontNotify_; }
  QPushButton* DownloadBtn() const { return downloadBtn_; }
  QPushButton* CloseBtn() const { return closeBtn_; }
  QLabel* ChangesTextInfo() const { return changesTextInfo_; }

  void ChangesArea_DocumentComplete(const QString& url);
  void ChangesArea_Error(qint64 code, const QString& message);
  void DownloadBtn_Action();
  void CloseBtn_Action();
  // The File menu's Close while this window is in front; the command counts as handled.
  bool _FileClose_Action();
  // Runs the window's handler of a menu item (FileClose; the Edit items go to the change log, which
  // takes none of them). False when nothing handled the command.
  bool RunMenuHandler(const QString& itemName);
  bool HandlesMenuItem(const QString& itemName) const override { return itemName == MenuNameText(MenuName::FileClose); }
  bool RunMenuItem(const QString& itemName, qint64) override { return RunMenuHandler(itemName); }
  // Stores the declined version when the box is ticked; once, however the window closes. The quit
  // calls it before the preferences are written, since the window is not closed then.
  void Event_Close();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Layout();
  void CreateControls();

  QLabel* iconCanvas_ = nullptr;
  QLabel* stNew_ = nullptr;
  HTMLViewer* changesArea_ = nullptr;
  QCheckBox* checkDontNotify_ = nullptr;
  QPushButton* downloadBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  QLabel* changesTextInfo_ = nullptr;
  bool closed_ = false;
};
