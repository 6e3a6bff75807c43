#pragma once

// A status strip that draws one caption, centred, in colours that follow whether its window is active
// and whether the dark appearance is in effect, with a light engraved line one pixel below the caption
// in the active light look. It remembers where it drew the caption, so a window can tell a click on
// the caption from a click on the empty strip. Sizes are pixels.

#include "controls/ControlCanvas.h"

class MetalFloor : public ControlCanvas {
  Q_OBJECT
 public:
  explicit MetalFloor(QWidget* parent = nullptr) : ControlCanvas(parent) {}

  QString Text() const { return InternalText; }
  // Stores the text and redraws at once, unless it equals the caption (letter case ignored).
  void SetText(const QString& text);
  // SetText, answering whether the text differs from the one it replaces, letter case counted.
  bool ChangeText(const QString& text);

  QString TextFont;     // font family, read at every paint
  qint64 TextSize = 0;  // pixel size, read at every paint

  // Whether x lies on the caption as last drawn, both ends included; y takes no part.
  bool ClickedWithinText(qint64 x, qint64 y) const;

  // The caption's colours: engraved line, then active, inactive, dark active, dark inactive.
  static constexpr QRgb kHighlight = 0xCECECE;
  static constexpr QRgb kActive = 0x000000;
  static constexpr QRgb kInactive = 0x333333;
  static constexpr QRgb kDarkActive = 0x949497;
  static constexpr QRgb kDarkInactive = 0x4D4E52;

 protected:
  virtual void Event_Activate();
  virtual void Event_Deactivate();
  void Event_Paint(QPainter& g) override;
  // Draws the caption; a subclass changes where.
  virtual void Paint(QPainter& g);
  // Draws the caption with its left edge at x and its baseline at y, then records where it went. With
  // room, a longer caption is cut to it with "…" and shown whole as the strip's tooltip.
  void DrawCaption(QPainter& g, qint64 x, qint64 y, qint64 room = 0);

  bool event(QEvent* e) override;

  QString InternalText;
  qint64 TextW = 0;
  qint64 TextX = 0;
};

// The same strip with its caption left-aligned, 12 pixels from the left edge; a caption too long for
// the strip ends in "…" and can be read whole in the tooltip.
class SmallMetalFloor : public MetalFloor {
  Q_OBJECT
 public:
  explicit SmallMetalFloor(QWidget* parent = nullptr) : MetalFloor(parent) {}

  void Paint(QPainter& g) override;
};
