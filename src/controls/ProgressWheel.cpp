#include "controls/ProgressWheel.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent), turn_(new QTimer(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  turn_->setInterval(kStepMs);
  connect(turn_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kSpokes;
    update();
  });
}

bool ProgressWheel::IsTurning() const {
  return turn_->isActive();
}

void ProgressWheel::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  turn_->start();
}

void ProgressWheel::hideEvent(QHideEvent* e) {
  turn_->stop();
  QWidget::hideEvent(e);
}

void ProgressWheel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = qMin(width(), height());
  p.translate(width() / 2.0, height() / 2.0);
  QColor spoke = palette().color(QPalette::WindowText);
  QPen pen;
  pen.setWidthF(qMax(1.5, side / 12));
  pen.setCapStyle(Qt::RoundCap);
  for (int i = 0; i < kSpokes; ++i) {
    // The spoke at the current step is darkest; the ones behind it fade out.
    const int age = (step_ - i + kSpokes) % kSpokes;
    spoke.setAlphaF(1.0 - 0.8 * age / (kSpokes - 1));
    pen.setColor(spoke);
    p.setPen(pen);
    p.save();
    p.rotate(360.0 * i / kSpokes);
    p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
    p.restore();
  }
}
