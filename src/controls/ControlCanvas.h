#pragma once

// A drawing surface that erases its whole area before every paint and then raises its own Paint
// event; the paint event of the widget itself goes no further. Repaint redraws at once.

#include <QWidget>

class QPainter;

class ControlCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit ControlCanvas(QWidget* parent = nullptr) : QWidget(parent) {}

 Q_SIGNALS:
  void Paint(QPainter* g);

 protected:
  // Called with the painter after the erase; passes it on as Paint.
  virtual void Event_Paint(QPainter& g);
  virtual void Repaint();

  void paintEvent(QPaintEvent* e) override;
};
