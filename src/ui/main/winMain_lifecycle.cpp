// The main window's life: opening at the stored place and size, activation, the close request with
// its warning, and closing, which always ends the application.
//
// Place and size are those of the window as the toolkit reports them: the position of its frame and
// the size of its client area, toolbar included. Hiding the toolbar moves neither the window's top
// nor its size (the content area takes the toolbar's room), so the stored top already describes the
// window with its toolbar shown and needs no correction.

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <utility>

#include "controls/ControlLocks.h"
#include "controls/LyricsField.h"
#include "controls/RectangleControl.h"
#include "net/CookieManager.h"
#include "net/QVLyricsSocket.h"
#include "platform/Appearance.h"
#include "platform/FrontWindow.h"
#include "prefs/modPrefs.h"
#include "ui/main/winMain.h"
#include "ui/menus/mainToolbarTemplate.h"
#include "util/modIO.h"
#include "util/modMsg.h"

std::function<void()> winMain::QuitApplication = [] { QCoreApplication::exit(0); };

void winMain::Event_Open() {
  // The view's bottom edge stays on the status line while its top moves up by one.
  QRect view = MainLyrics()->geometry();
  view.setTop(view.top() - 1);
  locks_->Move(MainLyrics(), view);
  modIO::MakeWindowDraggableByBackground(this, true);
  // The title bar belongs to the window manager on Linux: the title text stays.
  layout()->activate();
  if (!modIO::SetWindowProperties(this, modPrefs::system_winMainX, modPrefs::system_winMainY, modPrefs::system_winMainW,
                                  modPrefs::system_winMainH))
    modIO::SetWindowLocation(this, 100, 100);
  // With no size stored the window opens wide enough for every title of its bar: the Japanese titles
  // with their keys ("ファイル(&F)") take more than the content's 400 px at the desktop's 10 pt.
  if (modPrefs::system_winMainW <= 0 && menuWidget() && menuWidget()->sizeHint().width() > width())
    resize(menuWidget()->sizeHint().width(), height());
  RefreshProgressUI();
  CheckForNewVersion();
  ChangeStatus(std::exchange(StatusBeforeOpen, QString()));
  ChangeDownloadUI(false);
  for (QVLyricsSocket* socket : {pageDownload(), lyricsDownload()}) {
    socket->EnableCookieManagement = true;
    socket->SetCookieManager(CookieManager::Shared);
  }
  setAcceptDrops(true);
}

void winMain::SetPanelColors(bool dark) {
  RectangleControl* panel = SearchRecommendationPanel();
  const QColor fill = dark ? RectangleControl::Color(13, 13, 12, 51) : RectangleControl::Color(241, 245, 250);
  const QColor edge = dark ? RectangleControl::Color(13, 13, 12, 255) : RectangleControl::Color(241, 245, 250);
  panel->SetFillColor(fill);
  panel->SetTopLeftColor(edge);
  panel->SetBottomRightColor(edge);
}

void winMain::Event_Activate() {
  platform::CurrentWindow = this;
  if (QAction* menu = LyricsMenu()) menu->setVisible(true);
  // The preview is reached through the toolbar's Print button with Alt.
  if (QAction* preview = LyricsPrintPreview()) preview->setVisible(false);
  SetPanelColors(platform::IsDarkAppearance());
}

bool winMain::Event_CancelClose(bool appQuitting) {
  if (appQuitting) return false;
  if (DownloadQueue.isEmpty() && !DownloadInProgress) return false;
  const bool quit = modMsg::QuitWarning(QStringLiteral("本当にQuaveroを終了しますか？"),
                                        QStringLiteral("まだダウンロードしていない歌詞が残っています。"));
  return !quit;
}

void winMain::Event_Close() {
  modPrefs::system_winMainX = pos().x();
  modPrefs::system_winMainY = pos().y();
  modPrefs::system_winMainW = width();
  modPrefs::system_winMainH = height();
  quitting_ = true;
  if (QuitApplication) QuitApplication();
}

void winMain::Event_Resized() {
  RefreshProgressUI();
}

void winMain::CloseForQuit() {
  quitting_ = true;
  close();
}

void winMain::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) Event_Activate();
}

void winMain::closeEvent(QCloseEvent* e) {
  if (closed_) {
    e->accept();
    return;
  }
  if (Event_CancelClose(quitting_)) {
    e->ignore();
    return;
  }
  e->accept();
  closed_ = true;
  Event_Close();
}

bool winMain::eventFilter(QObject* watched, QEvent* e) {
  // The content area's size is the window's as the layout sees it; the wheel follows every step.
  if (watched == Content() && e->type() == QEvent::Resize) Event_Resized();
  return QMainWindow::eventFilter(watched, e);
}
