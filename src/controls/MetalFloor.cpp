/*
 * Draws a one-line caption and repaints it when its text or its window's activation changes. Both
 * Paint methods set the font and choose a position, then go through DrawCaption, which picks the
 * colours, shortens the text if needed and records the extent it drew. ClickedWithinText reads
 * that extent, so its answer holds for the caption as last painted.
 */
#include "controls/MetalFloor.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "platform/Appearance.h"

void MetalFloor::SetText(const QString& text) {
  if (text.compare(InternalText, Qt::CaseInsensitive) == 0) return;
  InternalText = text;
  Repaint();
}

bool MetalFloor::ChangeText(const QString& text) {
  const bool changed = text != InternalText;
  SetText(text);
  return changed;
}

bool MetalFloor::ClickedWithinText(qint64 x, qint64) const {
  // Only the horizontal position counts, with both ends included.
  return TextX <= x && x <= TextX + TextW;
}

void MetalFloor::Event_Activate() {
  Repaint();
}

void MetalFloor::Event_Deactivate() {
  Repaint();
}

void MetalFloor::Event_Paint(QPainter& g) {
  Paint(g);
}

namespace {

void SetCaptionFont(QPainter& g, const QString& family, qint64 size) {
  QFont f = g.font();
  f.setFamily(family);
  // setPixelSize needs a size above 0; otherwise the painter's own size stays.
  if (size > 0) f.setPixelSize(int(size));
  g.setFont(f);
}

}  // namespace

void MetalFloor::Paint(QPainter& g) {
  SetCaptionFont(g, TextFont, TextSize);
  const double w = width();
  const double s = QFontMetricsF(g.font()).horizontalAdvance(Text());
  const double h = height();
  // Centred, with the baseline at 70% of the height: a caption 100 wide in a 300 by 20 strip
  // starts at x 100, baseline 14.
  DrawCaption(g, qint64((w - s) * 0.5), qint64(h * 0.7));
}

void SmallMetalFloor::Paint(QPainter& g) {
  SetCaptionFont(g, TextFont, TextSize);
  // A caption longer than the strip ends in "…" as wide margins allow, and is whole in the tooltip.
  constexpr qint64 kLeft = 12;
  DrawCaption(g, kLeft, qint64(height() * 0.8), width() - 2 * kLeft);
}

void MetalFloor::DrawCaption(QPainter& g, qint64 x, qint64 y, qint64 room) {
  const bool lit = isActiveWindow() && isEnabled();
  const bool dark = platform::IsDarkAppearance();
  const QFontMetricsF metrics(g.font());
  QString shown = Text();
  // A `room` of 0 or less means no limit, and the caption is drawn whole.
  if (room > 0 && metrics.horizontalAdvance(shown) > room)
    shown = metrics.elidedText(shown, Qt::ElideRight, qreal(room));
  const QString tip = shown == Text() ? QString() : Text();
  // This runs on every paint, so the tooltip is set only when it differs; a caption shown whole
  // clears it.
  if (toolTip() != tip) setToolTip(tip);
  if (lit && !dark) {
    // Drawn first and one pixel lower, so the caption covers all but a light lower edge.
    g.setPen(QColor(kHighlight));
    g.drawText(QPointF(x, y + 1), shown);
  }
  g.setPen(QColor(dark ? (lit ? kDarkActive : kDarkInactive) : (lit ? kActive : kInactive)));
  g.drawText(QPointF(x, y), shown);
  // Kept for ClickedWithinText; the width is that of the shortened text, not of the full caption.
  TextX = x;
  TextW = qint64(metrics.horizontalAdvance(shown));
}

bool MetalFloor::event(QEvent* e) {
  // Qt hands a window's activation on to each visible child as these two events.
  const bool handled = ControlCanvas::event(e);
  if (e->type() == QEvent::WindowActivate) Event_Activate();
  if (e->type() == QEvent::WindowDeactivate) Event_Deactivate();
  return handled;
}
