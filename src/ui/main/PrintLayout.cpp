/*
 * Draws lyrics through a canvas, one piece of a line per pass of a single loop, moving to the next
 * column or page when the current one is full. Each pass asks for a page where one is due before
 * it takes the painter, because the preview has no painter until its first NewPage. Both canvases
 * scale their painters so that the layout can count in points. A preview page joins the list only
 * when the next one starts or the pages are taken.
 */
#include "ui/main/PrintLayout.h"

#include <QFontMetricsF>
#include <QPrinter>
#include <deque>

#include "prefs/modPrefs.h"
#include "util/modStr.h"

PrintSettings PrintSettings::FromPreferences(double width, double height) {
  PrintSettings s;
  s.width = width;
  s.height = height;
  s.top = double(modPrefs::print_marginTop);
  s.bottom = double(modPrefs::print_marginBottom);
  s.left = double(modPrefs::print_marginLeft);
  s.right = double(modPrefs::print_marginRight);
  s.columns = modPrefs::print_inTwoColumns ? 2 : 1;
  s.gap = modPrefs::print_inTwoColumns ? double(modPrefs::print_spaceBetweenColumns) : 0;
  s.fontSize = modPrefs::view_fontSize;
  s.fontName = modPrefs::view_font;
  s.color = modPrefs::GetViewFontColor(false);
  s.centering = modPrefs::view_centering;
  return s;
}

// A rough check by font size alone; equality passes. The layout measures the real font and can
// still answer AreaTooSmall.
bool PrintSettings::MarginsFit() const {
  const double size = double(fontSize);
  return !(size > PrintableHeight() || size > ColumnWidth());
}

// --- printer ---

PrinterCanvas::PrinterCanvas(QPrinter& printer) : printer_(printer) {
  printer_.setFullPage(false);  // the origin is the printable area's corner
  if (painter_.begin(&printer_)) ToPoints();
}

PrinterCanvas::~PrinterCanvas() {
  if (painter_.isActive()) painter_.end();
}

void PrinterCanvas::ToPoints() {
  const double scale = printer_.resolution() / 72.0;
  // Scaling multiplies into the current transform, so it is cleared first; at 600 dpi one point
  // becomes 8.33 device units.
  painter_.resetTransform();
  painter_.scale(scale, scale);
}

void PrinterCanvas::NewPage() {
  printer_.newPage();
  ToPoints();
}

bool PrinterCanvas::Cancelled() const {
  return printer_.printerState() == QPrinter::Aborted;
}

// --- preview ---

PreviewCanvas::~PreviewCanvas() {
  EndPage();
}

void PreviewCanvas::EndPage() {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
  // Set only after painting: a painter begun on an image with ratio 2 would double the scale(2, 2)
  // again.
  current_.setDevicePixelRatio(2);
  pages_.append(current_);
  current_ = QImage();
}

void PreviewCanvas::NewPage() {
  EndPage();
  current_ = QImage(int(2 * width_), int(2 * height_), QImage::Format_ARGB32_Premultiplied);
  current_.fill(Qt::white);
  painter_ = std::make_unique<QPainter>(&current_);
  painter_->scale(2, 2);
}

QList<QImage> PreviewCanvas::TakePages() {
  EndPage();
  return std::exchange(pages_, {});
}

// --- layout ---

namespace {

// The line without its last character (a surrogate pair counts as one).
QString WithoutLastCharacter(const QString& text) {
  qsizetype cut = 1;
  if (text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate()) cut = 2;
  return text.left(text.size() - cut);
}

}  // namespace

PrintLayoutResult LayOutLyrics(const QString& text, const PrintSettings& s, PrintCanvas& canvas) {
  const double c = s.PrintableHeight();
  const double b = s.ColumnWidth();
  // With width 595, side margins 15 and gap 20, two columns are 272.5 wide and start 292.5 apart.
  const double p = s.ColumnPitch();

  std::deque<QString> lines;
  for (const QString& line : modStr::Split(text, modStr::NL)) lines.push_back(line);

  bool bold = true;
  qint64 column = 0;
  double baseline = 0;
  bool hasBaseline = false;  // none at the start of each column
  bool newPage = canvas.StartsWithoutPage();

  QFont font(s.fontName);
  font.setPixelSize(int(std::max<qint64>(1, s.fontSize)));  // the painter works in points

  while (!lines.empty()) {
    if (newPage) canvas.NewPage();
    if (canvas.Cancelled()) return PrintLayoutResult::Cancelled;

    QPainter& painter = canvas.Painter();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    font.setBold(bold);
    painter.setFont(font);
    painter.setPen(s.color);
    const QFontMetricsF metrics(font, painter.device());

    const bool freshColumn = !hasBaseline;
    if (freshColumn) {
      baseline = metrics.ascent();
      hasBaseline = true;
    }
    // Only the baseline is tested, so descenders may reach into the bottom margin. With height
    // 100, ascent 11 and spacing 14, seven lines fit, the last at 95.
    if (baseline > c) {
      // Not even the first line of an empty column fits: every further column would be the same.
      if (freshColumn) return PrintLayoutResult::AreaTooSmall;
      if (column + 1 == s.columns) {
        column = 0;
        newPage = true;
      } else {
        column += 1;
        newPage = false;
      }
      hasBaseline = false;
      // The line stays queued for the new column, and a page is begun only while text remains, so
      // no blank page follows the last line.
      continue;
    }

    const QString line = lines.front();
    QString piece = line;
    while (metrics.horizontalAdvance(piece) > b) {
      piece = WithoutLastCharacter(piece);
      if (piece.isEmpty()) return PrintLayoutResult::AreaTooSmall;
    }
    const bool whole = piece.size() == line.size();
    if (whole)
      lines.pop_front();
    else
      lines.front() = line.mid(piece.size());

    double x = s.left + double(column) * p;
    if (s.centering) x += (b - metrics.horizontalAdvance(piece)) * 0.5;
    canvas.DrawText(QPointF(x, s.top + baseline), piece);
    if (whole) bold = false;

    baseline += metrics.lineSpacing();
    newPage = false;
  }
  return PrintLayoutResult::Finished;
}
