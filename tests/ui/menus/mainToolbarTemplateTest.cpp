/*
 * Checks a toolbar widget built from QAction items: their order, captions and pictures, the signal
 * sent by a click, and the absence of tool tips. Each test that needs a toolbar builds its own, so
 * changes to an item's state do not carry over. The tests reach an item by position or by member,
 * and turn it into its on-screen widget through ButtonOf to send it events.
 */
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "resources/ToolbarPictures.h"
#include "support/QtGTest.h"
#include "ui/menus/mainToolbarTemplate.h"

namespace {

// Whether two icons draw the same picture.
bool SamePicture(const QIcon& a, const QIcon& b) {
  // QIcon has no equality operator, so both are rendered at one size and compared as images.
  return a.pixmap(32, 32).toImage() == b.pixmap(32, 32).toImage();
}

TEST(mainToolbarTemplate, HoldsItsEightItemsInOrder) {
  mainToolbarTemplate toolbar;
  const QStringList names{"Search", "Separator1", "Save", "Print", "Separator2", "iTunes", "Separator3", "Stop"};
  const QStringList captions{"Search", "", "Save", "Print", "", "Apply", "", "Stop"};
  // Fatal on a wrong count, because the loop dereferences the item at each index up to 7.
  ASSERT_EQ(toolbar.Count(), 8);
  for (int i = 0; i < 8; ++i) {
    QAction* item = toolbar.Item(i);
    EXPECT_EQ(item->objectName(), names[i]);
    EXPECT_EQ(item->text(), captions[i]);
    // An empty caption marks a separator, here indexes 1, 4 and 6.
    EXPECT_EQ(item->isSeparator(), captions[i].isEmpty());
    EXPECT_TRUE(item->isEnabled());
  }
  EXPECT_EQ(toolbar.Item(8), nullptr);
  EXPECT_EQ(toolbar.Item(-1), nullptr);
  EXPECT_EQ(toolbar.iTunes, toolbar.Item(5));
  EXPECT_EQ(toolbar.Separator2, toolbar.Item(4));
  EXPECT_TRUE(SamePicture(toolbar.Search->icon(), ToolbarSearchWin()));
  EXPECT_TRUE(SamePicture(toolbar.Stop->icon(), ToolbarStopWin()));
  EXPECT_TRUE(toolbar.Separator1->icon().isNull());
}

TEST(mainToolbarTemplate, PicturesAreDrawnAndDiffer) {
  const QIcon win[] = {ToolbarSearchWin(), ToolbarSaveWin(), ToolbarPrintWin(), ToolbarApplyWin(), ToolbarStopWin()};
  const QIcon mac[] = {ToolbarSearchMac(), ToolbarSaveMac(), ToolbarPrintMac(), ToolbarApplyMac(), ToolbarStopMac()};
  // Pictures are paired by index, so both arrays must list them in the same order.
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(win[i].pixmap(32, 32).isNull()) << i;
    EXPECT_FALSE(mac[i].pixmap(32, 32).isNull()) << i;
    EXPECT_FALSE(SamePicture(win[i], mac[i])) << i;
  }
}

TEST(mainToolbarTemplate, AClickedButtonRaisesActionWithItsItem) {
  mainToolbarTemplate toolbar;
  toolbar.show();
  QSignalSpy action(&toolbar, &mainToolbarTemplate::Action);
  QTest::mouseClick(toolbar.ButtonOf(toolbar.Print), Qt::LeftButton);
  // Stops here if no signal came, since the next line reads the first recorded one.
  ASSERT_EQ(action.size(), 1);
  EXPECT_EQ(action.at(0).at(0).value<QAction*>(), toolbar.Print);
  toolbar.Save->setEnabled(false);
  QTest::mouseClick(toolbar.ButtonOf(toolbar.Save), Qt::LeftButton);
  // The spy is not cleared, so a count still at 1 means the disabled button raised nothing.
  EXPECT_EQ(action.size(), 1);
}

// The items have no help text, so resting the pointer on a button shows no tip, not even the caption,
// also after the window has changed the items' pictures and enabled states.
TEST(mainToolbarTemplate, ButtonsShowNoToolTip) {
  mainToolbarTemplate toolbar;
  toolbar.show();
  // A QToolButton takes its tip from its default action again whenever that action changes, so a
  // tip cleared only once could come back here.
  toolbar.Save->setEnabled(false);
  toolbar.Save->setEnabled(true);
  toolbar.Stop->setIcon(ToolbarStopMac());
  for (QAction* item : {toolbar.Search, toolbar.Save, toolbar.Print, toolbar.iTunes, toolbar.Stop}) {
    QWidget* button = toolbar.ButtonOf(item);
    const QPoint centre = button->rect().center();
    // Sending the event directly avoids waiting for the hover delay.
    QHelpEvent hover(QEvent::ToolTip, centre, button->mapToGlobal(centre));
    QApplication::sendEvent(button, &hover);
    EXPECT_FALSE(QToolTip::isVisible()) << item->objectName().toStdString() << ": " << QToolTip::text().toStdString();
    QToolTip::hideText();
  }
}

}  // namespace
