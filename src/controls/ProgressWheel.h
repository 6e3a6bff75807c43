#pragma once

// An indeterminate busy indicator: twelve spokes around a centre, the brightest one stepping round
// while the wheel spins. It draws itself with no background, so it sits over whatever control holds it.
// Its timer runs only while the wheel is both shown and spinning, so a hidden wheel costs nothing.

#include <QTimer>
#include <QWidget>

class ProgressWheel : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressWheel(QWidget* parent = nullptr);

  static constexpr int kSpokes = 12;
  static constexpr int kStepMs = 80;  // about one turn a second

  bool Spinning() const { return spinning_; }
  // Spinning is on from the start; off, the wheel stands still where it is.
  void SetSpinning(bool spinning);

  // Whether the wheel is turning now: shown and spinning.
  bool IsTurning() const { return timer_.isActive(); }
  // The spoke that leads, from 0 to kSpokes - 1.
  int Step() const { return step_; }

  QSize sizeHint() const override { return QSize(32, 32); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Advance();
  void UpdateTimer();

  QTimer timer_;
  int step_ = 0;
  bool spinning_ = true;
};
