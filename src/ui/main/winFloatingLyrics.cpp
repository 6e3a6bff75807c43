#include "ui/main/winFloatingLyrics.h"

#include <utility>

#include "controls/ControlLocks.h"
#include "controls/LyricsField.h"
#include "platform/DefaultFonts.h"
#include "sites/Lyrics.h"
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

LyricsField* winFloatingLyrics::View() const {
  return findChild<LyricsField*>(QStringLiteral("MainLyricsView"));
}

LyricsField* winFloatingLyrics::MainLyricsView() const {
  CatchUp();
  return View();
}

void winFloatingLyrics::CatchUp() const {
  const std::shared_ptr<Lyrics> kept = std::move(behind_);
  behind_.reset();
  if (!kept) return;
  // Rendered as they were when the main view showed them; the view still shares the main view's record.
  LyricsField* view = View();
  const std::shared_ptr<Lyrics> shared = std::exchange(view->LyricsData, kept);
  view->ShowLyrics();
  view->LyricsData = shared;
}

void winFloatingLyrics::showEvent(QShowEvent* event) {
  CatchUp();
  QWidget::showEvent(event);
}

void winFloatingLyrics::Event_Open() {
  // The title bar belongs to the window manager on Linux: its title text stays.
  ShowLyrics();
}

void winFloatingLyrics::ShowLyrics() {
  const winMain* main = winMain::existing();
  if (!main) return;
  const std::shared_ptr<Lyrics>& record = main->MainLyrics()->LyricsData;
  if (isVisible()) {
    behind_.reset();
    winMain::ShowRecordIn(View(), record);
    return;
  }
  // Hidden: the record is shared at once, its lyrics kept as they are now (the record is emptied in place
  // as the next download starts); a record that is not ready leaves what was to be shown.
  View()->LyricsData = record;
  if (record->Ready) behind_ = std::make_shared<Lyrics>(*record);
}
