// The stored page setup text: what is written is read back, and what cannot be read is not usable.

#include <gtest/gtest.h>

#include <QPageSize>

#include "support/QtGTest.h"
#include "ui/main/PageSetup.h"

// The copy starts as a default PageSetup, so anything it shares with the original has to come
// through the text.
TEST(PageSetup, TheSetupTextCarriesPaperOrientationAndMargins) {
  struct Case {
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
    QMarginsF margins;
  };
  // Four different margins reveal swapped sides. The Letter case shows that zero margins survive
  // the trip and still count as usable.
  for (const Case& c : {Case{QPageSize::A4, QPageLayout::Portrait, QMarginsF(18, 20, 22, 24)},
                        Case{QPageSize::Letter, QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)}}) {
    PageSetup original(QPageLayout(QPageSize(c.paper), c.orientation, c.margins, QPageLayout::Point));
    PageSetup copy;
    copy.SetSetupString(original.SetupString());
    EXPECT_EQ(copy.Layout.pageSize().id(), c.paper);
    EXPECT_EQ(copy.Layout.orientation(), c.orientation);
    EXPECT_EQ(copy.Layout.margins(), c.margins);
    EXPECT_DOUBLE_EQ(copy.PrintableWidth(), original.PrintableWidth());
    EXPECT_DOUBLE_EQ(copy.PrintableHeight(), original.PrintableHeight());
    EXPECT_TRUE(copy.Usable());
  }
  // A4 portrait with 18/22 side margins: 595.28 − 40 wide.
  PageSetup a4(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 20, 22, 24)));
  // 595.28 − (18 + 22) = 555.28. The 0.5 tolerance also admits a paper width rounded to whole
  // points, 595 − 40 = 555.
  EXPECT_NEAR(a4.PrintableWidth(), 555.28, 0.5);
}

TEST(PageSetup, UnreadableOrEmptyTextGivesNoPrintableArea) {
  // The last text has a good size and one margin that is not a number: a single bad field makes
  // the whole setup unusable, rather than falling back to zero for that side.
  for (const QByteArray& text : {QByteArray(), QByteArray("garbage"), QByteArray("quavero-page-setup 1\nsize=0,0\n"),
                                 QByteArray("quavero-page-setup 1\nsize=500,700\nmargins=1,2,x,4\n")}) {
    PageSetup setup;
    setup.SetSetupString(text);
    EXPECT_EQ(setup.PrintableWidth(), 0) << text.constData();
    EXPECT_FALSE(setup.Usable());
  }
}
