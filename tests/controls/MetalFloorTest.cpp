#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "ContextMenuDriver.h"
#include "controls/MetalFloor.h"
#include "support/QtGTest.h"

namespace {

const QString kFont = U("Noto Sans CJK JP");

// Where the pixels of one colour lie in a picture of the strip.
struct Ink {
  int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1, count = 0;
  void Add(int x, int y) {
    left = qMin(left, x), right = qMax(right, x), top = qMin(top, y), bottom = qMax(bottom, y), ++count;
  }
};
Ink Find(const QImage& image, const std::function<bool(QRgb)>& match) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (match(image.pixel(x, y) & 0xFFFFFF)) ink.Add(x, y);
  return ink;
}
Ink Exactly(const QImage& image, QRgb colour) {
  return Find(image, [colour](QRgb p) { return p == colour; });
}
// Caption pixels: far darker than the light window background.
Ink Dark(const QImage& image) {
  return Find(image, [](QRgb p) { return qGray(p) < 100; });
}

// A strip inside an active window, with the caption written and drawn.
template <class Strip>
struct Shown {
  QWidget window;
  Strip* strip = new Strip(&window);
  Shown(int w, int h, qint64 size, const QString& text) {
    window.resize(w, h);
    strip->setGeometry(0, 0, w, h);
    strip->TextFont = kFont;
    strip->TextSize = size;
    ShowActive(&window);
    strip->SetText(text);
  }
  qint64 X() const { return strip->ClickedWithinText(0, 0) ? 0 : Edge(); }
  qint64 Edge() const {
    for (qint64 x = -1000; x < 1000; ++x)
      if (strip->ClickedWithinText(x, 0)) return x;
    return 99999;
  }
  double Measured() const {
    QFont f(kFont);
    f.setPixelSize(int(strip->TextSize));
    return QFontMetricsF(f).horizontalAdvance(strip->Text());
  }
  QImage Picture() const { return strip->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Every x from `from` to `to` lies on the caption, and the neighbours outside do not.
void ExpectClickableSpan(const MetalFloor& strip, qint64 from, qint64 to) {
  for (qint64 y : {0, 5, 500}) {
    EXPECT_FALSE(strip.ClickedWithinText(from - 1, y));
    EXPECT_TRUE(strip.ClickedWithinText(from, y));
    EXPECT_TRUE(strip.ClickedWithinText(to, y));
    EXPECT_FALSE(strip.ClickedWithinText(to + 1, y));
  }
}

TEST(MetalFloor, CentredCaptionWithEngravedLineInTheActiveLightLook) {
  Shown<MetalFloor> s(600, 24, 11, U("HHHH 123 HHHH"));
  const double width = s.Measured();
  const qint64 x = qint64((600 - width) * 0.5);
  ExpectClickableSpan(*s.strip, x, x + qint64(width));

  const QImage image = s.Picture();
  const Ink caption = Dark(image);
  const Ink exactBlack = Exactly(image, MetalFloor::kActive);
  const Ink engraved = Exactly(image, MetalFloor::kHighlight);
  ASSERT_GT(exactBlack.count, 0);
  ASSERT_GT(engraved.count, 0);
  // Baseline at 24 × 0.7 = 16: the caption's ink ends on row 15, its engraved copy one row lower.
  EXPECT_EQ(caption.bottom, 15);
  EXPECT_EQ(engraved.bottom, 16);
  EXPECT_GE(caption.left, x);
  EXPECT_LE(caption.right, x + qint64(width));
  EXPECT_LE(caption.left - x, 2);  // the first glyph's side bearing
  EXPECT_GE(engraved.left, caption.left);
}

TEST(MetalFloor, SmallStripDrawsLeftAlignedWhateverItsWidth) {
  // Both wide enough for the caption; a narrower strip cuts it (below).
  for (int w : {400, 200}) {
    Shown<SmallMetalFloor> s(w, 16, 10, U("HHHH ダウンロードしました"));
    ExpectClickableSpan(*s.strip, 12, 12 + qint64(s.Measured()));
    const Ink caption = Dark(s.Picture());
    EXPECT_GE(caption.left, 12);
    EXPECT_LE(caption.left, 14);
    // Baseline at 16 × 0.8 = 12.
    EXPECT_LE(caption.bottom, 12);
    EXPECT_GE(caption.bottom, 11);
  }
}

TEST(MetalFloor, CaptionGeometryEdges) {
  MetalFloor fresh;
  // Before the first paint only x 0 lies on the caption.
  ExpectClickableSpan(fresh, 0, 0);

  Shown<MetalFloor> empty(600, 24, 11, QString());
  empty.strip->repaint();
  ExpectClickableSpan(*empty.strip, 300, 300);

  // Wider than the strip: still centred, the left edge negative and truncated toward zero.
  Shown<MetalFloor> wide(100, 24, 11, U("とても長い検索結果のメッセージです"));
  const double width = wide.Measured();
  ASSERT_GT(width, 100);
  ExpectClickableSpan(*wide.strip, qint64((100 - width) * 0.5), qint64((100 - width) * 0.5) + qint64(width));
}

TEST(MetalFloor, ColoursFollowActivationEnabledStateAndAppearance) {
  Shown<MetalFloor> s(600, 24, 11, U("HHHH"));
  const auto has = [&s](QRgb c) { return Exactly(s.Picture(), c).count > 0; };
  EXPECT_TRUE(has(MetalFloor::kActive));
  EXPECT_TRUE(has(MetalFloor::kHighlight));

  s.strip->setEnabled(false);
  EXPECT_TRUE(has(MetalFloor::kInactive));
  EXPECT_FALSE(has(MetalFloor::kHighlight));
  EXPECT_FALSE(has(MetalFloor::kActive));
  s.strip->setEnabled(true);

  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  QApplication::setPalette(dark);
  EXPECT_TRUE(has(MetalFloor::kDarkActive));
  EXPECT_FALSE(has(MetalFloor::kHighlight));
  s.strip->setEnabled(false);
  EXPECT_TRUE(has(MetalFloor::kDarkInactive));
  QApplication::setPalette(light);
}

// Counts the paints of a strip.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(MetalFloor, WritingTheTextRedrawsOnlyForANewText) {
  Shown<MetalFloor> s(600, 24, 11, U("Searching"));
  PaintCounter counter;
  s.strip->installEventFilter(&counter);
  s.strip->SetText(U("SEARCHING"));
  EXPECT_EQ(s.strip->Text(), U("Searching"));
  EXPECT_EQ(counter.paints, 0);
  s.strip->SetText(U("12件見つかりました"));
  EXPECT_EQ(s.strip->Text(), U("12件見つかりました"));
  EXPECT_EQ(counter.paints, 1);  // at once, inside the call

  // Losing the activation redraws the caption in the inactive colour with the same text.
  QWidget other;
  ShowActive(&other);
  EXPECT_GE(counter.paints, 2);
  EXPECT_FALSE(s.strip->isActiveWindow());
  EXPECT_GT(Exactly(s.Picture(), MetalFloor::kInactive).count, 0);
}

}  // namespace

// A caption longer than the left-aligned strip ends in "…" inside the strip and is whole in the
// tooltip; one that fits is drawn whole, without a tooltip.
TEST(MetalFloor, ALeftAlignedCaptionTooLongEndsInAnEllipsisAndIsWholeInTheTooltip) {
  const QString whole =
      U("検索: Sailor's Lantern には歌詞を設定できません (プレーヤーが示すファイルがローカルにありません)");
  Shown<SmallMetalFloor> s(421, 20, 11, whole);
  const QImage picture = s.Picture();
  EXPECT_EQ(s.strip->Text(), whole);
  EXPECT_EQ(s.strip->toolTip(), whole);
  const Ink ink = Dark(picture);
  ASSERT_GT(ink.count, 0);
  EXPECT_GE(ink.left, 12);
  EXPECT_LE(ink.right, 421 - 12);
  // The clickable caption is what was drawn.
  EXPECT_LE(s.Edge() + 0, 12);
  EXPECT_FALSE(s.strip->ClickedWithinText(421 - 11, 0));

  s.strip->SetText(U("検索: 10 件見つかりました"));
  s.Picture();
  EXPECT_TRUE(s.strip->toolTip().isEmpty());
  EXPECT_NEAR(double(Dark(s.Picture()).right - Dark(s.Picture()).left), s.Measured(), 3.0);
}
