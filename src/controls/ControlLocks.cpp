/*
 * Lays out controls inside a resizable container from stored rectangles. Add and Move record a
 * rectangle together with the container size it belongs to and place the control at once; an event
 * filter places every entry again when the container is resized. Each placement starts from the
 * stored rectangle, not from the control's current geometry, so clamping in one resize is not
 * carried into the next.
 */
#include "controls/ControlLocks.h"

#include <QEvent>

ControlLocks::ControlLocks(QWidget* c, QSize size) : QObject(c), container(c), designSize(size) {
  container->installEventFilter(this);
}

void ControlLocks::Add(QWidget* control, QRect design, Qt::Edges locked) {
  entries.append({control, design, locked, designSize});
  Place(entries.last());
}

void ControlLocks::Move(QWidget* control, QRect rect) {
  for (Entry& entry : entries) {
    if (entry.control != control) continue;
    entry.design = rect;
    // With the present size as the base, growth is 0 here and Place puts the control exactly at
    // `rect`.
    entry.base = container->size();
    Place(entry);
    return;
  }
}

QRect ControlLocks::MapFromWindow(const QWidget* window, const QWidget* parent, QRect rect) {
  if (parent == window) return rect;
  return rect.translated(parent->mapFrom(window, QPoint(0, 0)));
}

bool ControlLocks::eventFilter(QObject* watched, QEvent* e) {
  if (watched == container && e->type() == QEvent::Resize)
    for (const Entry& entry : entries) Place(entry);
  return QObject::eventFilter(watched, e);
}

namespace {

// One axis: where the control starts and how long it is, given the growth of its container.
std::pair<int, int> Span(int start, int length, int growth, bool lockedStart, bool lockedEnd) {
  // Start 10, length 100, growth 50: both edges locked give {10, 150}, the end alone {60, 100},
  // anything else {10, 100}. Growth is negative in a shrunken container, hence the floor of 0.
  if (lockedStart && lockedEnd) return {start, qMax(0, length + growth)};
  if (lockedEnd) return {start + growth, length};
  return {start, length};
}

}  // namespace

void ControlLocks::Place(const Entry& entry) const {
  // The entry outlives its control: the QPointer turns null when the control is deleted.
  if (!entry.control) return;
  const QRect& d = entry.design;
  const auto [x, w] = Span(d.x(), d.width(), container->width() - entry.base.width(), entry.locked & Qt::LeftEdge,
                           entry.locked & Qt::RightEdge);
  const auto [y, h] = Span(d.y(), d.height(), container->height() - entry.base.height(), entry.locked & Qt::TopEdge,
                           entry.locked & Qt::BottomEdge);
  entry.control->setGeometry(x, y, w, h);
}
