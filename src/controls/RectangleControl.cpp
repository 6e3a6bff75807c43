/*
 * Paints a fill and then border bands over it; each setter stores its value and schedules a
 * repaint.
 */
#include "controls/RectangleControl.h"

#include <QPainter>

QColor RectangleControl::Color(int red, int green, int blue, int transparency) {
  // Qt's alpha runs the other way from the transparency: 0 gives alpha 255, 55 gives 200 and 255
  // gives 0.
  return QColor(red, green, blue, 255 - transparency);
}

void RectangleControl::SetFillColor(const QColor& color) {
  fill_ = color;
  update();
}

void RectangleControl::SetTopLeftColor(const QColor& color) {
  topLeft_ = color;
  update();
}

void RectangleControl::SetBottomRightColor(const QColor& color) {
  bottomRight_ = color;
  update();
}

void RectangleControl::SetBorderThickness(double thickness) {
  border_ = thickness;
  update();
}

void RectangleControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF r = rect();
  p.fillRect(r, fill_);
  // A thickness of zero or less leaves the fill alone, with no border.
  if (border_ <= 0) return;
  const double t = border_;
  // Top and left edges, then bottom and right edges.
  p.fillRect(QRectF(r.left(), r.top(), r.width(), t), topLeft_);
  p.fillRect(QRectF(r.left(), r.top(), t, r.height()), topLeft_);
  p.fillRect(QRectF(r.left(), r.bottom() + 1 - t, r.width(), t), bottomRight_);
  p.fillRect(QRectF(r.right() + 1 - t, r.top(), t, r.height()), bottomRight_);
}
