#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "platform/CursorBlink.h"
#include "support/QtGTest.h"

// A text field left alone stops blinking; a key typed into it blinks it again at the desktop's rate.
TEST(CursorBlinkTest, StopsAfterIdleAndBlinksAgainOnInput) {
  const int desktop = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(1000);
  QLineEdit field;
  field.show();
  field.setFocus();
  CursorBlink::StopWhenIdle(50);
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::cursorFlashTime() == 0; }, 10000));

  QTest::keyClick(&field, Qt::Key_A);
  EXPECT_EQ(QApplication::cursorFlashTime(), 1000);
  EXPECT_EQ(field.text(), QStringLiteral("a"));
  // Input keeps it blinking; the next quiet spell stops it again.
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::cursorFlashTime() == 0; }, 10000));

  CursorBlink::StopWhenIdle(CursorBlink::kIdleMs);
  QTest::keyClick(&field, Qt::Key_B);
  QApplication::setCursorFlashTime(desktop);
}
