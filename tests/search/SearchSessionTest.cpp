// The search session without a window: engines started by their rules, paged up to their limits, the
// end of the search, an engine's failure and the hit automatic detection takes, against fixture sites
// and services on 127.0.0.1.

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>

#include "net/QVSearchSocket.h"
#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "search/SearchSession.h"
#include "sites/SiteHosts.h"
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/FreshState.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/ServiceSettingsOverride.h"
#include "support/Wait.h"
#include "util/DebugLog.h"

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::ReadFixture;
using testsupport::WaitUntil;

namespace {

const QLatin1StringView kSiteHosts[] = {SiteHosts::kUtaMapHost, SiteHosts::kUtaNetHost,
                                        SiteHosts::kLyricsSearchEngineSearchHost, SiteHosts::kKashiGetLyricHost};

class SearchSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog();
    for (bool* use : {&modPrefs::search_useUtamap, &modPrefs::search_useKashiGet, &modPrefs::search_useUtanet,
                      &modPrefs::search_useLyricsSearchEngine, &modPrefs::search_useSing365com,
                      &modPrefs::search_useMirel, &modPrefs::search_useExtraEngine})
      *use = false;  // each test switches on the engines it drives
    for (const QLatin1StringView host : kSiteHosts) SiteHosts::SetTestOrigin(host, server.Url(QString()));
    // The hits are graded as the window grades them; a handler may ask for no further page.
    QObject::connect(&session, &SearchSession::HitsFound, &session,
                     [this](const QList<LyricsSearchResultRef>& hits, bool* more) {
                       LyricsSearchResultRef taken;
                       graded << session.Grade(hits, &taken);
                       ++pages;
                       *more = pages < pagesWanted;
                     });
  }
  void TearDown() override {
    for (const QLatin1StringView host : kSiteHosts) SiteHosts::SetTestOrigin(host, QString());
    modPrefs::ResetToStaticDefaults();
  }

  // Starts a search and waits for its end; false when it never ended.
  bool SearchToEnd(const SearchQuery& query) {
    QSignalSpy finished(&session, &SearchSession::Finished);
    if (session.Start(query) == 0) return false;
    session.SearchDone();
    return WaitUntil([&finished] { return finished.size() > 0; });
  }
  QStringList Targets() const {
    QStringList targets;
    for (const HttpRequest& request : server.Requests()) targets << QString::fromLatin1(request.target);
    return targets;
  }
  QVSearchSocket* Socket(const char* name) const { return session.Socket(QLatin1String(name)); }
  // The headlines of the failures the last search has to tell, site first.
  QStringList Told() const {
    QStringList told;
    for (const QVSearchSocket::Failure& f : session.Failures()) told << f.site + f.message;
    return told;
  }

  testsupport::DialogScript dialogs;
  testsupport::HttpFixtureServer server;
  SearchSession session;
  QList<LyricsSearchResultRef> graded;
  int pages = 0;
  int pagesWanted = 1000;
};

TEST_F(SearchSessionTest, OneSocketPerEngineInTheListsOrder) {
  ASSERT_EQ(session.Sockets().size(), SearchEngine::All().size());
  for (qsizetype i = 0; i < session.Sockets().size(); ++i) {
    EXPECT_EQ(session.Sockets()[i]->objectName(), SearchEngine::All()[i]->SocketName());
    EXPECT_TRUE(session.Sockets()[i]->Done);
  }
  for (const char* name :
       {"SUtamap", "SKashiGet", "SUtanet", "SLyricsSearchEngine", "SSing365", "SMirel", "SExtraEngine"})
    EXPECT_TRUE(Socket(name)) << name;
  EXPECT_FALSE(SearchSession::AnyChosen());
  modPrefs::search_useKashiGet = true;
  EXPECT_TRUE(SearchSession::AnyChosen());
}

// What the menu, its ticks and the version service take from the list: no two engines share a socket,
// a preference, a provider id or a Search menu row.
TEST_F(SearchSessionTest, EachEngineHasItsOwnSocketPreferenceProviderAndMenuRow) {
  QStringList sockets, providers;
  QList<bool*> preferences;
  QList<qint64> rows;
  for (const SearchEngine* engine : SearchEngine::All()) {
    sockets << engine->SocketName();
    ASSERT_TRUE(engine->Provider()) << engine->Name().toStdString();
    providers << QString::fromLatin1(engine->Provider()).toLower();
    preferences << engine->Preference();
    if (engine->Menu().heading != SearchEngine::MenuHeading::None) {
      rows << engine->Menu().index;
      EXPECT_EQ(SearchEngine::OfMenuRow(engine->Menu().index), engine);
    }
  }
  EXPECT_EQ(QSet<QString>(sockets.begin(), sockets.end()).size(), sockets.size());
  EXPECT_EQ(QSet<QString>(providers.begin(), providers.end()).size(), providers.size());
  EXPECT_EQ(QSet<bool*>(preferences.begin(), preferences.end()).size(), preferences.size());
  EXPECT_EQ(QSet<qint64>(rows.begin(), rows.end()).size(), rows.size());
  EXPECT_FALSE(SearchEngine::OfMenuRow(4));  // JOYSOUND has no engine and no row
}

TEST_F(SearchSessionTest, EnginesStartByTheirRules) {
  testsupport::ServiceSettingsOverride settings("[maker]\nanime_song_search=\n");
  modPrefs::search_useUtanet = modPrefs::search_useLyricsSearchEngine = modPrefs::search_useSing365com =
      modPrefs::search_useKashiGet = modPrefs::search_useMirel = true;
  server.Route("/", HttpReply::Page("<html></html>").Delay(2000));
  server.Route("/search/", HttpReply::Page("<html></html>").Delay(2000));
  const struct {
    SearchQuery query;
    QStringList running;
  } rows[] = {
      // Uta-Net needs a title; the English engine Latin keywords with a title or an artist; Sing365 is
      // done at once; KashiGet never starts; the anime-song service is not configured.
      {{QStringLiteral("Rain"), QStringLiteral("Band")}, {U("歌ネット"), QStringLiteral("Lyrics Search Engine")}},
      {{QString(), QStringLiteral("Band")}, {QStringLiteral("Lyrics Search Engine")}},
      {{U("雨"), QStringLiteral("Band")}, {U("歌ネット")}},
      {{QString(), QString(), QStringLiteral("some words")}, {}},
  };
  for (const auto& row : rows) {
    QStringList running;
    QObject::connect(&session, &SearchSession::Running, &session,
                     [&running](const QStringList& names) { running = names; });
    EXPECT_GT(session.Start(row.query), 0) << row.running.join(u',').toStdString();
    session.SearchDone();
    EXPECT_EQ(running, row.running);
    session.Cancel();
    QObject::disconnect(&session, &SearchSession::Running, &session, nullptr);
  }
  EXPECT_EQ(DebugLog::Buffer.count(
                QStringLiteral("Checkpoint: Mirelune: the anime-song search service is not configured; not searched")),
            4);
  // Nothing to start: the search is over at once and reports no end.
  QSignalSpy finished(&session, &SearchSession::Finished);
  EXPECT_EQ(session.Start({QString(), U("歌手")}), 0);
  session.SearchDone();
  EXPECT_EQ(finished.size(), 0);
}

TEST_F(SearchSessionTest, PagesUpToTheEnginesAndTheUsersLimitThenEndsOnce) {
  server.Route("/searchkasi.php",
               HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_sjis.html")), "text/html; charset=Shift_JIS"));
  modPrefs::search_useUtamap = true;
  QSignalSpy finished(&session, &SearchSession::Finished);
  // Every page offers more: five pages by default, numbered from 0; ten, the engine's own limit, at most.
  for (const auto& [maxPage, requests] : {std::pair{4, 5}, std::pair{19, 10}}) {
    modPrefs::search_maxPage = maxPage;
    server.ClearRequests();
    graded.clear();
    ASSERT_TRUE(SearchToEnd({U("さくら")}));
    ASSERT_EQ(server.Requests().size(), requests);
    for (int i = 0; i < requests; ++i) EXPECT_TRUE(Targets()[i].endsWith(QStringLiteral("&page=%1").arg(i))) << i;
    EXPECT_EQ(graded.size(), requests * 2);
    EXPECT_EQ(graded[0]->Title, U("桜の雨&風"));
    EXPECT_EQ(graded[0]->Rank, 2);
  }
  QTest::qWait(50);
  EXPECT_EQ(finished.size(), 2);
  EXPECT_TRUE(Socket("SUtamap")->Done);

  // A handler that wants no further page ends the engine there.
  pagesWanted = pages + 1;
  server.ClearRequests();
  ASSERT_TRUE(SearchToEnd({U("さくら")}));
  EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(SearchSessionTest, KashiGetCountsItsPagesFromOneWhenStarted) {
  server.Route("/search/index.php", HttpReply::Page(ReadFixture(QStringLiteral("search/kashiget.html"))));
  modPrefs::search_useKashiGet = true;
  // A search never starts it; started by hand it pages up to its own three.
  EXPECT_EQ(session.Start({QString(), U("歌手")}), 0);
  QVSearchSocket* engine = Socket("SKashiGet");
  engine->PageCount = 1;
  engine->Search();
  ASSERT_TRUE(WaitUntil([engine] { return engine->Done; }));
  EXPECT_EQ(Targets(), QStringList({QStringLiteral("/search/index.php?c=0&r=%E6%AD%8C%E6%89%8B&t=&v=&f=&n=1"),
                                    QStringLiteral("/search/index.php?c=0&r=%E6%AD%8C%E6%89%8B&t=&v=&f=&n=2"),
                                    QStringLiteral("/search/index.php?c=0&r=%E6%AD%8C%E6%89%8B&t=&v=&f=&n=3")}));
  ASSERT_FALSE(graded.isEmpty());
  EXPECT_EQ(graded[0]->Writer, U("詩人"));
}

TEST_F(SearchSessionTest, AFailedRequestEndsTheEngineByItsErrorRule) {
  testsupport::ServiceSettingsOverride settings("[lyrics_web]\nhost=lyrics.test\n");
  modPrefs::x_zelvano_url = server.Url(QStringLiteral("/quavero/03/"));
  QSignalSpy signIn(&session, &SearchSession::ReauthenticationRequested);
  const struct {
    bool* use;
    QByteArray path;
    int status;
    QString told;  // the failure the search tells; empty: the engine dealt with it
    int signIns;
    qint64 failed;  // the site counts as not searched
  } rows[] = {
      {&modPrefs::search_useUtanet, "/search/", 404, QString(), 0, 0},  // Uta-Net's "nothing found"
      {&modPrefs::search_useUtanet, "/search/", 500, U("歌ネット の検索中に HTTP 500 エラーが発生しました。"), 0, 1},
      {&modPrefs::search_useUtamap, "/searchkasi.php", 404, U("うたまっぷ の検索中に HTTP 404 エラーが発生しました。"),
       0, 1},
      {&modPrefs::search_useExtraEngine, "/quavero/03/", 403, QString(), 1, 1},
      {&modPrefs::search_useExtraEngine, "/quavero/03/", 429,
       U("Quavero (Web) の検索中に HTTP 429 エラーが発生しました。"), 0, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path.toStdString() + " " + std::to_string(row.status));
    modPrefs::search_useUtanet = modPrefs::search_useUtamap = modPrefs::search_useExtraEngine = false;
    *row.use = true;
    signIn.clear();
    server.Route(row.path, HttpReply::Status(row.status));
    ASSERT_TRUE(SearchToEnd({QStringLiteral("Rain")}));
    EXPECT_EQ(Told(), row.told.isEmpty() ? QStringList() : QStringList({row.told}));
    EXPECT_EQ(signIn.size(), row.signIns);
    EXPECT_EQ(session.FailedCount(), row.failed);
    EXPECT_EQ(session.UnconnectedCount(), 0);  // each site answered
  }

  // A site nobody answers for: a dialog, and the search knows the site was never reached.
  modPrefs::search_useExtraEngine = false;
  modPrefs::search_useUtamap = true;
  SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, QStringLiteral("http://127.0.0.1:1"));
  ASSERT_TRUE(SearchToEnd({U("さくら")}));
  EXPECT_TRUE(Told().value(0).startsWith(U("うたまっぷ の接続中にソケットエラー（")))
      << Told().join(u' ').toStdString();
  EXPECT_EQ(session.FailedCount(), 1);
  EXPECT_EQ(session.UnconnectedCount(), 1);
  EXPECT_TRUE(session.EverySiteFailed());

  // One that answered a first page and is gone for the next was reached: not searched, yet connected.
  SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, server.Url(QString()));
  server.Route("/searchkasi.php", [](const HttpRequest&) {
    SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, QStringLiteral("http://127.0.0.1:1"));
    return HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_sjis.html")), "text/html; charset=Shift_JIS");
  });
  graded.clear();
  ASSERT_TRUE(SearchToEnd({U("さくら")}));
  EXPECT_EQ(Told().size(), 1);
  EXPECT_EQ(graded.size(), 2);
  EXPECT_EQ(session.FailedCount(), 1);
  EXPECT_EQ(session.UnconnectedCount(), 0);
  // It answered once: the search found out something about the song.
  EXPECT_FALSE(session.EverySiteFailed());
}

TEST_F(SearchSessionTest, ACancelledSearchEndsItsEnginesWithoutDialogOrEnd) {
  modPrefs::search_useUtamap = true;
  server.Route("/searchkasi.php", HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_sjis.html"))).Delay(3000));
  QSignalSpy finished(&session, &SearchSession::Finished);
  ASSERT_EQ(session.Start({U("さくら")}), 1);
  session.SearchDone();
  ASSERT_TRUE(WaitUntil([this] { return !server.Requests().isEmpty(); }));
  EXPECT_FALSE(Socket("SUtamap")->Done);
  session.Cancel();
  EXPECT_TRUE(Socket("SUtamap")->Done);
  QTest::qWait(50);
  EXPECT_EQ(finished.size(), 0);
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  EXPECT_TRUE(graded.isEmpty());
}

TEST_F(SearchSessionTest, TheWinnerIsTheOneClearHitTakenByRank) {
  testsupport::ServiceSettingsOverride settings("[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n");
  modPrefs::search_useMirel = true;
  const auto record = [](const char* title, const char* artist, const char* lyrics, const char* url) -> QByteArray {
    return "<TITLE>" + QByteArray(title) + "</TITLE><ARTIST>" + U("歌：").toUtf8() + artist + "</ARTIST><LYRICS>" +
           lyrics + "</LYRICS><URL>https://a.test/" + url + "</URL><!-- Result -->";
  };
  const struct {
    QByteArray answer;
    QString winner;  // empty: none
  } rows[] = {
      // The better ranked of two hits of one title and artist, though it came second.
      {record("Sakura", "X", "aaa", "C") + record("SAKURA", "x", "hello world", "A"), QStringLiteral("A")},
      {record("Sakura", "X", "aaa", "C"), QStringLiteral("C")},
      {record("Sakura", "X", "aaa", "C") + record("Sakura", "Y", "hello world", "A"), QString()},
      // A hit that is no web page is never graded, listed or taken.
      {record("Sakura", "X", "aaa", "C") + "<TITLE>Sakura</TITLE><URL>file:///etc/passwd</URL><!-- Result -->",
       QStringLiteral("C")},
  };
  for (const auto& row : rows) {
    server.Route("/quavero/2.3/search", HttpReply::Page(row.answer));
    graded.clear();
    ASSERT_TRUE(SearchToEnd({QStringLiteral("Sakura"), QStringLiteral("X"), QStringLiteral("hello world")}));
    const LyricsSearchResultRef winner = SearchSession::Winner(graded);
    EXPECT_EQ(winner ? winner->URL : QString(), row.winner.isEmpty() ? QString() : "https://a.test/" + row.winner)
        << row.answer.toStdString();
  }
  modPrefs::search_autoDetect = false;
  EXPECT_FALSE(SearchSession::Winner(graded));
}

}  // namespace

// The hits of the last search, dropped when the next one starts, are freed: at once after a small
// result page; beside the main thread after a big one, whose room goes back to the system there.
TEST_F(SearchSessionTest, DroppedHitsAreFreedAtOnceOrBesideTheMainThreadAfterABigPage) {
  modPrefs::search_useLyricsSearchEngine = true;
  QByteArray big = "<table cellpadding=2 cellspacing=0 border=0 width=\"100%\">";
  for (int i = 0; i < 6000; ++i)
    big += "<tr><td><a href=\"/display/" + QByteArray::number(i) + ".html\"><b>Many Days of Rain " +
           QByteArray(100, 'a') + "</b></a></td></tr><tr><td>Artist: <a>Band</a></td></tr><tr><td><br></td></tr>";
  big += "</table></td><td width=\"160\">";
  ASSERT_GE(big.size(), 1024 * 1024);
  for (const bool bigPage : {false, true}) {
    server.Route("/", HttpReply::Page(bigPage ? big : big.left(2000) + "</table></td><td width=\"160\">",
                                      "text/html; charset=iso-8859-1"));
    graded.clear();
    ASSERT_TRUE(SearchToEnd({QStringLiteral("Rain"), QStringLiteral("Band")}));
    ASSERT_FALSE(graded.isEmpty());
    const QWeakPointer<LyricsSearchResult> first = graded.first();
    session.ResultsDropped(std::make_shared<QList<LyricsSearchResultRef>>(std::exchange(graded, {})));
    if (!bigPage) {
      EXPECT_TRUE(first.isNull());
    }
    EXPECT_TRUE(WaitUntil([&first] { return first.isNull(); })) << bigPage;
  }
}
