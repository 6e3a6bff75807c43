// The print layout: columns, pages, line breaking, the bold title and the cases that cannot be laid out.

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "support/QtGTest.h"
#include "ui/main/PrintLayout.h"
#include "util/modStr.h"

namespace {

struct Placed {
  qint64 page;
  QPointF at;
  QString text;
  bool bold;
};

// The preview's pages, with every line it draws written down.
class RecordingCanvas : public PreviewCanvas {
 public:
  using PreviewCanvas::PreviewCanvas;
  void NewPage() override {
    PreviewCanvas::NewPage();
    ++pages;
  }
  void DrawText(const QPointF& at, const QString& text) override {
    lines.append({pages - 1, at, text, Painter().font().bold()});
    PreviewCanvas::DrawText(at, text);
  }
  qint64 pages = 0;
  QList<Placed> lines;
};

PrintSettings Settings(double width, double height, qint64 columns = 1) {
  PrintSettings s;
  s.width = width;
  s.height = height;
  s.columns = columns;
  s.gap = columns == 2 ? 10 : 0;
  s.fontSize = 12;
  s.fontName = QStringLiteral("Noto Sans CJK JP");
  s.color = QColor(51, 51, 51);
  s.centering = false;
  return s;
}

QFontMetricsF Metrics(const PrintSettings& s, bool bold) {
  QFont font(s.fontName);
  font.setPixelSize(int(s.fontSize));
  font.setBold(bold);
  QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  return QFontMetricsF(font, &device);
}

QString Lines(qint64 count) {
  QStringList lines;
  for (qint64 i = 1; i <= count; ++i) lines.append(QStringLiteral("line ") + QString::number(i));
  return lines.join(modStr::NL);
}

}  // namespace

TEST(PrintLayout, DerivedLengthsAndTheMarginsCheck) {
  PrintSettings s = Settings(576, 734, 2);
  EXPECT_DOUBLE_EQ(s.PrintableHeight(), 704);
  EXPECT_DOUBLE_EQ(s.ColumnWidth(), 268);
  EXPECT_DOUBLE_EQ(s.ColumnPitch(), 278);

  s.fontSize = 268;  // equal to the column width: still accepted
  EXPECT_TRUE(s.MarginsFit());
  s.fontSize = 269;
  EXPECT_FALSE(s.MarginsFit());
}

TEST(PrintLayout, FillsTheLeftColumnThenTheRightThenANewPage) {
  const PrintSettings s = Settings(300, 200, 2);
  const QFontMetricsF regular = Metrics(s, false);
  RecordingCanvas canvas(s.width, s.height);
  ASSERT_EQ(LayOutLyrics(Lines(40), s, canvas), PrintLayoutResult::Finished);

  // Lines whose baseline lies at most c below the top margin fit in one column.
  const double c = s.PrintableHeight();
  const qint64 perColumn = qint64((c - Metrics(s, true).ascent()) / regular.lineSpacing()) + 1;
  ASSERT_GT(perColumn, 2);
  ASSERT_EQ(canvas.lines.size(), 40);
  for (qint64 i = 0; i < 40; ++i) {
    const Placed& line = canvas.lines[i];
    const qint64 slot = i % (2 * perColumn);
    EXPECT_EQ(line.page, i / (2 * perColumn)) << i;
    EXPECT_DOUBLE_EQ(line.at.x(), slot < perColumn ? 15 : 15 + s.ColumnPitch()) << i;
    EXPECT_LE(line.at.y(), s.top + c) << i;
    EXPECT_EQ(line.text, QStringLiteral("line ") + QString::number(i + 1));
  }
  // The second line of a column sits one line height below the first.
  EXPECT_NEAR(canvas.lines[2].at.y() - canvas.lines[1].at.y(), regular.lineSpacing(), 1e-9);
  EXPECT_EQ(canvas.TakePages().size(), (40 + 2 * perColumn - 1) / (2 * perColumn));
}

TEST(PrintLayout, BreaksAWideTitleAndKeepsItBoldOnEveryPiece) {
  PrintSettings s = Settings(200, 400);
  s.centering = true;
  const QString title = QStringLiteral("A very long title that cannot fit into one narrow column at all");
  RecordingCanvas canvas(s.width, s.height);
  ASSERT_EQ(LayOutLyrics(title + modStr::NL + QStringLiteral("words"), s, canvas), PrintLayoutResult::Finished);

  ASSERT_GE(canvas.lines.size(), 3);
  const QFontMetricsF bold = Metrics(s, true);
  QString joined;
  for (qint64 i = 0; i + 1 < canvas.lines.size(); ++i) {
    const Placed& piece = canvas.lines[i];
    EXPECT_TRUE(piece.bold) << i;
    const double width = bold.horizontalAdvance(piece.text);
    EXPECT_LE(width, s.ColumnWidth());
    // Each piece is centred by itself; a piece is cut where one more character would not fit.
    EXPECT_NEAR(piece.at.x(), 15 + (s.ColumnWidth() - width) * 0.5, 1e-6);
    const QString next = canvas.lines[i + 1].text;
    if (i + 2 < canvas.lines.size()) {
      EXPECT_GT(bold.horizontalAdvance(piece.text + next.left(1)), s.ColumnWidth()) << i;
    }
    joined += piece.text;
  }
  EXPECT_EQ(joined, title);
  EXPECT_FALSE(canvas.lines.last().bold);
  EXPECT_EQ(canvas.lines.last().text, QStringLiteral("words"));
}

TEST(PrintLayout, AnEmptyFirstLineUsesUpTheBold) {
  const PrintSettings s = Settings(300, 300);
  RecordingCanvas canvas(s.width, s.height);
  const QString text = QString() + modStr::NL + QStringLiteral("title?") + modStr::NL + QStringLiteral("歌詞");
  ASSERT_EQ(LayOutLyrics(text, s, canvas), PrintLayoutResult::Finished);
  ASSERT_EQ(canvas.lines.size(), 3);
  EXPECT_TRUE(canvas.lines[0].bold);
  EXPECT_FALSE(canvas.lines[1].bold);
  EXPECT_FALSE(canvas.lines[2].bold);
}

TEST(PrintLayout, ATrailingLineEndPastTheLastColumnOpensAnEmptyPage) {
  const PrintSettings s = Settings(300, 120);
  const QFontMetricsF regular = Metrics(s, false);
  const qint64 perColumn = qint64((s.PrintableHeight() - Metrics(s, true).ascent()) / regular.lineSpacing()) + 1;

  RecordingCanvas exact(s.width, s.height);
  ASSERT_EQ(LayOutLyrics(Lines(perColumn), s, exact), PrintLayoutResult::Finished);
  EXPECT_EQ(exact.TakePages().size(), 1);

  RecordingCanvas trailing(s.width, s.height);
  ASSERT_EQ(LayOutLyrics(Lines(perColumn) + modStr::NL, s, trailing), PrintLayoutResult::Finished);
  EXPECT_EQ(trailing.TakePages().size(), 2);
  EXPECT_EQ(trailing.lines.last().page, 1);
  EXPECT_EQ(trailing.lines.last().text, QString());
}

TEST(PrintLayout, StopsWhenNothingCanBePlaced) {
  // A column narrower than one character (the margins check, made before the layout, would refuse it).
  PrintSettings narrow = Settings(40, 300);
  narrow.fontSize = 30;
  RecordingCanvas a(narrow.width, narrow.height);
  EXPECT_EQ(LayOutLyrics(QStringLiteral("ＷＷＷ"), narrow, a), PrintLayoutResult::AreaTooSmall);

  // A font whose ascent is taller than the printable height: no column could ever take a line, so the
  // layout must not open pages without end.
  PrintSettings flat = Settings(300, 50);
  flat.fontSize = 19;
  ASSERT_TRUE(flat.MarginsFit());
  ASSERT_GT(Metrics(flat, true).ascent(), flat.PrintableHeight());
  RecordingCanvas b(flat.width, flat.height);
  EXPECT_EQ(LayOutLyrics(QStringLiteral("x"), flat, b), PrintLayoutResult::AreaTooSmall);
  EXPECT_LE(b.pages, 1);
}

TEST(PrintLayout, PreviewPagesAreTwiceThePageSizeOnWhite) {
  const PrintSettings s = Settings(300.5, 200);
  PreviewCanvas canvas(s.width, s.height);
  ASSERT_EQ(LayOutLyrics(QStringLiteral("x"), s, canvas), PrintLayoutResult::Finished);
  const QList<QImage> pages = canvas.TakePages();
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages[0].size(), QSize(601, 400));
  EXPECT_DOUBLE_EQ(pages[0].devicePixelRatio(), 2);
  EXPECT_EQ(pages[0].pixelColor(599, 399), QColor(Qt::white));
}
