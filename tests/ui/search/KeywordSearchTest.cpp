// The search window's engines and the end of a search, driven through the Search button against
// fixture sites and services on 127.0.0.1.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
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

// Catches what would go to the browser.
class Browser : public QObject {
  Q_OBJECT
 public:
  Browser() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
  ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
  QList<QUrl> opened;
 public Q_SLOTS:
  void open(const QUrl& url) { opened << url; }
};

TEST_F(KeywordSearchTest, UtaMapPagesUpToTheLimit) {
  server.Route("/searchkasi.php",
               HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_sjis.html")), "text/html; charset=Shift_JIS"));
  modPrefs::search_useUtamap = true;
  Keywords(U("さくら"));
  ASSERT_TRUE(SearchToEnd());
  // Every page offers more: the default limit is five pages, numbered from 0.
  ASSERT_EQ(server.Requests().size(), 5);
  EXPECT_TRUE(server.Requests()[0].raw.startsWith(
      "GET /searchkasi.php?searchname=titleread&word=%83T%83N%83%89&act=search&search_by_keyword="
      "%8C%9F%26%23160%3B%26%23160%3B%26%23160%3B%8D%F5&&sortname=1&pattern=1&page=0 HTTP/1.1\r\n"));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Targets()[i].endsWith(QStringLiteral("&page=%1").arg(i))) << i;
  EXPECT_EQ(server.Requests()[0].Header("User-Agent"), QVHTTPSocket::kUserAgent.toUtf8());
  EXPECT_EQ(window->SearchResultsList()->CountAllResults, 10);
  EXPECT_EQ(window->SearchResultsList()->Model()[0]->Title, U("桜の雨&風"));
  EXPECT_EQ(window->SearchResultsList()->Model()[0]->Rank, 2);
  EXPECT_EQ(main->StatusLine(), U("検索: 10 件見つかりました"));
  EXPECT_EQ(window->ResultCount()->Text(), U("10 件"));
  EXPECT_TRUE(window->SearchingProgressWheel()->isHidden());
  EXPECT_EQ(window->SearchBtn()->text(), U("検索"));

  // The largest page preference allows ten pages, the engine's own limit.
  server.ClearRequests();
  modPrefs::search_maxPage = 19;
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(server.Requests().size(), 10);
  EXPECT_EQ(window->SearchResultsList()->CountAllResults, 20);
}

TEST_F(KeywordSearchTest, PagesWithoutHitsEndTheEngine) {
  modPrefs::search_useUtamap = true;
  Keywords(U("無い歌"));
  for (const QByteArray& body : {ReadFixture(QStringLiteral("search/utamap_none.html")), QByteArray()}) {
    // An empty reply is a page without hits too.
    server.Route("/searchkasi.php", HttpReply::Page(body));
    server.ClearRequests();
    ASSERT_TRUE(SearchToEnd()) << body.size();
    EXPECT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(window->SearchResultsList()->CountAllResults, 0);
    EXPECT_EQ(main->StatusLine(), U("検索: 見つかりませんでした"));
    EXPECT_EQ(window->ResultCount()->Text(), U("0 件"));
  }
}

TEST_F(KeywordSearchTest, UtaNetAsksOnceAndItsNotFoundIsSilent) {
  modPrefs::search_useUtanet = true;
  modPrefs::search_maxPage = 19;
  modPrefs::search_autoDetect = false;
  server.Route("/search/", HttpReply::Page(ReadFixture(QStringLiteral("search/utanet.html"))));
  Keywords(U(" 恋 の歌 "), U("歌手Ａ"));
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(Targets(), QStringList({QStringLiteral(
                           "/search/?Keyword=%E6%81%8B%20%E3%81%AE%E6%AD%8C&Aselect=2&Bselect=3&sort=4&pnum=1")}));
  EXPECT_EQ(Titles(), QStringList({U("恋 & 愛"), U("恋の歌"), U("行の名残")}));
  EXPECT_EQ(window->SearchResultsList()->Model()[0]->URL, QStringLiteral("https://www.uta-net.com/song/300001"));

  server.Route("/search/", HttpReply::Status(404));
  ASSERT_TRUE(SearchToEnd());
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  EXPECT_EQ(main->StatusLine(), U("検索: 見つかりませんでした"));

  server.Route("/search/", HttpReply::Status(500));
  dialogs.Expect(U("歌ネット の検索中に HTTP 500 エラーが発生しました。"));
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(dialogs.Pending(), 0);

  // Without a title the engine does not start: no engine is left for the search.
  Keywords(QString(), U("歌手Ａ"));
  dialogs.Expect(U("検索対象となるサイトがありませんでした。"));
  window->PushSearchButton();
  EXPECT_EQ(dialogs.Pending(), 0);
  EXPECT_FALSE(window->IsSearching());
  EXPECT_TRUE(window->searchCanceled);
}

TEST_F(KeywordSearchTest, EnglishEngineFollowsMoreSongsAndKeepsHitsOfEarlierPages) {
  modPrefs::search_useLyricsSearchEngine = true;
  modPrefs::search_autoDetect = false;
  const QByteArray page = ReadFixture(QStringLiteral("search/lyricssearchengine_latin1.html"));
  QByteArray last = page;
  last.replace("More Songs", "Less");
  server.Route("/", [&](const HttpRequest& request) {
    return HttpReply::Page(request.target.endsWith("&20") ? last : page, "text/html; charset=iso-8859-1");
  });
  Keywords(U("Ｓtop"), QStringLiteral("Band B"));  // a full-width letter counts as Latin
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(window->queryTitle, QStringLiteral("Stop"));
  EXPECT_EQ(Targets(), QStringList({QStringLiteral("/?word=Stop+Band+B&0"), QStringLiteral("/?word=Stop+Band+B&10"),
                                    QStringLiteral("/?word=Stop+Band+B&20")}));
  EXPECT_EQ(window->SearchResultsList()->CountAllResults, 6);
  EXPECT_EQ(window->SearchResultsList()->Model()[0]->Title, QStringLiteral("Don't Stop & Go"));

  // Every page offers more: the engine stops at its own five pages, or sooner at the user's limit.
  server.Route("/", HttpReply::Page(page, "text/html; charset=iso-8859-1"));
  for (const auto& [maxPage, offsets] :
       {std::pair{19, QStringList{"0", "10", "20", "30", "40"}}, std::pair{1, QStringList{"0", "10"}}}) {
    modPrefs::search_maxPage = maxPage;
    server.ClearRequests();
    ASSERT_TRUE(SearchToEnd());
    QStringList sent;
    for (const QString& target : Targets()) sent << target.section(u'&', -1);
    EXPECT_EQ(sent, offsets) << maxPage;
  }
  modPrefs::search_maxPage = 4;

  // A failure on the second page ends the engine with a dialog; the first page's hits stay.
  server.Route("/", [&](const HttpRequest& request) {
    return request.target.endsWith("&0") ? HttpReply::Page(page) : HttpReply::Status(503);
  });
  dialogs.Expect(U("Lyrics Search Engine の検索中に HTTP 503 エラーが発生しました。"));
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(window->SearchResultsList()->CountAllResults, 2);
  EXPECT_EQ(main->StatusLine(), U("検索: 2 件見つかりました"));

  // A page in another layout is logged once and adds nothing.
  server.Route("/", HttpReply::Page("<html>new layout</html>"));
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(Logged(QStringLiteral("Error: LyricsSearchEngine: Failed to parse (format changed)")), 1);
}

TEST_F(KeywordSearchTest, MireluneSendsItsHeaderOncePerRequest) {
  testsupport::ServiceSettingsOverride settings("[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n");
  modPrefs::search_useMirel = true;
  modPrefs::search_newSongsFirst = true;
  modPrefs::search_autoDetect = false;
  server.Route("/quavero/2.3/search",
               HttpReply::Page(U("<TITLE>歌</TITLE><URL>https://anime.test/1.html</URL><!-- Result -->"
                                 "<TITLE>no address</TITLE><!-- Result -->end")
                                   .toUtf8()));
  Keywords(U("君 の"));
  ASSERT_TRUE(SearchToEnd());
  ASSERT_TRUE(SearchToEnd());
  ASSERT_EQ(server.Requests().size(), 2);
  for (const HttpRequest& request : server.Requests()) {
    EXPECT_EQ(request.target, "/quavero/2.3/search?title=%E5%90%9B%20%E3%81%AE&artist=&lyrics=&tv=&new=1");
    EXPECT_EQ(request.Headers("X-Quavero-Info"),
              QList<QByteArray>({"Quavero/" + modVersion::SVersion().toUtf8() + "/Linux"}));
  }
  // A hit without a web address is not listed.
  EXPECT_EQ(Titles(), QStringList({U("歌")}));

  server.Route("/quavero/2.3/search", HttpReply::Status(404));
  dialogs.Expect(QStringLiteral("Mirelune の検索中に HTTP 404 エラーが発生しました。"));
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(dialogs.Pending(), 0);
}

TEST_F(KeywordSearchTest, WebSearchKeepsKnownSitesAndAsksForSignIn) {
  testsupport::ServiceSettingsOverride settings("[lyrics_web]\nhost=lyrics.test\n");
  modPrefs::x_zelvano_url = server.Url(QStringLiteral("/quavero/03/"));
  modPrefs::search_useExtraEngine = true;
  modPrefs::search_autoDetect = false;
  // Only the request is this test's concern: the sign-in window it opens is tested in ui/signin, the
  // one test program that loads the web engine.
  QObject::disconnect(window, &winSearch::ReauthenticationRequested, nullptr, nullptr);
  QSignalSpy signIn(window, &winSearch::ReauthenticationRequested);
  server.Route("/quavero/03/", HttpReply::Page(R"(cb({"results":[
                 {"titleNoFormatting":"A","unescapedUrl":"https://www.uta-net.com/song/1/","content":"a"},
                 {"titleNoFormatting":"B","unescapedUrl":"https://elsewhere.test/b","content":"b"},
                 {"titleNoFormatting":"C","unescapedUrl":"https://genius.com/Band-c-lyrics","content":"c"}]});)",
                                               "application/javascript; charset=utf-8"));
  Keywords(U("愛"), QStringLiteral("B&C"));
  ASSERT_TRUE(SearchToEnd());
  ASSERT_TRUE(SearchToEnd());
  ASSERT_EQ(server.Requests().size(), 2);
  for (const HttpRequest& request : server.Requests()) {
    EXPECT_EQ(request.target, "/quavero/03/?title=%E6%84%9B&artist=B%26C&lyrics=&tv=&label=Quavero&exclude=");
    EXPECT_EQ(request.Headers("Referer"), QList<QByteArray>({"http://lyrics.test/"}));
  }
  ASSERT_EQ(window->SearchResultsList()->CountAllResults, 2);
  for (const LyricsSearchResultRef& hit : window->SearchResultsList()->Model())
    EXPECT_EQ(hit->Source, QStringLiteral("Quavero (Web)"));
  EXPECT_EQ(window->SearchResultsList()->Model()[1]->URL, QStringLiteral("https://genius.com/Band-c-lyrics"));

  struct Row {
    HttpReply reply;
    int signIns;
    QString dialog;
  } rows[] = {
      {HttpReply::Page(R"({"error":{"code":429}})"), 1, QString()},
      {HttpReply::Status(403), 1, QString()},
      {HttpReply::Status(400), 1, QString()},
      {HttpReply::Status(429), 0, U("Quavero (Web) の検索中に HTTP 429 エラーが発生しました。")},
      {HttpReply::Page(R"({"results":[42]})"), 0, QString()},  // a hit that is no object ends the engine
  };
  for (const Row& row : rows) {
    signIn.clear();
    server.Route("/quavero/03/", row.reply);
    if (!row.dialog.isEmpty()) dialogs.Expect(row.dialog);
    ASSERT_TRUE(SearchToEnd()) << row.reply.status;
    EXPECT_EQ(signIn.size(), row.signIns) << row.reply.status;
    EXPECT_EQ(dialogs.Pending(), 0);
  }
  EXPECT_EQ(Logged(QStringLiteral("Error: ExtraEngine: Failed to parse JSON: error: a hit is not an object")), 1);
}

TEST_F(KeywordSearchTest, WebSearchHitsAreListedWithCleanedTitlesAndArtists) {
  testsupport::ServiceSettingsOverride settings("[lyrics_web]\nhost=lyrics.test\n");
  modPrefs::x_zelvano_url = server.Url(QStringLiteral("/quavero/03/"));
  modPrefs::search_useExtraEngine = true;
  modPrefs::search_autoDetect = false;
  // One hit per kind of rule: blanks only (Latin artist of two words, artist first), the address, a site
  // table entry with title case after the twice-decoded entity, a rewritten address; then a foreign site.
  server.Route("/quavero/03/", HttpReply::Page(U(u8R"({"results":[
    {"titleNoFormatting":"曲A 歌手B 歌詞情報 - うたまっぷ","unescapedUrl":"https://www.utamap.com/showkasi.php?surl=k-1",
     "content":"<b>夜</b>の歌"},
    {"titleNoFormatting":"夜の歌 The Night Band - 歌詞タイム","unescapedUrl":"https://www.kasi-time.com/item-123.html",
     "content":"s"},
    {"titleNoFormatting":"歌手D 曲C 歌詞 - 歌ネット","unescapedUrl":"https://www.uta-net.com/song/98765/","content":"s"},
    {"titleNoFormatting":"ページ","unescapedUrl":"https://utaten.com/lyric/ab+cd/ef%20gh/","content":"s"},
    {"titleNoFormatting":"Band b – rock &amp;amp; roll Lyrics | Genius Lyrics",
     "unescapedUrl":"https://genius.com/Band-b-rock-and-roll-lyrics","content":"s"},
    {"titleNoFormatting":"曲F/歌手G - 歌詞GET","unescapedUrl":"http://www.kget.jp/lyric/123/index.html","content":"s"},
    {"titleNoFormatting":"曲H 歌手I","unescapedUrl":"https://elsewhere.test/h","content":"s"}]})")
                                                   .toUtf8(),
                                               "application/json; charset=utf-8"));
  Keywords(U("夜"));
  QTest::mouseClick(window->SearchBtn(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([this] { return !window->IsSearching(); }));

  ASSERT_EQ(server.Requests().size(), 1);
  QStringList rows;
  const ResultBox* list = window->SearchResultsList();
  for (qint64 row = 0; row < list->RowCount(); ++row)
    rows << list->Cell(row, ResultBox::kTitle) + u'|' + list->Cell(row, ResultBox::kArtist) + u'|' +
                list->Cell(row, ResultBox::kSource);
  const QString web = QStringLiteral("|Quavero (Web)");
  // The list shows them best first; which hit ranks where is the ranking's business.
  EXPECT_THAT(rows, ::testing::UnorderedElementsAre(U("曲A|歌手B") + web, U("夜の歌|The Night Band") + web,
                                                    U("曲C|歌手D") + web, QStringLiteral("ef gh|ab cd") + web,
                                                    QStringLiteral("Rock & Roll|Band B") + web, U("曲F|歌手G") + web));
  const auto hit = [&](const QString& title) {
    for (const LyricsSearchResultRef& r : list->Model())
      if (r->Title == title) return r;
    return LyricsSearchResultRef();
  };
  ASSERT_TRUE(hit(U("曲F")) && hit(U("曲A")));
  EXPECT_EQ(hit(U("曲F"))->URL, QStringLiteral("http://www.kget.jp/lyric/123/"));
  EXPECT_EQ(hit(U("曲A"))->LyricsSummary, U("夜の歌"));
  EXPECT_EQ(main->StatusLine(), U("検索: 6 件見つかりました"));
}

TEST_F(KeywordSearchTest, CommandChecksKeywordsSitesAndServices) {
  // No keyword: an error, and the title field gets the focus.
  window->show();
  dialogs.Expect(U("検索キーワードが入力されていません。"));
  window->PushSearchButton();
  EXPECT_EQ(dialogs.Pending(), 0);
  EXPECT_TRUE(WaitUntil([this] { return window->FieldTitle()->hasFocus(); }, 2000));
  // No site chosen.
  Keywords(QStringLiteral("Rain"));
  dialogs.Expect(U("検索サイトが 1 つも選択されていません。"));
  window->PushSearchButton();
  EXPECT_EQ(dialogs.Pending(), 0);

  // Chosen sites that cannot search these keywords, or whose service is not configured.
  const auto noEngine = [this] {
    dialogs.Expect(U("検索対象となるサイトがありませんでした。"));
    window->PushSearchButton();
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_FALSE(window->IsSearching());
    EXPECT_EQ(main->StatusLine(), QString());
  };
  modPrefs::search_useKashiGet = true;
  noEngine();
  modPrefs::search_useKashiGet = false;
  modPrefs::search_useLyricsSearchEngine = true;
  modPrefs::search_useSing365com = true;
  Keywords(U("さくら"));
  noEngine();
  modPrefs::search_useLyricsSearchEngine = modPrefs::search_useSing365com = false;
  modPrefs::search_useMirel = modPrefs::search_useExtraEngine = true;
  noEngine();
  EXPECT_EQ(
      Logged(QStringLiteral("Checkpoint: Mirelune: the anime-song search service is not configured; not searched")), 1);
  EXPECT_EQ(Logged(QStringLiteral("Checkpoint: ExtraEngine: the web-search service is not configured; not searched")),
            1);
  EXPECT_TRUE(server.Requests().isEmpty());

  // The button's tool tip names the sites switched on.
  modPrefs::search_useUtamap = modPrefs::search_useJoysound = true;
  window->SearchSiteUpdated();
  EXPECT_EQ(window->SearchBtn()->toolTip(), U("うたまっぷ / Mirelune / Quavero (Web) / JOYSOUND"));
  modPrefs::search_useUtamap = modPrefs::search_useJoysound = modPrefs::search_useMirel =
      modPrefs::search_useExtraEngine = false;
  window->SearchSiteUpdated();
  EXPECT_EQ(window->SearchBtn()->toolTip(), QString());
}

TEST_F(KeywordSearchTest, SearchEndsOnceWhenTheLastStartedEngineIsDone) {
  modPrefs::other_accessibility = true;
  int sounds = 0;
  const auto previous = winSearch::SearchCompleteSound;
  winSearch::SearchCompleteSound = [&sounds] { return ++sounds, true; };
  modPrefs::search_useSing365com = true;
  Keywords(QStringLiteral("Rain"));

  // The Sing365 engine alone is done at once: the search ends at once, once.
  window->PushSearchButton();
  EXPECT_FALSE(window->IsSearching());
  EXPECT_EQ(main->StatusLine(), U("検索: 見つかりませんでした"));
  EXPECT_EQ(sounds, 1);

  // With an engine behind it that is still waiting, the search runs on until that one is done.
  modPrefs::search_useUtamap = true;
  server.Route("/searchkasi.php", HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_none.html"))).Delay(300));
  window->PushSearchButton();
  EXPECT_TRUE(window->IsSearching());
  EXPECT_EQ(main->StatusLine(), U("検索中..."));
  EXPECT_EQ(window->SearchingProgressWheel()->toolTip(), U("検索中: うたまっぷ"));
  ASSERT_TRUE(WaitUntil([this] { return !window->IsSearching(); }));
  QTest::qWait(50);
  EXPECT_EQ(sounds, 2);
  EXPECT_EQ(window->SearchingProgressWheel()->toolTip(), QString());
  winSearch::SearchCompleteSound = previous;
}

TEST_F(KeywordSearchTest, PressingTheButtonWhileSearchingCancels) {
  modPrefs::search_useUtamap = true;
  server.Route("/searchkasi.php", HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_sjis.html"))).Delay(3000));
  Keywords(U("さくら"));
  QTest::mouseClick(window->SearchBtn(), Qt::LeftButton);
  ASSERT_TRUE(window->IsSearching());
  ASSERT_TRUE(WaitUntil([this] { return !server.Requests().isEmpty(); }));
  QTest::mouseClick(window->SearchBtn(), Qt::LeftButton);
  EXPECT_FALSE(window->IsSearching());
  EXPECT_TRUE(window->SUtamap()->Done);
  EXPECT_EQ(main->StatusLine(), QString());
  EXPECT_EQ(window->ResultCount()->Text(), U("0 件 (検索を中断しました)"));
  EXPECT_TRUE(dialogs.Shown().isEmpty());

  // From the keyboard: Return in a keyword field searches, Escape cancels; Return while searching
  // does nothing.
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->FieldTitle()->setFocus();
  server.ClearRequests();
  QTest::keyClick(window->FieldTitle(), Qt::Key_Return);
  ASSERT_TRUE(window->IsSearching());
  ASSERT_TRUE(WaitUntil([this] { return !server.Requests().isEmpty(); }));
  QTest::keyClick(window->FieldTitle(), Qt::Key_Return);
  EXPECT_TRUE(window->IsSearching());
  QTest::keyClick(window->FieldTitle(), Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([this] { return !window->IsSearching(); }));  // a shortcut's press is animated
  EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(KeywordSearchTest, OnlyAUsersAltClickOpensTheWebSearch) {
  Browser browser;
  server.Route("/searchkasi.php", HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_none.html"))));
  platform::SetModifierSource([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
  Keywords(QString(), U("歌手 B"));
  // No site is switched on: the web search opens all the same.
  QTest::mouseClick(window->SearchBtn(), Qt::LeftButton);
  EXPECT_EQ(
      browser.opened,
      QList<QUrl>({QUrl(QStringLiteral("https://www.google.com/search?ie=UTF-8&q=Lyrics%20%E6%AD%8C%E6%89%8B%20B"))}));
  EXPECT_FALSE(window->IsSearching());
  EXPECT_TRUE(server.Requests().isEmpty());

  // A program pushing the button searches, whatever keys are down.
  modPrefs::search_useUtamap = true;
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(browser.opened.size(), 1);
  EXPECT_EQ(server.Requests().size(), 1);
}

// Where the window manager takes Alt+click for itself, Alt+Return in a keyword field opens the web
// search all the same; Return alone searches the sites.
TEST_F(KeywordSearchTest, AltReturnInAKeywordFieldOpensTheWebSearch) {
  Browser browser;
  modPrefs::search_useUtamap = true;
  server.Route("/searchkasi.php", HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_none.html"))));
  Keywords(QStringLiteral("Stop"));
  Qt::KeyboardModifiers held = Qt::AltModifier;
  platform::SetModifierSource([&held] { return held; });
  QTest::keyClick(window->FieldTitle(), Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(browser.opened,
            QList<QUrl>({QUrl(QStringLiteral("https://www.google.com/search?ie=UTF-8&q=Lyrics%20Stop"))}));
  EXPECT_TRUE(server.Requests().isEmpty());

  held = Qt::NoModifier;
  QTest::keyClick(window->FieldTitle(), Qt::Key_Return);
  EXPECT_TRUE(WaitUntil([this] { return !window->IsSearching(); }));
  EXPECT_EQ(server.Requests().size(), 1);
  EXPECT_EQ(browser.opened.size(), 1);
}

TEST_F(KeywordSearchTest, TheRankHeadingStaysAscendingAndTheClearHitIsTakenByRank) {
  testsupport::ServiceSettingsOverride settings("[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n");
  modPrefs::search_useMirel = true;
  modPrefs::search_autoDetect = false;
  // Two hits of one title and artist: the C one arrives first and sorts first by its lyrics.
  const auto record = [](const char* lyrics, const char* url) -> QByteArray {
    return "<TITLE>Sakura</TITLE><ARTIST>" + U("歌：").toUtf8() + "X</ARTIST><LYRICS>" + QByteArray(lyrics) +
           "</LYRICS><ANIME>Other</ANIME><URL>" + QByteArray(url) + "</URL><!-- Result -->";
  };
  server.Route("/quavero/2.3/search",
               HttpReply::Page(record("aaa", "https://a.test/C") + record("hello world", "https://a.test/A")));
  Keywords(QStringLiteral("Sakura"), QStringLiteral("X"), QStringLiteral("hello world"), QStringLiteral("Anime"));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ASSERT_TRUE(SearchToEnd());
  ResultBox* list = window->SearchResultsList();
  const auto ranks = [list] {
    QStringList cells;
    for (qint64 row = 0; row < list->RowCount(); ++row) cells << list->Cell(row, ResultBox::kRank);
    return cells;
  };
  ASSERT_EQ(ranks(), QStringList({QStringLiteral("A"), QStringLiteral("C")}));

  // The rank heading, pressed once and again, keeps the best hits first.
  QHeaderView* heading = list->header();
  const auto press = [heading](int column) {
    const int x = heading->sectionViewportPosition(column) + heading->sectionSize(column) / 2;
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, QPoint(x, heading->height() / 2));
  };
  for (int i = 0; i < 2; ++i) {
    press(ResultBox::kRank);
    EXPECT_EQ(heading->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(ranks(), QStringList({QStringLiteral("A"), QStringLiteral("C")}));
  }

  // Sorted by the lyrics column the C hit shows first; automatic detection still takes the A page.
  press(ResultBox::kSummary);
  ASSERT_EQ(ranks(), QStringList({QStringLiteral("C"), QStringLiteral("A")}));
  modPrefs::search_autoDetect = true;
  const qsizetype before = main->PendingDownloads().size();
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(ranks(), QStringList({QStringLiteral("C"), QStringLiteral("A")}));
  EXPECT_EQ(main->PendingDownloads().mid(before), QStringList({QStringLiteral("https://a.test/A")}));
}

// A chosen service that has no address (the web search is chosen from the start, and no host is
// configured) is named in the summary of the first search that leaves it out, on the status line and
// under the list, and not again; chosen alone, the box of a search without sites names it.
TEST_F(KeywordSearchTest, AChosenServiceWithoutAnAddressIsNamedOnce) {
  modPrefs::search_useUtamap = modPrefs::search_useExtraEngine = true;
  server.Route("/searchkasi.php",
               HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_sjis.html")), "text/html; charset=Shift_JIS"));
  modPrefs::search_maxPage = 0;
  Keywords(U("さくら"));
  const QString note = U("（Quavero (Web) は未設定のため検索していません）");
  ASSERT_TRUE(SearchToEnd());
  const QString found = main->StatusLine();
  EXPECT_TRUE(found.startsWith(U("検索: ")) && found.endsWith(U(" 件見つかりました") + note)) << found.toStdString();
  EXPECT_TRUE(window->ResultCount()->Text().endsWith(U(" 件") + note)) << window->ResultCount()->Text().toStdString();
  ASSERT_TRUE(SearchToEnd());
  EXPECT_FALSE(main->StatusLine().contains(U("未設定"))) << main->StatusLine().toStdString();
  EXPECT_FALSE(window->ResultCount()->Text().contains(U("未設定")));

  modPrefs::search_useUtamap = false;
  dialogs.Expect(U("検索対象となるサイトがありませんでした。"));
  window->PushSearchButton();
  ASSERT_EQ(dialogs.Pending(), 0);
  EXPECT_TRUE(dialogs.Shown().last().message.contains(U("Quavero (Web) は未設定のため検索できません。")));
}

}  // namespace
}  // namespace keywordsearchtest

#include "KeywordSearchTest.moc"
