// The lyrics view's events: the search recommendation panel, the floating lyrics window that follows
// the view, and the view's contextual menu.

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "MainWindowFixture.h"
#include "controls/RectangleControl.h"

namespace mainwindowtest {
namespace {

TEST_F(MainWindowTest, ThePanelShowsForASongWithoutLyricsWhileTheSearchWindowFollowsThePlayer) {
  struct Case {
    bool preference, cooperation, autoSearch;
    const char8_t* title;
    const char8_t* lyrics;
    bool shown;
  };
  const Case cases[] = {
      {true, true, false, u8"名もなき歌", u8"", true},
      {true, true, false, u8"名もなき歌", u8"歌詞があります", false},
      {true, true, false, u8"", u8"", false},
      {false, true, false, u8"名もなき歌", u8"", false},
      {true, false, false, u8"名もなき歌", u8"", false},
      {true, true, true, u8"名もなき歌", u8"", false},
  };
  winMain* w = winMain::instance();
  w->show();
  for (const Case& c : cases) {
    modPrefs::other_showSearchRecommendationPanel = c.preference;
    modiTunes::SearchWindow.toggleOn = c.cooperation;
    search.autoSearch = c.autoSearch;
    ShowRecord(w, U(c.title), U("青空楽団"), U(c.lyrics));
    EXPECT_EQ(w->SearchRecommendationPanel()->isVisible(), c.shown) << reinterpret_cast<const char*>(c.title);
    // Placed on the view's bottom edge whatever the outcome.
    EXPECT_EQ(w->SearchRecommendationPanel()->geometry(), QRect(1, 234, 400, 50));
  }
  // Without a search window, cooperation counts as off.
  SearchWindowLink::Register({});
  modiTunes::SearchWindow.toggleOn = false;
  ShowRecord(w, U("名もなき歌"), U("青空楽団"), QString());
  EXPECT_FALSE(w->SearchRecommendationPanel()->isVisible());
}

TEST_F(MainWindowTest, ARecordThatIsNotReadyLeavesThePanelAsItWas) {
  winMain* w = winMain::instance();
  w->show();
  ShowRecord(w, U("名もなき歌"), U("青空楽団"), QString());
  w->MainLyrics()->LyricsData->Reset();
  w->MainLyrics()->ShowLyrics();
  EXPECT_TRUE(w->SearchRecommendationPanel()->isVisible());
}

TEST_F(MainWindowTest, SearchingFromThePanelFillsTheSearchWindowAndSearches) {
  winMain* w = winMain::instance();
  w->show();
  ShowRecord(w, U("名もなき歌 (Live)"), U("青空楽団 feat. 誰か"), QString());
  QTest::mouseClick(w->SearchRecommendationExecute(), Qt::LeftButton);
  EXPECT_EQ(search.calls, (QStringList{U("title:名もなき歌 (Live)"), U("artist:青空楽団 feat. 誰か"),
                                       QStringLiteral("search"), QStringLiteral("show")}));
  EXPECT_FALSE(w->SearchRecommendationPanel()->isVisible());

  // Simplified first when the preference asks (the fake keeps the first word).
  search.calls.clear();
  modPrefs::itunes_searchPreprocess = true;
  ShowRecord(w, U("名もなき歌 (Live)"), U("青空楽団 feat. 誰か"), QString());
  QTest::mouseClick(w->SearchRecommendationExecute(), Qt::LeftButton);
  EXPECT_EQ(search.calls.mid(0, 2), (QStringList{U("title:名もなき歌"), U("artist:青空楽団")}));
}

TEST_F(MainWindowTest, HidingAndSwitchingThePanelOff) {
  winMain* w = winMain::instance();
  w->show();
  ShowRecord(w, U("名もなき歌"), U("青空楽団"), QString());
  QTest::mouseClick(w->SearchRecommendationHide(), Qt::LeftButton);
  EXPECT_FALSE(w->SearchRecommendationPanel()->isVisible());
  EXPECT_TRUE(modPrefs::other_showSearchRecommendationPanel);

  ShowRecord(w, U("名もなき歌"), U("青空楽団"), QString());
  dialogs.Expect(U("検索パネルを表示しないように設定しました。"));
  QTest::mouseClick(w->SearchRecommendationNeverShow(), Qt::LeftButton);
  EXPECT_FALSE(modPrefs::other_showSearchRecommendationPanel);
  EXPECT_TRUE(w->SearchRecommendationPanel()->isVisible());  // stays until hidden or the next record
  EXPECT_TRUE(dialogs.Shown().at(0).Text().contains(
      U("再度表示させるには、環境設定の“その他”タブで“検索パネルを再表示する”ボタンをクリックしてください。")));
  QTest::mouseClick(w->SearchRecommendationNeverShow(), Qt::LeftButton);  // cleared again: no notice
  EXPECT_TRUE(modPrefs::other_showSearchRecommendationPanel);
  EXPECT_EQ(dialogs.Shown().size(), 1);
}

TEST_F(MainWindowTest, TheFloatingWindowFollowsTheLyrics) {
  winMain* w = winMain::instance();
  EXPECT_EQ(winFloatingLyrics::existing(), nullptr);
  ShowRecord(w, U("夜明けの歌"), U("青空楽団"), U("朝の光"));
  winFloatingLyrics* floating = winFloatingLyrics::existing();
  ASSERT_NE(floating, nullptr);  // created at the first record, hidden
  EXPECT_FALSE(floating->isVisible());
  EXPECT_EQ(floating->MainLyricsView()->LyricsData, w->MainLyrics()->LyricsData);
  EXPECT_EQ(floating->MainLyricsView()->GetText(), w->MainLyrics()->GetText());

  ShowRecord(w, U("次の歌"), U("青空楽団"), U("夕暮れ"));
  EXPECT_TRUE(floating->MainLyricsView()->GetText().startsWith(U("次の歌")));
  EXPECT_TRUE(floating->MainLyricsView()->isReadOnly());
  EXPECT_TRUE(floating->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(floating->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_EQ(floating->size(), QSize(300, 320));

  // A record reset for the next download leaves the floating view as it was.
  w->MainLyrics()->LyricsData->Reset();
  floating->ShowLyrics();
  EXPECT_TRUE(floating->MainLyricsView()->GetText().startsWith(U("次の歌")));

  // The view fills the window as it is resized, down to 64 x 64.
  floating->show();
  floating->resize(64, 64);
  EXPECT_EQ(floating->MainLyricsView()->geometry(), QRect(0, 0, 64, 64));
  floating->resize(10, 10);
  EXPECT_EQ(floating->size(), QSize(64, 64));

  // Closed by the user, it is gone; the next record makes a new hidden one.
  floating->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(winFloatingLyrics::existing(), nullptr);
  ShowRecord(w, U("三つ目の歌"), U("青空楽団"), U("夜"));
  ASSERT_NE(winFloatingLyrics::existing(), nullptr);
  EXPECT_FALSE(winFloatingLyrics::existing()->isVisible());
  EXPECT_TRUE(winFloatingLyrics::existing()->MainLyricsView()->GetText().startsWith(U("三つ目の歌")));
}

// While hidden, the floating window keeps the lyrics the main view showed and renders them only when it
// shows (or its view is asked for): the lyrics shown last, as they were, though the record was emptied for
// the next download meanwhile. Shown, it follows each record at once.
TEST_F(MainWindowTest, TheHiddenFloatingWindowRendersTheLastLyricsWhenItShows) {
  winMain* w = winMain::instance();
  ShowRecord(w, U("夜明けの歌"), U("青空楽団"), U("朝の光"));
  ShowRecord(w, U("次の歌"), U("青空楽団"), U("夕暮れ"));
  winFloatingLyrics* floating = winFloatingLyrics::existing();
  ASSERT_NE(floating, nullptr);
  auto* view = floating->findChild<LyricsField*>(QStringLiteral("MainLyricsView"));
  EXPECT_TRUE(view->toPlainText().isEmpty());  // nothing rendered while hidden
  EXPECT_EQ(view->LyricsData, w->MainLyrics()->LyricsData);
  const QString shown = w->MainLyrics()->GetText();
  w->MainLyrics()->LyricsData->Reset();
  floating->show();
  EXPECT_EQ(view->GetText(), shown);
  EXPECT_TRUE(view->GetText().startsWith(U("次の歌")));
  EXPECT_EQ(view->LyricsData, w->MainLyrics()->LyricsData);  // still the main view's record

  ShowRecord(w, U("三つ目の歌"), U("青空楽団"), U("夜"));
  EXPECT_TRUE(view->GetText().startsWith(U("三つ目の歌")));
  floating->close();
}

TEST_F(MainWindowTest, TheContextualMenuOffersTheFloatingWindow) {
  winMain* w = winMain::instance();
  QMenu menu;
  EXPECT_TRUE(w->MainLyrics_ConstructContextualMenu(&menu));
  const QList<QAction*> items = menu.actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0]->objectName(), QStringLiteral("Cut"));
  EXPECT_EQ(items[1]->objectName(), QStringLiteral("Copy"));
  EXPECT_EQ(items[2]->objectName(), QStringLiteral("Paste"));
  EXPECT_FALSE(items[0]->isEnabled());  // nothing selected
  EXPECT_TRUE(items[2]->isEnabled());   // the view is editable
  EXPECT_TRUE(items[3]->isSeparator());
  EXPECT_EQ(items[4]->text(), U("フローティングウィンドウを表示"));

  // Before any lyrics: an empty floating window is shown.
  EXPECT_TRUE(w->MainLyrics_ContextualMenuAction(items[4]));
  winFloatingLyrics* floating = winFloatingLyrics::existing();
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(floating->isVisible());
  EXPECT_TRUE(floating->MainLyricsView()->GetText().isEmpty());
  // Chosen again, the same window shows.
  EXPECT_TRUE(w->MainLyrics_ContextualMenuAction(items[4]));
  EXPECT_EQ(winFloatingLyrics::existing(), floating);

  // The edit items act on the view.
  ShowRecord(w, U("夜明けの歌"), U("青空楽団"), U("朝の光"));
  EXPECT_TRUE(w->MainLyrics_ContextualMenuAction(items[1]));
  QAction unknown(QStringLiteral("?"));
  unknown.setObjectName(QStringLiteral("Nothing"));
  EXPECT_TRUE(w->MainLyrics_ContextualMenuAction(&unknown));
}

}  // namespace
}  // namespace mainwindowtest
