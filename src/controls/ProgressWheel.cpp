/*
 * Draws a ring of fading spokes and moves the bright one on by timer. SetSpinning, showEvent and
 * hideEvent all end in UpdateTimer, which alone starts and stops the timer. Each tick runs
 * Advance, which changes step_ and asks for the repaint that shows it.
 */
#include "controls/ProgressWheel.h"

#include <QPainter>
#include <QtMath>

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(kStepMs);
  connect(&timer_, &QTimer::timeout, this, &ProgressWheel::Advance);
}

void ProgressWheel::SetSpinning(bool spinning) {
  if (spinning_ == spinning) return;
  spinning_ = spinning;
  UpdateTimer();
}

void ProgressWheel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  UpdateTimer();
}

void ProgressWheel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  UpdateTimer();
}

void ProgressWheel::UpdateTimer() {
  if (spinning_ && isVisible()) {
    // Starting a running timer would begin its interval again, so a repeated show leaves it alone.
    if (!timer_.isActive()) timer_.start();
  } else {
    timer_.stop();
  }
}

void ProgressWheel::Advance() {
  step_ = (step_ + 1) % kSpokes;
  update();
}

void ProgressWheel::paintEvent(QPaintEvent*) {
  const qreal side = qMin(width(), height());
  if (side < 4) return;
  // Dark spokes on a light ground, light ones on a dark ground; a disabled holder does not grey them.
  const bool lightGround = palette().color(QPalette::Active, QPalette::Base).lightness() >= 128;
  QColor color = lightGround ? QColor(0x40, 0x40, 0x40) : QColor(0xE0, 0xE0, 0xE0);

  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing);
  g.translate(width() / 2.0, height() / 2.0);
  QPen pen;
  pen.setWidthF(side * 0.09);
  pen.setCapStyle(Qt::RoundCap);
  const qreal inner = side * 0.22;
  const qreal outer = side * 0.44;
  for (int i = 0; i < kSpokes; ++i) {
    // The leading spoke is solid; those behind it fade towards a faint trace.
    const int behind = (step_ - i + kSpokes) % kSpokes;
    // Adding kSpokes above keeps the remainder from going negative: with step_ 0, spoke 1 is 11
    // behind and gets alpha 0.2, while spoke 0 gets 1.0.
    color.setAlphaF(1.0 - 0.8 * behind / (kSpokes - 1));
    pen.setColor(color);
    g.setPen(pen);
    // Subtracting 90 degrees puts spoke 0 at the top; y grows downwards, so higher spokes follow
    // clockwise.
    const qreal angle = qDegreesToRadians(360.0 * i / kSpokes - 90.0);
    const QPointF direction(qCos(angle), qSin(angle));
    g.drawLine(direction * inner, direction * outer);
  }
}
