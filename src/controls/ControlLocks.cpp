#include "controls/ControlLocks.h"

#include <QEvent>

ControlLocks::ControlLocks(QWidget* c, QSize size) : QObject(c), container(c), designSize(size) {
  container->installEventFilter(this);
}

void ControlLocks::Add(QWidget* control, QRect design, Qt::Edges locked) {
  entries.append({control, design, locked});
  Place(entries.last());
}

bool ControlLocks::eventFilter(QObject* watched, QEvent* e) {
  if (watched == container && e->type() == QEvent::Resize)
    for (const Entry& entry : entries) Place(entry);
  return QObject::eventFilter(watched, e);
}

namespace {

// One axis: where the control starts and how long it is, given the growth of its container.
std::pair<int, int> Span(int start, int length, int growth, bool lockedStart, bool lockedEnd) {
  if (lockedStart && lockedEnd) return {start, qMax(0, length + growth)};
  if (lockedEnd) return {start + growth, length};
  return {start, length};
}

}  // namespace

void ControlLocks::Place(const Entry& entry) const {
  if (!entry.control) return;
  const QRect& d = entry.design;
  const auto [x, w] = Span(d.x(), d.width(), container->width() - designSize.width(), entry.locked & Qt::LeftEdge,
                           entry.locked & Qt::RightEdge);
  const auto [y, h] = Span(d.y(), d.height(), container->height() - designSize.height(), entry.locked & Qt::TopEdge,
                           entry.locked & Qt::BottomEdge);
  entry.control->setGeometry(x, y, w, h);
}
