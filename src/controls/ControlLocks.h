#pragma once

// Keeps controls placed by their design-time rectangles as their container is resized: a control
// keeps its distance to each edge it is locked to, and grows when locked to both opposite edges.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class ControlLocks : public QObject {
 public:
  // The container's design-time size is the one the rectangles were laid out in.
  ControlLocks(QWidget* container, QSize designSize);

  // Places `control` at `design` now and after every resize; `locked` names the edges it follows.
  void Add(QWidget* control, QRect design, Qt::Edges locked);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Entry {
    QPointer<QWidget> control;
    QRect design;
    Qt::Edges locked;
  };
  void Place(const Entry& entry) const;

  QWidget* container;
  QSize designSize;
  QList<Entry> entries;
};
