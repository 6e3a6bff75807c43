// Placing windows where they can be seen, and moving them by their background.

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "util/modIO.h"

namespace modIO {

namespace {

const QString kDragFilterName = QStringLiteral("qv_background_drag");

// A press that reaches the window itself (no control took it) starts a move by the window system.
class BackgroundDrag : public QObject {
 public:
  explicit BackgroundDrag(QWidget* window) : QObject(window) { setObjectName(kDragFilterName); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* press = static_cast<QMouseEvent*>(event);
    auto* window = qobject_cast<QWidget*>(watched);
    if (press->button() != Qt::LeftButton || !window || !window->windowHandle()) return false;
    return window->windowHandle()->startSystemMove();
  }
};

}  // namespace

bool InRange(qint64 x, qint64 y, qint64 left, qint64 top, qint64 width, qint64 height) {
  return left <= x && x <= left + width && top <= y && y <= top + height;
}

std::optional<platform::ScreenRects> ScreenOf(qint64 x, qint64 y) {
  for (const platform::ScreenRects& screen : platform::Screens().Screens()) {
    const QRect& r = screen.full;
    if (InRange(x, y, r.x(), r.y(), r.width(), r.height())) return screen;
  }
  return std::nullopt;
}

bool SetWindowLocation(QWidget* window, qint64 left, qint64 top) {
  const std::optional<platform::ScreenRects> screen = ScreenOf(left, top);
  if (!screen) return false;
  const QRect& usable = screen->usable;
  if (!InRange(left, top, usable.x(), usable.y(), usable.width(), usable.height())) return false;
  window->move(static_cast<int>(left), static_cast<int>(top));
  return true;
}

void SetWindowSize(QWidget* window, qint64 width, qint64 height) {
  // The maximum wins over a larger minimum.
  const qint64 w = std::min<qint64>(std::max<qint64>(width, window->minimumWidth()), window->maximumWidth());
  const qint64 h = std::min<qint64>(std::max<qint64>(height, window->minimumHeight()), window->maximumHeight());
  window->resize(static_cast<int>(w), static_cast<int>(h));
}

bool SetWindowProperties(QWidget* window, qint64 left, qint64 top, qint64 width, qint64 height) {
  // A stored size never exceeds the usable area of the screen the window opens on: a size from a
  // damaged file would cost gigabytes of window memory and be stored again at the next quit.
  std::optional<platform::ScreenRects> screen = ScreenOf(left, top);
  if (!screen) screen = ScreenOf(100, 100);  // where a window whose place is not taken goes
  if (!screen && !platform::Screens().Screens().isEmpty()) screen = platform::Screens().Screens().first();
  if (screen) {
    width = std::min<qint64>(width, screen->usable.width());
    height = std::min<qint64>(height, screen->usable.height());
  }
  SetWindowSize(window, width, height);
  return SetWindowLocation(window, left, top);
}

void MakeWindowDraggableByBackground(QWidget* window, bool movable) {
  auto* existing = window->findChild<BackgroundDrag*>(kDragFilterName, Qt::FindDirectChildrenOnly);
  if (movable && !existing) {
    window->installEventFilter(new BackgroundDrag(window));
  } else if (!movable && existing) {
    window->removeEventFilter(existing);
    delete existing;
  }
}

void DisableAutomaticTabbing() {}

}  // namespace modIO
