#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ScreenSet.h"
#include "util/modIO.h"

namespace {

class FakeScreens : public platform::ScreenSet {
 public:
  explicit FakeScreens(QList<platform::ScreenRects> screens) : screens_(std::move(screens)) {
    platform::UseScreens(this);
  }
  ~FakeScreens() override { platform::UseScreens(nullptr); }
  QList<platform::ScreenRects> Screens() const override { return screens_; }

 private:
  QList<platform::ScreenRects> screens_;
};

// The main screen with a 30-pixel panel at the top, and a second screen to its right without one.
const QList<platform::ScreenRects> kTwoScreens = {
    {QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)},
    {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)},
};

}  // namespace

TEST(WindowPlacement, RangesIncludeBothEdges) {
  EXPECT_TRUE(modIO::InRange(110, 70, 10, 20, 100, 50));
  EXPECT_TRUE(modIO::InRange(10, 20, 10, 20, 100, 50));
  EXPECT_FALSE(modIO::InRange(9, 20, 10, 20, 100, 50));
  EXPECT_FALSE(modIO::InRange(110, 71, 10, 20, 100, 50));
}

TEST(WindowPlacement, WindowsGoOnlyWhereTheirScreenCanShowThem) {
  const FakeScreens screens(kTwoScreens);
  struct Case {
    qint64 left, top;
    bool placed;
  };
  const Case cases[] = {
      {200, 200, true},    // inside the main screen
      {100, 10, false},    // in the panel strip of the main screen
      {1920, 500, true},   // the shared edge belongs to the main screen, whose usable area holds it
      {1920, 10, false},   // ... but not in its panel strip, though the second screen could show it
      {2500, 10, true},    // the second screen has no panel
      {-5000, 0, false},   // on no screen
      {3200, 1024, true},  // the far corner of the second screen
  };
  for (const Case& c : cases) {
    QWidget window;
    window.move(7, 7);
    EXPECT_EQ(modIO::SetWindowLocation(&window, c.left, c.top), c.placed) << c.left << "," << c.top;
    EXPECT_EQ(window.pos(), c.placed ? QPoint(int(c.left), int(c.top)) : QPoint(7, 7));
  }
  ASSERT_TRUE(modIO::ScreenOf(1920, 500));
  EXPECT_EQ(modIO::ScreenOf(1920, 500)->full, kTwoScreens[0].full);
  EXPECT_FALSE(modIO::ScreenOf(3201, 0));
}

TEST(WindowPlacement, SizesStayWithinTheWindowsLimits) {
  const FakeScreens screens(kTwoScreens);
  QWidget window;
  window.setMinimumSize(400, 300);
  window.setMaximumSize(800, 600);
  const std::pair<QSize, QSize> cases[] = {
      {QSize(0, 0), QSize(400, 300)}, {QSize(500, 450), QSize(500, 450)}, {QSize(9000, 9000), QSize(800, 600)}};
  for (const auto& [asked, got] : cases) {
    modIO::SetWindowSize(&window, asked.width(), asked.height());
    EXPECT_EQ(window.size(), got);
  }
  // A refused position still gets the size.
  window.move(7, 7);
  EXPECT_FALSE(modIO::SetWindowProperties(&window, -5000, 0, 0, 0));
  EXPECT_EQ(window.size(), QSize(400, 300));
  EXPECT_EQ(window.pos(), QPoint(7, 7));
  EXPECT_TRUE(modIO::SetWindowProperties(&window, 400, 400, 700, 500));
  EXPECT_EQ(window.pos(), QPoint(400, 400));
  EXPECT_EQ(window.size(), QSize(700, 500));
}
