#include "ui/main/winFloatingLyrics.h"

#include "controls/ControlLocks.h"
#include "controls/LyricsField.h"
#include "platform/DefaultFonts.h"
#include "ui/main/winMain.h"

QPointer<winFloatingLyrics> winFloatingLyrics::instance_;

winFloatingLyrics* winFloatingLyrics::instance() {
  if (!instance_) new winFloatingLyrics();
  return instance_;
}

winFloatingLyrics* winFloatingLyrics::existing() {
  return instance_;
}

winFloatingLyrics::winFloatingLyrics() : QWidget(nullptr) {
  // Calls made while the window opens reach this instance.
  instance_ = this;
  Layout();
  CreateControls();
  Event_Open();
}

void winFloatingLyrics::Layout() {
  // Above the windows of every program; a close box, no minimise or maximise box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Quavero"));
  resize(kDesignSize);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
}

void winFloatingLyrics::CreateControls() {
  _CreateControls0();
}

void winFloatingLyrics::_CreateControls0() {
  auto* view = new LyricsField(this);
  view->setObjectName(QStringLiteral("MainLyricsView"));
  QFont font = view->font();
  font.setFamily(platform::DefaultFont());
  font.setPixelSize(12);
  view->setFont(font);
  view->setReadOnly(true);
  view->setFrameShape(QFrame::NoFrame);
  // Transparent: the window's own background shows through.
  view->viewport()->setAutoFillBackground(false);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setTabChangesFocus(true);
  view->setFocusPolicy(Qt::ClickFocus);
  view->setAlignment(Qt::AlignLeft);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Text, Qt::black);
  view->setPalette(palette);
  auto* locks = new ControlLocks(this, kDesignSize);
  locks->Add(view, QRect(QPoint(0, 0), kDesignSize), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
}

LyricsField* winFloatingLyrics::MainLyricsView() const {
  return findChild<LyricsField*>(QStringLiteral("MainLyricsView"));
}

void winFloatingLyrics::Event_Open() {
  // The title bar belongs to the window manager on Linux: its title text stays.
  ShowLyrics();
}

void winFloatingLyrics::ShowLyrics() {
  const winMain* main = winMain::existing();
  if (!main) return;
  winMain::ShowRecordIn(MainLyricsView(), main->MainLyrics()->LyricsData);
}
