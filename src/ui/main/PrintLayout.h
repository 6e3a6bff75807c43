#pragma once

// The program's page layout of printed lyrics: the text line by line in the view's font, the first line
// (the title) in bold, optionally centred, in one or two columns inside four margins, lines too wide
// for a column broken at any character. Lengths are points from the top left corner of the printable
// area. The same layout draws printer pages and the pictures of the print preview.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <memory>

class QPrinter;

struct PrintSettings {
  double width = 0;  // printable area
  double height = 0;
  double top = 15, bottom = 15, left = 15, right = 15;
  qint64 columns = 1;  // 1 or 2
  double gap = 0;      // between the two columns
  qint64 fontSize = 12;
  QString fontName;
  QColor color;
  bool centering = true;

  // The preferences for a printable area of the given size.
  static PrintSettings FromPreferences(double width, double height);

  double PrintableHeight() const { return height - (bottom + top); }
  double ColumnWidth() const { return (width - (right + left) - (columns - 1) * gap) / columns; }
  double ColumnPitch() const { return ColumnWidth() + gap; }
  // A font size above the printable height or the column width leaves no room for a line.
  bool MarginsFit() const;
};

// Where the layout draws: the current page's painter, in points.
class PrintCanvas {
 public:
  virtual ~PrintCanvas() = default;
  virtual QPainter& Painter() = 0;
  virtual void NewPage() = 0;
  virtual bool Cancelled() const { return false; }
  // One printed line, its baseline's left end at the point, never wrapped.
  virtual void DrawText(const QPointF& baseline, const QString& text) { Painter().drawText(baseline, text); }
  // The preview starts without a page; a printer gives the first one as it opens.
  virtual bool StartsWithoutPage() const { return false; }
};

// A printer's pages.
class PrinterCanvas : public PrintCanvas {
 public:
  explicit PrinterCanvas(QPrinter& printer);
  ~PrinterCanvas() override;
  QPainter& Painter() override { return painter_; }
  void NewPage() override;
  bool Cancelled() const override;
  bool IsActive() const { return painter_.isActive(); }

 private:
  void ToPoints();
  QPrinter& printer_;
  QPainter painter_;
};

// Pictures of the pages, drawn at twice the page size on white.
class PreviewCanvas : public PrintCanvas {
 public:
  PreviewCanvas(double width, double height) : width_(width), height_(height) {}
  ~PreviewCanvas() override;
  QPainter& Painter() override { return *painter_; }
  void NewPage() override;
  bool StartsWithoutPage() const override { return true; }
  // The finished pages, each of the page's size in points with twice as many pixels.
  QList<QImage> TakePages();

 private:
  void EndPage();
  double width_, height_;
  std::unique_ptr<QPainter> painter_;
  QImage current_;
  QList<QImage> pages_;
};

enum class PrintLayoutResult {
  Finished,
  Cancelled,     // the user cancelled the print job
  AreaTooSmall,  // a line cannot be placed at all
};

PrintLayoutResult LayOutLyrics(const QString& text, const PrintSettings& settings, PrintCanvas& canvas);
