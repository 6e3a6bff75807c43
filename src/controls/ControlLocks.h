#pragma once

// Keeps controls placed by their design-time rectangles as their container is resized: a control
// keeps its distance to each edge it is locked to, and grows when locked to both opposite edges.
// Windows are laid out in window coordinates (the content area's); MapFromWindow turns such a
// rectangle into the coordinates of the control a child lies in.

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
  // Moves a control added before to `rect`, taken at the container's present size: from now on it
  // keeps its distances to its locked edges from there, as a control moved while the program runs.
  void Move(QWidget* control, QRect rect);

  // `rect`, given in the coordinates of `window`, in those of `parent` (window itself or a control on it).
  static QRect MapFromWindow(const QWidget* window, const QWidget* parent, QRect rect);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Entry {
    QPointer<QWidget> control;
    QRect design;
    Qt::Edges locked;
    QSize base;  // the container's size when `design` was taken
  };
  void Place(const Entry& entry) const;

  QWidget* container;
  QSize designSize;
  QList<Entry> entries;
};
