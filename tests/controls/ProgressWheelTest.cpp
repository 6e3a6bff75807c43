// The busy wheel: it turns only while shown and spinning, and its drawing turns with it.

#include <gtest/gtest.h>

#include <QImage>
#include <QtMath>

#include "controls/ProgressWheel.h"
#include "support/Wait.h"

namespace {

bool Advances(const ProgressWheel& wheel) {
  const int from = wheel.Step();
  return testsupport::WaitUntil([&] { return wheel.Step() != from; }, 2000);
}

TEST(ProgressWheel, TurnsOnlyWhileShownAndSpinning) {
  QWidget window;
  window.resize(100, 100);
  auto* wheel = new ProgressWheel(&window);
  wheel->setGeometry(34, 34, 32, 32);
  EXPECT_TRUE(wheel->Spinning());
  EXPECT_FALSE(wheel->IsTurning());  // its window is not shown yet

  window.show();
  EXPECT_TRUE(wheel->IsTurning());
  EXPECT_TRUE(Advances(*wheel));

  // A holder disabled while a download runs does not stop it.
  window.setEnabled(false);
  EXPECT_TRUE(Advances(*wheel));

  wheel->SetSpinning(false);
  EXPECT_FALSE(wheel->IsTurning());
  EXPECT_FALSE(Advances(*wheel));
  wheel->SetSpinning(true);
  EXPECT_TRUE(wheel->IsTurning());

  wheel->hide();
  EXPECT_FALSE(wheel->IsTurning());
  wheel->show();
  EXPECT_TRUE(wheel->IsTurning());
  window.hide();  // hidden with its window
  EXPECT_FALSE(wheel->IsTurning());
  window.show();
  EXPECT_TRUE(wheel->IsTurning());
}

// The pixel that differs most from the ground, seen from the centre: the angle in degrees clockwise
// from straight up.
double LeadAngle(const QImage& image, const QColor& ground) {
  int best = -1;
  QPoint at;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int distance = qAbs(qGray(image.pixel(x, y)) - qGray(ground.rgb()));
      if (distance > best) best = distance, at = QPoint(x, y);
    }
  const QPointF d = QPointF(at) - QPointF(image.width() / 2.0, image.height() / 2.0);
  const double angle = qRadiansToDegrees(qAtan2(d.x(), -d.y()));
  return angle < 0 ? angle + 360 : angle;
}

TEST(ProgressWheel, TheLeadingSpokeGoesRoundAndStandsOutOnLightAndDarkGround) {
  for (const QColor ground : {QColor(Qt::white), QColor(0x20, 0x20, 0x20)}) {
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Base, ground);
    palette.setColor(QPalette::Window, ground);
    window.setPalette(palette);
    window.resize(100, 100);
    auto* wheel = new ProgressWheel(&window);
    wheel->setGeometry(34, 34, 32, 32);
    window.show();

    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(Advances(*wheel));
      wheel->SetSpinning(false);
      const QImage picture = wheel->grab().toImage();
      const double expected = 360.0 * wheel->Step() / ProgressWheel::kSpokes;
      const double off = qAbs(LeadAngle(picture, ground) - expected);
      EXPECT_LT(qMin(off, 360 - off), 12.0) << "step " << wheel->Step() << " on " << qGray(ground.rgb());
      // The spokes stand out from the ground; the hub stays empty.
      const int contrast = qAbs(qGray(picture.pixel(16, 3)) - qGray(ground.rgb()));
      EXPECT_GT(contrast, 20);
      EXPECT_EQ(picture.pixelColor(16, 16).rgb(), ground.rgb());
      wheel->SetSpinning(true);
    }
  }
}

}  // namespace
