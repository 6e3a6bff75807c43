// The print preview window: paging, the title, fit and actual size, and an empty page list.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/App.h"
#include "support/DialogScript.h"
#include "support/QtGTest.h"
#include "ui/main/winPrintPreview.h"

namespace {

// Opens the print preview on blank white pages made in memory and checks it through its title,
// buttons, scale label and painted pixels. Page and Pages supply the images, and a test hands the
// list to the winPrintPreview constructor. The canvas is grabbed before the scale label is read,
// so that a paint has taken place. Closing also deletes the window, so a test either closes it or
// deletes it itself.
QImage Page(double width, double height) {
  // Twice the pixels in each direction, matched by the ratio of 2 below: a 576 x 734 page holds
  // 1152 x 1468 pixels but still measures 576 x 734.
  QImage page(int(2 * width), int(2 * height), QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  page.setDevicePixelRatio(2);
  return page;
}

QList<QImage> Pages(qint64 count) {
  QList<QImage> pages;
  for (qint64 i = 0; i < count; ++i) pages.append(Page(576, 734));
  return pages;
}

}  // namespace

TEST(winPrintPreview, StepsThroughThePages) {
  auto* window = new winPrintPreview(Pages(3));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Print Preview (Page 1 of 3)"));
  EXPECT_FALSE(window->GoPrevPage()->isEnabled());
  EXPECT_TRUE(window->GoNextPage()->isEnabled());

  QTest::mouseClick(window->GoNextPage(), Qt::LeftButton);
  // CurrentPage counts from 0 and the title from 1, so this is page 2 of 3, the one place where
  // both buttons are enabled.
  EXPECT_EQ(window->CurrentPage(), 1);
  EXPECT_TRUE(window->GoPrevPage()->isEnabled());
  EXPECT_TRUE(window->GoNextPage()->isEnabled());
  QTest::mouseClick(window->GoNextPage(), Qt::LeftButton);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Print Preview (Page 3 of 3)"));
  EXPECT_FALSE(window->GoNextPage()->isEnabled());
  delete window;

  auto* single = new winPrintPreview(Pages(1));
  EXPECT_EQ(single->windowTitle(), QStringLiteral("Print Preview (Page 1 of 1)"));
  EXPECT_FALSE(single->GoPrevPage()->isEnabled());
  EXPECT_FALSE(single->GoNextPage()->isEnabled());
  delete single;
}

TEST(winPrintPreview, FitsThePageAndShowsTheScaleCutToOneDecimal) {
  auto* window = new winPrintPreview(Pages(2));
  window->show();
  // The scale and the sample points below hold only for this canvas size, so the test stops here
  // if it differs.
  ASSERT_EQ(window->PreviewCanvas()->size(), QSize(278, 420));
  const QImage shot = window->PreviewCanvas()->grab().toImage();
  // 576 / 278 decides: 48.2638... reads 48.2, and the page is drawn at 5, 5 with 268 × 344.
  EXPECT_EQ(window->SizeScale()->text(), QStringLiteral("48.2%"));
  EXPECT_TRUE(window->SizeScale()->isVisibleTo(window));
  // The grabbed picture is in device pixels, so each sample point is multiplied by the ratio.
  const double dpr = shot.devicePixelRatio();
  // The page covers 5 to 273 across and 5 to 349 down. The point 10, 10 is therefore on the page,
  // while 2 and 275 across and 352 down fall on the grey around it.
  EXPECT_EQ(shot.pixelColor(int(10 * dpr), int(10 * dpr)), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(int(2 * dpr), int(10 * dpr)), QColor(0x92, 0x92, 0x92));
  EXPECT_EQ(shot.pixelColor(int(275 * dpr), int(10 * dpr)), QColor(0x92, 0x92, 0x92));
  EXPECT_EQ(shot.pixelColor(int(10 * dpr), int(352 * dpr)), QColor(0x92, 0x92, 0x92));

  QTest::mouseClick(window->ActualSize(), Qt::LeftButton);
  window->PreviewCanvas()->grab();
  // isVisibleTo asks whether the label itself was hidden, apart from whether the window is on
  // screen.
  EXPECT_FALSE(window->SizeScale()->isVisibleTo(window));

  // A larger window shows a larger page again with the label back.
  QTest::mouseClick(window->ActualSize(), Qt::LeftButton);
  window->resize(1000, 1000);
  window->PreviewCanvas()->grab();
  EXPECT_EQ(window->PreviewCanvas()->size(), QSize(878, 1000));
  // Now the height decides: 1000 / 734 is 136.23...%, less than the 152.4% that 878 / 576 would
  // allow.
  EXPECT_EQ(window->SizeScale()->text(), QStringLiteral("136.2%"));
  // The buttons move with the right edge: 894 + 90 leaves 16 of the 1000 pixels free.
  EXPECT_EQ(window->GoNextPage()->geometry(), QRect(894, 14, 90, 20));
  window->close();
}

TEST(winPrintPreview, ButtonsAndLabelsUseTheProgramsFont) {
  auto* window = new winPrintPreview(Pages(1));
  const std::pair<QWidget*, int> controls[] = {
      {window->GoNextPage(), 12}, {window->GoPrevPage(), 12}, {window->ActualSize(), 10}, {window->SizeScale(), 10}};
  for (const auto& [control, pixels] : controls) {
    EXPECT_EQ(control->font().family(), App::DefaultFont()) << control->objectName().toStdString();
    EXPECT_EQ(control->font().pixelSize(), pixels) << control->objectName().toStdString();
  }
  delete window;
}

TEST(winPrintPreview, ScaleText) {
  // The text is cut, not rounded: 48.26389 would round to 48.3, and 99.99 below to 100.0. Whole
  // numbers keep their one decimal.
  EXPECT_EQ(winPrintPreview::ScaleText(48.26389), QStringLiteral("48.2"));
  EXPECT_EQ(winPrintPreview::ScaleText(100), QStringLiteral("100.0"));
  EXPECT_EQ(winPrintPreview::ScaleText(1 / 2.0 * 100), QStringLiteral("50.0"));
  EXPECT_EQ(winPrintPreview::ScaleText(99.99), QStringLiteral("99.9"));
}

TEST(winPrintPreview, AnEmptyPageListIsRefusedAndPaintsWithoutFailing) {
  testsupport::DialogScript dialogs;
  // Announced before the window is made, because the constructor itself shows the notice. The
  // window still exists afterwards and must survive a paint without a page.
  dialogs.Expect(U("印刷プレビューできません。"));
  auto* window = new winPrintPreview({});
  EXPECT_TRUE(dialogs.Shown().at(0).message.contains(U("表示するデータがありません。")));
  window->show();
  window->PreviewCanvas()->grab();
  EXPECT_TRUE(window->_FileClose_Action());
}

// Escape closes the preview from whichever of its controls has the focus.
TEST(winPrintPreview, EscapeClosesIt) {
  for (const bool onButton : {false, true}) {
    // QPointer turns null when the window is destroyed, which is how the test sees the close.
    QPointer<winPrintPreview> window = new winPrintPreview(Pages(2));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    if (onButton) window->GoNextPage()->setFocus();
    // The key goes where a real key press would go, to the control with the focus, or to the
    // window if none has it.
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
    QTest::keyClick(keys, Qt::Key_Escape);
    // The closed window is deleted by a posted event, and with no event loop running here it has
    // to be delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << onButton;
    // Does nothing when the window is already gone; after a failed check it keeps the window out
    // of the next round.
    delete window.data();
  }
}
