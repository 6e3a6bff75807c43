#include "controls/ControlCanvas.h"

#include <QPainter>

void ControlCanvas::Event_Paint(QPainter& g) {
  Q_EMIT Paint(&g);
}

void ControlCanvas::Repaint() {
  repaint();
}

void ControlCanvas::paintEvent(QPaintEvent*) {
  // The widget does not fill its own background, so Qt has already laid the window's background
  // under it: that is the erase, whatever the area to update.
  QPainter g(this);
  Event_Paint(g);
}
