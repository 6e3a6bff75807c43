#pragma once

// The busy indicator: a wheel of spokes that turns while it is visible and costs nothing while hidden.
// Its window raises Open when it opens its controls.

#include <QWidget>

class QTimer;

class ProgressWheel : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressWheel(QWidget* parent = nullptr);

  // Whether the wheel is turning (it turns exactly while it is shown).
  bool IsTurning() const;

  static constexpr int kSpokes = 12;
  static constexpr int kStepMs = 80;

 Q_SIGNALS:
  void Open();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  QTimer* turn_;
  int step_ = 0;
};
