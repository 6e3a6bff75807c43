// What the result list leaves on the screen: after every layout of its rows (pages of hits added, the
// list emptied, the window resized) the pixels shown are those the list draws afresh.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "prefs/modPrefs.h"
#include "support/Wait.h"
#include "ui/search/ResultBox.h"
#include "util/modStr.h"

namespace {

QList<LyricsSearchResultRef> Hits(int from, int count) {
  QList<LyricsSearchResultRef> hits;
  for (int i = from; i < from + count; ++i) {
    auto hit = LyricsSearchResultRef::create(QStringLiteral("Fixture"));
    hit->Title = QStringLiteral("夜の歌 %1").arg(i);
    hit->Artist = QStringLiteral("青空楽団 %1").arg(i % 7);
    hit->LyricsSummary = QStringLiteral("静かな夜に 歌が聞こえる %1").arg(i);
    hit->URL = QStringLiteral("https://lyrics.test/%1").arg(i);
    hit->Rank = i % 6;
    hits << hit;
  }
  return hits;
}

// The window as the screen shows it, against the same window drawn anew, once the screen has taken the
// last paint: a busy machine may deliver it late.
void ExpectScreenShowsTheList(ResultBox& list, const char* step) {
  QImage shown;
  QImage fresh;
  testsupport::WaitUntil(
      [&] {
        shown = list.screen()->grabWindow(list.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        fresh = list.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return shown == fresh;
      },
      5000);
  ASSERT_EQ(shown.size(), fresh.size()) << step;
  EXPECT_TRUE(shown == fresh) << step;
}

TEST(ResultListScreenTest, TheScrollBarsOnScreenFollowEveryLayoutOfTheRows) {
  modStr::Initialize();
  modPrefs::ResetToStaticDefaults();
  ResultBox list;
  // Narrower than its columns: both scroll bars show once there are rows enough.
  list.resize(600, 166);
  list.sortByColumn(0, Qt::AscendingOrder);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ExpectScreenShowsTheList(list, "empty");

  list.AddResults(Hits(0, 3));
  ExpectScreenShowsTheList(list, "three rows");
  list.AddResults(Hits(3, 40));
  ExpectScreenShowsTheList(list, "a page more");
  ASSERT_TRUE(list.verticalScrollBar()->isVisible());
  ASSERT_TRUE(list.horizontalScrollBar()->isVisible());
  list.AddResults(Hits(43, 1000));
  ExpectScreenShowsTheList(list, "a thousand more");
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
  ExpectScreenShowsTheList(list, "scrolled");
  list.Reset();
  ExpectScreenShowsTheList(list, "emptied");
  list.AddResults(Hits(0, 1000));
  ExpectScreenShowsTheList(list, "filled again");
  list.resize(900, 300);
  ExpectScreenShowsTheList(list, "wider than its columns");
  list.resize(600, 166);
  ExpectScreenShowsTheList(list, "narrow again");
  list.SetRankFilter(4);
  ExpectScreenShowsTheList(list, "filtered");
}

}  // namespace
