#pragma once

// A plain rectangle that can hold other controls: a fill and a border whose top and left edges and
// whose bottom and right edges have colours of their own. Colours carry a transparency as the
// program counts it: 0 opaque, 255 fully transparent.

#include <QColor>
#include <QWidget>

class RectangleControl : public QWidget {
  Q_OBJECT
 public:
  explicit RectangleControl(QWidget* parent = nullptr) : QWidget(parent) {}

  QColor FillColor() const { return fill_; }
  QColor TopLeftColor() const { return topLeft_; }
  QColor BottomRightColor() const { return bottomRight_; }
  double BorderThickness() const { return border_; }
  void SetFillColor(const QColor& color);
  void SetTopLeftColor(const QColor& color);
  void SetBottomRightColor(const QColor& color);
  void SetBorderThickness(double thickness);

  // A colour from red, green, blue and the program's transparency.
  static QColor Color(int red, int green, int blue, int transparency = 0);
  // The program's transparency of a colour.
  static int Transparency(const QColor& color) { return 255 - color.alpha(); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor fill_ = Qt::white;
  QColor topLeft_ = Qt::black;
  QColor bottomRight_ = Qt::black;
  double border_ = 1.0;
};
