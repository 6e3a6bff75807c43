// The window's frame: where it opens, the close that only hides it, and what it stores at quit for
// the next start.

#include <QCheckBox>
#include <QMenu>

#include "SearchWindowFixture.h"
#include "controls/LyricsField.h"
#include "controls/QVSearchField.h"
#include "controls/RectangleControl.h"
#include "controls/TogglePushButton.h"
#include "search/SearchWindowLink.h"
#include "sites/Lyrics.h"
#include "ui/menus/QVMenu.h"

namespace searchwindowtest {
namespace {

TEST_F(SearchWindowTest, OpensHiddenAtItsStoredPlaceWithItsSizeClamped) {
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->pos(), QPoint(400, 400));
  // The menu bar sits above the 600 x 320 content.
  const int bar = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
  EXPECT_EQ(window->size(), QSize(600, 320 + bar));
  delete window;
  struct Case {
    qint64 x, y, w, h;
    QPoint pos;
    QSize size;
  };
  const Case cases[] = {{500, 300, 700, 400, {500, 300}, {700, 400}},
                        {500, 300, 10, 10, {500, 300}, {600, 320 + bar}},
                        {5000, 5000, 0, 0, {100, 100}, {600, 320 + bar}}};
  for (const Case& c : cases) {
    modPrefs::system_winSearchX = c.x;
    modPrefs::system_winSearchY = c.y;
    modPrefs::system_winSearchW = c.w;
    modPrefs::system_winSearchH = c.h;
    window = winSearch::instance();
    EXPECT_EQ(window->pos(), c.pos) << c.x;
    EXPECT_EQ(window->size(), c.size) << c.w;
    delete window;
  }
  window = winSearch::instance();
}

TEST_F(SearchWindowTest, TheUsersCloseOnlyHidesAndEndsTheKeywordFilter) {
  window->show();
  window->FilterSelect()->setCurrentIndex(6);
  ASSERT_TRUE(winIncrementalSearch::existing()->isVisible());
  EXPECT_FALSE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(winSearch::existing());
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(modPrefs::system_searchWindowVisible);
  EXPECT_EQ(window->FilterSelect()->currentIndex(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(winIncrementalSearch::existing());
}

TEST_F(SearchWindowTest, QuitStoresCooperationAndVisibilityForTheNextStart) {
  struct Case {
    bool disconnect;
    bool stored;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    modPrefs::itunes_disconnectBeforeQuitting = c.disconnect;
    window->show();
    window->move(300, 200);
    window->iTunesSyncButton()->SetValue(true);
    window->CloseForQuit();
    EXPECT_EQ(modPrefs::system_iTunesSync, c.stored);
    EXPECT_TRUE(modPrefs::system_searchWindowVisible);
    EXPECT_EQ(modPrefs::system_winSearchX, 300);
    EXPECT_EQ(modPrefs::system_winSearchW, 600);
    delete winSearch::existing();
    // The next start shows it where it was; cooperation resumes only when it was stored as on.
    modPrefs::system_iTunesSync = false;
    window = winSearch::instance();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(300, 200));
  }
}

}  // namespace
}  // namespace searchwindowtest

namespace searchwindowtest {
namespace {

TEST_F(SearchWindowTest, TheMainWindowsRecommendationSearchesInThisWindow) {
  winSearch::RegisterAccessor();
  modPrefs::itunes_searchPreprocess = true;
  // Cooperation on with automatic search off: a song shown without lyrics offers the search.
  window->iTunesSyncButton()->SetValue(true);
  window->iTunesSyncSearchEnable()->setChecked(false);
  main->show();
  Lyrics& record = *main->MainLyrics()->LyricsData;
  record.Title = U("夜の歌 (Live)");
  record.Artist = U("青空楽団");
  record.LyricsText.clear();
  record.Ready = true;
  main->MainLyrics()->ShowLyrics();
  ASSERT_TRUE(main->SearchRecommendationPanel()->isVisible());
  modPrefs::search_useExtraEngine = false;
  modPrefs::search_useMirel = false;
  dialogs.Expect(U("検索サイトが 1 つも選択されていません。"));
  QTest::mouseClick(main->SearchRecommendationExecute(), Qt::LeftButton);
  EXPECT_EQ(window->FieldTitle()->text(), U("夜の歌"));
  EXPECT_EQ(window->FieldArtist()->text(), U("青空楽団"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(dialogs.Pending(), 0);
  window->iTunesSyncButton()->SetValue(false);
  SearchWindowLink::Register({});
}

TEST_F(SearchWindowTest, TickingASiteInTheSearchMenuRenamesTheSearchButtonsSites) {
  if (App::MenuHandlers.isEmpty()) _ApplicationAddMenuHandlers();
  modPrefs::search_useUtamap = false;
  modPrefs::search_useUtanet = true;
  modPrefs::search_useMirel = false;
  modPrefs::search_useExtraEngine = false;
  modPrefs::PostProcess();  // the menu's ticks
  window->SearchSiteUpdated();
  const QString before = window->SearchBtn()->toolTip();
  EXPECT_FALSE(before.contains(U("うたまっぷ")));
  // As a user does: the Search menu opens from the search window's bar and うたまっぷ is chosen.
  window->show();
  QMenu* search = QVMenu::instance()->Item(QStringLiteral("SearchMenu"))->menu();
  search->popup(QPoint(10, 10));
  QCoreApplication::processEvents();
  search->hide();
  QVMenu::instance()->Item(QStringLiteral("SearchSelection"), 0)->trigger();
  ASSERT_TRUE(modPrefs::search_useUtamap);
  EXPECT_EQ(window->SearchBtn()->toolTip(), U("うたまっぷ / ") + before);
  // And chosen again, it leaves the tip.
  QVMenu::instance()->Item(QStringLiteral("SearchSelection"), 0)->trigger();
  EXPECT_EQ(window->SearchBtn()->toolTip(), before);
}

}  // namespace
}  // namespace searchwindowtest
