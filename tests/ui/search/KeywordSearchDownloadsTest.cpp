// The end of a search in the search window, driven through the Search button against fixture sites on
// 127.0.0.1: the hit it takes downloaded at once, with or without the window, and the player moved on
// when nothing is taken.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "KeywordSearchFixture.h"
#include "app/App.h"
#include "controls/LyricsField.h"
#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "controls/TogglePushButton.h"
#include "download/LyricsDownloader.h"
#include "net/HTTPSecureSocket.h"
#include "net/NetworkPolicy.h"
#include "net/ProxyFailureText.h"
#include "net/QVSearchSocket.h"
#include "net/SiteFailureText.h"
#include "platform/KeyboardState.h"
#include "platform/ScreenSet.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "search/SearchWindowLink.h"
#include "sites/Lyrics.h"
#include "sites/SiteHosts.h"
#include "support/DialogScript.h"
#include "support/FakeMprisPlayer.h"
#include "support/Fixtures.h"
#include "support/FreshState.h"
#include "support/HttpFixtureServer.h"
#include "support/MisbehavingProxy.h"
#include "support/OneScreen.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"
#include "support/ServiceSettingsOverride.h"
#include "support/Wait.h"
#include "ui/main/winMain.h"
#include "ui/prefs/winPrefs.h"
#include "ui/search/ResultBox.h"
#include "ui/search/winSearch.h"
#include "util/modVersion.h"

namespace keywordsearchtest {
namespace {

// A search asked for from outside while the window is not built (as the program starts): its requests
// go out in the call, the window built next takes the running search over with the keywords in its
// fields, and a window whose showing is held appears only when the start-up shows its windows.
TEST_F(KeywordSearchTest, ASearchAskedForBeforeTheWindowIsBuiltGoesOutFirstAndTheWindowTakesItOver) {
  modPrefs::search_useUtamap = true;
  server.Route("/searchkasi.php",
               HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_sjis.html")), "text/html; charset=Shift_JIS"));
  delete winSearch::existing();
  winSearch::RegisterAccessor();
  winSearch::HoldShow = true;
  // A second request before the window is there replaces the first.
  SearchWindowLink::Instance()->Search(U("ゆき"), QString(), QString(), QString());
  SearchWindowLink::Instance()->Search(U("さくら"), QString(), QString(), QString());
  EXPECT_EQ(winSearch::existing(), nullptr);
  EXPECT_TRUE(winSearch::SearchWaitsForWindow());
  ASSERT_TRUE(WaitUntil([] { return winSearch::existing() && !winSearch::existing()->IsSearching(); }));
  window = winSearch::existing();
  EXPECT_FALSE(winSearch::SearchWaitsForWindow());
  EXPECT_EQ(window->FieldTitle()->text(), U("さくら"));
  EXPECT_EQ(window->SearchResultsList()->CountAllResults, 10);
  EXPECT_EQ(main->StatusLine(), U("検索: 10 件見つかりました"));
  EXPECT_EQ(window->ResultCount()->Text(), U("10 件"));
  // The second request's keywords were searched through every page; the first went no further.
  const QStringList targets = Targets();
  EXPECT_EQ(targets.filter(QStringLiteral("word=%83T%83N%83%89")).size(), 5);
  EXPECT_LE(targets.filter(QStringLiteral("word=%83%86%83L")).size(), 1);
  EXPECT_FALSE(window->isVisible());
  winSearch::ShowHeld();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(winSearch::HoldShow);
}

TEST_F(KeywordSearchTest, TopRankedHitIsDownloadedAtOnce) {
  testsupport::ServiceSettingsOverride settings("[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n");
  modPrefs::search_useMirel = true;
  modPrefs::search_useUtamap = true;
  const QByteArray page = server.Url(QStringLiteral("/anime/2.html")).toUtf8();
  server.Route("/quavero/2.3/search",
               HttpReply::Page("<TITLE>Snow Rain</TITLE><ARTIST>" + U("歌：").toUtf8() + "ABC</ARTIST><URL>" +
                               server.Url(QStringLiteral("/anime/1.html")).toUtf8() + "</URL><!-- Result -->" +
                               "<TITLE>Rain</TITLE><ARTIST>" + U("歌：").toUtf8() + "abc</ARTIST><URL>" + page +
                               "</URL><!-- Result --><TITLE>Rain</TITLE><URL>" + page + "</URL><!-- Result -->"));
  // UtaMap is still waiting when the top hit arrives: the search is cancelled.
  server.Route("/searchkasi.php", HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_none.html"))).Delay(3000));
  server.Route("/anime/2.html", HttpReply::Page("<html><head><title>Rain</title></head><body><div>"
                                                "rain falls<br>on the town<br>all night long</div></body></html>"));
  main->QueueProcessor()->start();
  Keywords(QStringLiteral("Rain"), QStringLiteral("ABC"));
  QTest::mouseClick(window->SearchBtn(), Qt::LeftButton);

  ASSERT_TRUE(WaitUntil([this] { return !window->IsSearching(); }));
  EXPECT_EQ(Titles(), QStringList({QStringLiteral("Snow Rain"), QStringLiteral("Rain")}));
  EXPECT_EQ(window->SearchResultsList()->Model()[0]->Rank, 4);
  EXPECT_EQ(window->SearchResultsList()->Model()[1]->Rank, 5);
  EXPECT_TRUE(window->searchCanceled);
  // The search ended for the ★ hit, not by the user.
  EXPECT_EQ(window->ResultCount()->Text(), U("2 件 (★の曲をダウンロードするため検索を終えました)"));
  // The queue fetches the winner's page and shows its lyrics.
  ASSERT_TRUE(WaitUntil([this] { return main->MainLyrics()->LyricsData->Ready; }, 20000));
  EXPECT_EQ(main->LastURL, QString::fromUtf8(page));
  EXPECT_TRUE(main->MainLyrics()->LyricsData->LyricsText.contains(QStringLiteral("on the town")));
  EXPECT_EQ(server.Requests().last().target, "/anime/2.html");
}

TEST_F(KeywordSearchTest, AutomaticDetectionTakesOneClearHit) {
  testsupport::ServiceSettingsOverride settings("[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n");
  modPrefs::search_useMirel = true;
  const auto answer = [](const QList<QPair<QByteArray, QByteArray>>& hits) {
    QByteArray body;
    for (const auto& [title, artist] : hits)
      body += "<TITLE>" + title + "</TITLE><ARTIST>" + U("歌：").toUtf8() + artist + "</ARTIST><URL>https://a.test/" +
              title + "</URL><!-- Result -->";
    return HttpReply::Page(body);
  };
  struct Row {
    QList<QPair<QByteArray, QByteArray>> hits;
    QStringList queued;
  } rows[] = {
      {{{"Sakura", "X"}}, {QStringLiteral("https://a.test/Sakura")}},
      {{{"Sakura", "X"}, {"SAKURA", "x"}}, {QStringLiteral("https://a.test/Sakura")}},
      {{{"Sakura", "X"}, {"Sakura", "Y"}}, {}},
      {{{"A", "X"}, {"B", "X"}, {"C", "X"}}, {}},
  };
  Keywords(QStringLiteral("Song"), QStringLiteral("Band"));
  for (const Row& row : rows) {
    server.Route("/quavero/2.3/search", answer(row.hits));
    const qsizetype before = main->PendingDownloads().size();
    ASSERT_TRUE(SearchToEnd());
    EXPECT_EQ(main->PendingDownloads().mid(before), row.queued) << row.hits.size();
  }
}

TEST_F(KeywordSearchTest, ContinuousModeMovesThePlayerWhenNothingIsTaken) {
  testsupport::PrivateBus bus;
  ASSERT_TRUE(bus.IsUp());
  testsupport::FakeMprisPlayer player(bus);
  player.SetTrack(QStringLiteral("Playing"), {{QStringLiteral("xesam:title"), QStringLiteral("Song")},
                                              {QStringLiteral("mpris:trackid"), QStringLiteral("/t/1")}});
  modiTunes::Reset();
  modiTunes::Initialize();
  ASSERT_TRUE(QTest::qWaitFor([] { return !modiTunes::Asking(); }, 10000));  // the player's first answer
  modPrefs::search_useUtamap = true;
  server.Route("/searchkasi.php", HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_none.html"))));
  Keywords(QStringLiteral("Song"));
  const auto nexts = [&player] { return player.Calls().count(QStringLiteral("Next")); };

  ASSERT_TRUE(SearchToEnd());  // cooperation off: the player stays
  EXPECT_EQ(nexts(), 0) << player.Calls().join(u',').toStdString();

  window->iTunesSyncButton()->SetValue(true);
  window->iTunesAutoSkipMode()->setEnabled(true);
  window->iTunesAutoSkipMode()->setChecked(true);
  ASSERT_TRUE(SearchToEnd());
  EXPECT_TRUE(QTest::qWaitFor([&] { return nexts() == 1; }, 5000)) << player.Calls().join(u',').toStdString();
  // Moving the player cancelled the search that was still marked running.
  EXPECT_EQ(main->StatusLine(), QString());
  EXPECT_EQ(window->ResultCount()->Text(), U("0 件 (検索を中断しました)"));
  modiTunes::Reset();
}

// A search asked for before the window is built, with a ★ hit among its first answers and a clear winner
// at its end: each is downloaded at once, with no window built for the search while the page comes.
// Built afterwards, the window shows the search as it ended, fetches nothing again and leaves the status
// line on the download.
TEST_F(KeywordSearchTest, ASearchAskedForBeforeTheWindowIsBuiltDownloadsItsHitWithoutTheWindow) {
  testsupport::ServiceSettingsOverride settings("[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n");
  modPrefs::search_useMirel = true;
  const auto hit = [this](const char* title) -> QByteArray {
    return "<TITLE>" + QByteArray(title) + "</TITLE><ARTIST>" + U("歌：").toUtf8() + "ABC</ARTIST><URL>" +
           server.Url(QStringLiteral("/rain.html")).toUtf8() + "</URL><!-- Result -->";
  };
  server.Route("/rain.html", HttpReply::Page("<html><head><title>Rain</title></head><body><div>rain falls<br>"
                                             "on the town</div></body></html>"));
  main->QueueProcessor()->start();
  winSearch::RegisterAccessor();
  for (const bool topRank : {true, false}) {
    SCOPED_TRACE(topRank);
    modPrefs::search_autoSelectMaxRank = topRank;
    // Ranked 5 by both keywords; without the top rank it is the one clear winner at the end.
    server.Route("/quavero/2.3/search", HttpReply::Page(hit("Rain")));
    delete winSearch::existing();
    winSearch::HoldShow = true;
    server.ClearRequests();
    main->MainLyrics()->LyricsData->Reset();
    // The window is built half a second after the search at the latest, whatever the search does: on a
    // machine slow enough that the page starts later, a window then is no fault.
    constexpr qint64 kWindowAtTheLatestMs = 500;
    QElapsedTimer asked;
    bool windowWhileDownloading = true;
    const QMetaObject::Connection watch = QObject::connect(main->Downloader(), &LyricsDownloader::Started, main, [&] {
      windowWhileDownloading = winSearch::existing() != nullptr && asked.elapsed() < kWindowAtTheLatestMs;
    });
    asked.start();
    SearchWindowLink::Instance()->Search(QStringLiteral("Rain"), QStringLiteral("ABC"), QString(), QString());
    ASSERT_TRUE(WaitUntil([this] { return main->MainLyrics()->LyricsData->Ready; }, 20000));
    QObject::disconnect(watch);
    EXPECT_FALSE(windowWhileDownloading);
    EXPECT_EQ(main->StatusLine(), U("ダウンロードしました"));
    winSearch::ShowHeld();
    window = winSearch::existing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->IsSearching());
    EXPECT_EQ(window->FieldTitle()->text(), QStringLiteral("Rain"));
    EXPECT_EQ(window->ResultCount()->Text(),
              topRank ? U("1 件 (★の曲をダウンロードするため検索を終えました)") : U("1 件"));
    EXPECT_EQ(main->StatusLine(), U("ダウンロードしました"));
    // Past the time the window is built at the latest for a search asked for before it.
    QTest::qWait(600);
    EXPECT_EQ(Targets().filter(QStringLiteral("/rain.html")).size(), 1);
  }
}

}  // namespace
}  // namespace keywordsearchtest
