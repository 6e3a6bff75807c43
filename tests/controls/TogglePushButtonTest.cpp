#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "controls/TogglePushButton.h"
#include "support/QtGTest.h"

namespace {

TEST(TogglePushButton, WithoutSegmentsNothingIsWritten) {
  TogglePushButton b;
  EXPECT_EQ(b.Caption(), QString());
  b.SetCaption(U("iTunes連携"));
  EXPECT_EQ(b.Caption(), QString());
  b.SetValue(true);
  EXPECT_FALSE(b.Value());
}

TEST(TogglePushButton, EveryPressFlipsValueBeforeTheHolderHears) {
  TogglePushButton b;
  b.AddSegment(U("iTunes連携"));
  b.AddSegment(U("other"));
  b.SetSelectionStyle(SegmentedButton::kSelectAny);
  QSignalSpy opened(&b, &TogglePushButton::Open);
  b.show();
  EXPECT_EQ(opened.count(), 1);
  EXPECT_EQ(b.SelectionStyle(), SegmentedButton::kSelectOne);
  b.SetCaption(U("ミュージック連携"));
  EXPECT_EQ(b.Caption(), U("ミュージック連携"));

  QList<bool> seen;
  QObject::connect(&b, &TogglePushButton::Pressed, [&] { seen.append(b.Value()); });
  QTest::mouseClick(b.Segment(0), Qt::LeftButton);
  EXPECT_TRUE(b.Value());
  EXPECT_TRUE(b.Segment(0)->isChecked());
  QTest::mouseClick(b.Segment(0), Qt::LeftButton);
  EXPECT_FALSE(b.Value());
  EXPECT_FALSE(b.Segment(0)->isChecked());
  // Any segment flips the value; only the first one shows it.
  QTest::mouseClick(b.Segment(1), Qt::LeftButton);
  EXPECT_TRUE(b.Value());
  EXPECT_TRUE(b.Segment(0)->isChecked());
  EXPECT_EQ(seen, (QList<bool>{true, false, true}));

  // The stored value counts, whatever the segment shows; the next write brings it back in step.
  b.SetSegmentSelected(0, false);
  EXPECT_TRUE(b.Value());
  b.SetValue(true);
  EXPECT_TRUE(b.Segment(0)->isChecked());
}

}  // namespace
