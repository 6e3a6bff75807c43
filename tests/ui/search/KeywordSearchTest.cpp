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

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::ReadFixture;
using testsupport::WaitUntil;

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

const QLatin1StringView kSiteHosts[] = {SiteHosts::kUtaMapHost, SiteHosts::kUtaNetHost,
                                        SiteHosts::kLyricsSearchEngineSearchHost, SiteHosts::kKashiGetLyricHost};

class KeywordSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog();
    modPrefs::search_useExtraEngine = false;  // each test switches on the engines it drives
    App::DebugEventBuffer.clear();
    platform::UseScreens(&screens);
    for (const QLatin1StringView host : kSiteHosts) SiteHosts::SetTestOrigin(host, server.Url(QString()));
    main = winMain::instance();
    main->QueueProcessor()->stop();
    window = winSearch::instance();
  }
  void TearDown() override {
    delete winSearch::existing();
    delete winMain::existing();
    for (const QLatin1StringView host : kSiteHosts) SiteHosts::SetTestOrigin(host, QString());
    platform::SetModifierSource(nullptr);
    platform::UseScreens(nullptr);
    modPrefs::ResetToStaticDefaults();
  }

  void Keywords(const QString& title, const QString& artist = QString(), const QString& lyrics = QString(),
                const QString& tv = QString()) {
    window->FieldTitle()->SetText(title);
    window->FieldArtist()->SetText(artist);
    window->FieldLyrics()->SetText(lyrics);
    window->FieldTV()->SetText(tv);
  }
  // Runs a search as a program does and waits for the window to be idle again.
  bool SearchToEnd() {
    window->PushSearchButton();
    const bool ended = WaitUntil([this] { return !window->IsSearching(); });
    // Its failures are told once it has ended.
    QCoreApplication::processEvents();
    return ended;
  }
  QStringList Targets() const {
    QStringList targets;
    for (const HttpRequest& request : server.Requests()) targets << QString::fromLatin1(request.target);
    return targets;
  }
  QStringList Titles() const {
    QStringList titles;
    for (const LyricsSearchResultRef& hit : window->SearchResultsList()->Model()) titles << hit->Title;
    return titles;
  }
  qint64 Logged(const QString& line) const { return App::DebugEventBuffer.count(line); }

  testsupport::DialogScript dialogs;
  testsupport::HttpFixtureServer server;
  testsupport::OneScreen screens;
  winMain* main = nullptr;
  winSearch* window = nullptr;
};

}  // namespace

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

TEST_F(KeywordSearchTest, ASocketErrorShowsItsDialogAndEndsTheSearch) {
  modPrefs::search_useUtamap = true;
  SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, QStringLiteral("http://127.0.0.1:1"));  // nobody listens
  Keywords(U("さくら"));
  dialogs.Expect(U("うたまっぷ の接続中にソケットエラー（"));
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(dialogs.Pending(), 0);
  // The status line says why nothing was found.
  EXPECT_EQ(main->StatusLine(), U("検索: 失敗しました（1 サイトに接続できませんでした）"));
  // A site that answers with nothing is "not found" again.
  SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, server.Url(QString()));
  server.Route("/searchkasi.php", HttpReply::Page("<html></html>"));
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(main->StatusLine(), U("検索: 見つかりませんでした"));
}

// The closing count and the main window's status line say how many sites could not be searched, in
// words that fit each failure: "could not connect" only where no site was reached (not for an HTTP
// error, nor for a failure after a first page); a site that answered with nothing (Uta-Net's 404 is its
// "nothing found") is no failure, and where the rest found nothing the line says that too. The first case's window is
// kept as a picture.
TEST_F(KeywordSearchTest, TheClosingCountNamesTheSitesThatCouldNotBeSearched) {
  modPrefs::search_useUtamap = modPrefs::search_useUtanet = true;
  const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::ClosedPort());
  const QString here = server.Url(QString());
  const HttpReply none = HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_none.html")));
  const HttpReply hits =
      HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_sjis.html")), "text/html; charset=Shift_JIS");
  const HttpReply failed = HttpReply::Status(503);
  const QString http503 = U(" の検索中に HTTP 503 エラーが発生しました。");
  const QString socketError = U(" の接続中にソケットエラー（");
  struct Case {
    const char* name;
    std::function<void()> set;
    QStringList boxes;
    QString count, status;
  };
  // UtaMap's first page of hits, then its site gone: the next page finds nothing listening.
  const auto goneAfterTheFirstPage = [&] {
    server.Route("/searchkasi.php", [&](const HttpRequest&) {
      SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, nowhere);
      return hits;
    });
    server.Route("/search/", none);
  };
  const Case cases[] = {
      {"one of two fails with an HTTP error",
       [&] {
         server.Route("/searchkasi.php", none);
         server.Route("/search/", failed);
       },
       {http503},
       U("0 件（1 サイトを検索できませんでした）"),
       U("検索: 1 サイトを検索できませんでした。ほかのサイトでは見つかりませんでした")},
      {"one of two not reached, the other finding nothing",
       [&] {
         SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, nowhere);
         server.Route("/search/", HttpReply::Status(404));
       },
       {socketError},
       U("0 件（1 サイトに接続できませんでした）"),
       U("検索: 1 サイトに接続できませんでした。ほかのサイトでは見つかりませんでした")},
      {"hits beside a failure",
       [&] {
         server.Route("/searchkasi.php", hits);
         server.Route("/search/", failed);
       },
       {http503},
       U("10 件（1 サイトを検索できませんでした）"),
       U("検索: 10 件見つかりました")},
      // One box for one cause, naming both sites.
      {"both fail alike",
       [&] {
         server.Route("/searchkasi.php", failed);
         server.Route("/search/", failed);
       },
       {U("うたまっぷ / 歌ネット") + http503},
       U("0 件（2 サイトを検索できませんでした）"),
       U("検索: 失敗しました（2 サイトを検索できませんでした）")},
      {"neither site reached",
       [&] {
         SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, nowhere);
         SiteHosts::SetTestOrigin(SiteHosts::kUtaNetHost, nowhere);
       },
       {U("うたまっぷ / 歌ネット") + socketError},
       U("0 件（2 サイトに接続できませんでした）"),
       U("検索: 失敗しました（2 サイトに接続できませんでした）")},
      {"one not reached, one failing with an HTTP error",
       [&] {
         SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, nowhere);
         server.Route("/search/", HttpReply::Status(503).Delay(300));  // its box comes second
       },
       {socketError, http503},
       U("0 件（2 サイトを検索できませんでした）"),
       U("検索: 失敗しました（2 サイトを検索できませんでした）")},
      {"a site gone after its first page",
       goneAfterTheFirstPage,
       {socketError},
       U("2 件（1 サイトを検索できませんでした）"),
       U("検索: 2 件見つかりました")},
      {"nothing found on either",
       [&] {
         server.Route("/searchkasi.php", none);
         server.Route("/search/", HttpReply::Status(404));
       },
       {},
       U("0 件"),
       U("検索: 見つかりませんでした")},
  };
  Keywords(U("さくら"));
  window->show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, here);
    SiteHosts::SetTestOrigin(SiteHosts::kUtaNetHost, here);
    c.set();
    // Told once the search has ended, one box for each cause, in the order the causes came.
    for (const QString& box : c.boxes) dialogs.Expect(box);
    ASSERT_TRUE(SearchToEnd());
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_EQ(window->ResultCount()->Text(), c.count);
    EXPECT_EQ(main->StatusLine(), c.status);
    if (&c == &cases[0]) {
      const QString root = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/test-output"));
      QDir().mkpath(root + QStringLiteral("/search"));
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
      EXPECT_TRUE(window->grab().save(root + QStringLiteral("/search/failed-site-count.png")));
    }
  }
  SiteHosts::SetTestOrigin(SiteHosts::kUtaMapHost, here);
  SiteHosts::SetTestOrigin(SiteHosts::kUtaNetHost, here);
  // A filter shows its count of the hits shown beside it.
  server.Route("/searchkasi.php", hits);
  server.Route("/search/", failed);
  dialogs.Expect(http503);
  ASSERT_TRUE(SearchToEnd());
  window->FilterSelect()->setCurrentIndex(1);
  EXPECT_TRUE(window->ResultCount()->Text().endsWith(U(" / 10 件（1 サイトを検索できませんでした）")))
      << window->ResultCount()->Text().toStdString();
}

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

// However the proxy fails (nothing listens, it closes, it answers no HTTP, it is an SSH server, it
// says nothing, it wants a password), the http and the https engine alike name the proxy and its
// settings as a download does, and neither blames the site it never reached.
TEST_F(KeywordSearchTest, AFailingProxyIsNamedAndTheSiteIsNotBlamed) {
  using testsupport::MisbehavingProxy;
  MisbehavingProxy closesAtOnce(MisbehavingProxy::Way::CloseAtOnce);
  MisbehavingProxy closesAfterRequest(MisbehavingProxy::Way::CloseAfterRequest);
  MisbehavingProxy notHttp(MisbehavingProxy::Way::NotHttp);
  MisbehavingProxy silent(MisbehavingProxy::Way::Silent);
  MisbehavingProxy ssh(MisbehavingProxy::Way::Ssh);
  testsupport::HttpFixtureServer wantsPassword;
  wantsPassword.RequireProxyAuth("alice", "secretpw");
  const QString closed = U("に接続できませんでした。");
  const QString cut = U("応答を返す前に接続を切りました。");
  const struct {
    const char* name;
    quint16 port;
    qint64 httpCode, httpsCode;  // 0: an HTTP 407 answer
    QString httpSays, httpsSays;
  } cases[] = {
      {"nothing listens", testsupport::ClosedPort(), SocketError::kProxyUnreachable, SocketError::kProxyUnreachable,
       closed, closed},
      {"closes at once", closesAtOnce.Port(), SocketError::kProxyClosed, SocketError::kProxyClosed, cut, cut},
      {"closes after the request", closesAfterRequest.Port(), SocketError::kProxyClosed, SocketError::kProxyClosed, cut,
       cut},
      {"answers no HTTP", notHttp.Port(), SocketError::kProxyNotHTTP, SocketError::kProxyNotHTTP,
       U("からプロキシとしての応答がありませんでした。"), U("からプロキシとしての応答がありませんでした。")},
      {"is an SSH server", ssh.Port(), SocketError::kProxyNotHTTP, SocketError::kProxyNotHTTP,
       U("からプロキシとしての応答がありませんでした。"), U("からプロキシとしての応答がありませんでした。")},
      {"says nothing", silent.Port(), SocketError::kProxyNoAnswer, SocketError::kProxyNoAnswer,
       U("から制限時間内に応答がありませんでした。"), U("から制限時間内に応答がありませんでした。")},
      {"wants a password", wantsPassword.Port(), 0, 0, U("がユーザ名とパスワードを求めています（407）。"),
       U("がユーザ名とパスワードを求めています（407）。")},
  };
  const struct {
    const char* name;
    bool* use;
    bool https;
  } engines[] = {{"うたまっぷ", &modPrefs::search_useUtamap, false}, {"歌ネット", &modPrefs::search_useUtanet, true}};
  // The https site is never reached: the proxy stands in the way.
  SiteHosts::SetTestOrigin(SiteHosts::kUtaNetHost, QStringLiteral("https://utanet.invalid"));
  modPrefs::connection_proxyEnabled = true;
  modPrefs::x_runtimeProxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  HTTPSecureSocket::CapTimeLimits(1);
  Keywords(U("さくら"));
  for (const auto& engine : engines) {
    modPrefs::search_useUtamap = modPrefs::search_useUtanet = false;
    *engine.use = true;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(engine.name) + ", the proxy " + c.name);
      modPrefs::connection_proxyPort = c.port;
      const qint64 code = engine.https ? c.httpsCode : c.httpCode;
      const QString headline = code == 0
                                   ? QString(U(" の検索中に HTTP 407 エラーが発生しました。"))
                                   : U(" の接続中にソケットエラー（") + QString::number(code) + U("）が発生しました。");
      dialogs.Expect(U(engine.name) + headline);
      ASSERT_TRUE(SearchToEnd());
      ASSERT_EQ(dialogs.Pending(), 0);
      const QString shown = dialogs.Shown().last().message;
      EXPECT_TRUE(shown.contains(ProxyFailureText::ProxyName(QStringLiteral("127.0.0.1"), c.port)))
          << shown.toStdString();
      EXPECT_TRUE(shown.contains(engine.https ? c.httpsSays : c.httpSays)) << shown.toStdString();
      EXPECT_TRUE(shown.contains(U("環境設定の「接続」"))) << shown.toStdString();
      EXPECT_FALSE(shown.contains(U("歌詞サイトがサービスを中止"))) << shown.toStdString();
      EXPECT_FALSE(shown.contains(U("この歌詞サイトを使用しないでください"))) << shown.toStdString();
      EXPECT_FALSE(shown.contains(U("再起動"))) << shown.toStdString();
      EXPECT_EQ(main->StatusLine(), code == 0 ? U("検索: 失敗しました（1 サイトを検索できませんでした）")
                                              : U("検索: 失敗しました（1 サイトに接続できませんでした）"));
    }
  }
  HTTPSecureSocket::CapTimeLimits(0);
}

// A site that could not be reached (nothing listens, or offline its name cannot be looked up) is
// explained as a download explains it; it is not called unusable, nor the computer to be restarted.
TEST_F(KeywordSearchTest, ASiteNeverReachedIsNotCalledUnusable) {
  modPrefs::search_useUtanet = true;
  SiteHosts::SetTestOrigin(SiteHosts::kUtaNetHost,
                           QStringLiteral("http://127.0.0.1:") + QString::number(testsupport::ClosedPort()));
  Keywords(U("さくら"));
  dialogs.Expect(U("歌ネット の接続中にソケットエラー（22）が発生しました。"));
  ASSERT_TRUE(SearchToEnd());
  ASSERT_EQ(dialogs.Pending(), 0);
  EXPECT_TRUE(
      dialogs.Shown().last().message.endsWith(SiteFailureText::Unreachable(SiteFailureText::SiteName(U("127.0.0.1")))));
  EXPECT_EQ(main->StatusLine(), U("検索: 失敗しました（1 サイトに接続できませんでした）"));
  // Offline Qt reports an unknown host, or a network it cannot name (no route at all).
  EXPECT_EQ(HTTPSecureSocket::SocketErrorCode(QNetworkReply::HostNotFoundError), SocketError::kNameResolution);
  EXPECT_EQ(HTTPSecureSocket::SocketErrorCode(QNetworkReply::UnknownNetworkError), SocketError::kCouldNotConnect);
  QVSearchSocket socket;
  for (const qint64 code : {SocketError::kNameResolution, SocketError::kCouldNotConnect}) {
    const QString text = socket.GetSocketErrorMsgByCode(code);
    EXPECT_TRUE(text.contains(U("インターネット"))) << text.toStdString();
    EXPECT_FALSE(text.contains(U("使用しないでください"))) << text.toStdString();
    EXPECT_FALSE(text.contains(U("再起動"))) << text.toStdString();
  }
}

// OK in the preferences moves the next search and the next download alike to the new proxy, though
// the search window's sockets were made long before.
TEST_F(KeywordSearchTest, AProxyChangedWithOkServesTheNextSearchAndDownload) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  modPrefs::OverridePrefFolders(folder.path(), folder.path());
  testsupport::HttpFixtureServer oldProxy, newProxy;
  const QString pageUrl = QStringLiteral("http://www.listen.co.jp/store/artword_1234_56789.htm");
  for (testsupport::HttpFixtureServer* proxy : {&oldProxy, &newProxy}) {
    proxy->Route("/searchkasi.php", HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_none.html"))));
    proxy->Route(
        "/store/artword_1234_56789.htm",
        HttpReply::Page(ReadFixture(QStringLiteral("sites/listenjapan/page.html")), "text/html; charset=shift_jis"));
    proxy->Route(
        "/store/artistWordDetail.aspx",
        HttpReply::Page(ReadFixture(QStringLiteral("sites/listenjapan/lyrics.html")), "text/html; charset=shift_jis"));
  }
  modPrefs::search_useUtamap = true;
  modPrefs::connection_proxyEnabled = true;
  modPrefs::x_runtimeProxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  modPrefs::connection_proxyPort = oldProxy.Port();
  Keywords(U("無い歌"));
  ASSERT_TRUE(SearchToEnd());
  EXPECT_EQ(oldProxy.Requests().size(), 1);

  App::ShowPrefs();
  winPrefs* prefs = winPrefs::existing();
  ASSERT_NE(prefs, nullptr);
  prefs->connection_proxyPort()->setText(QString::number(newProxy.Port()));
  QTest::mouseClick(prefs->BtnOK(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return winPrefs::existing() == nullptr;
  }));
  ASSERT_EQ(modPrefs::connection_proxyPort, newProxy.Port());
  oldProxy.ClearRequests();

  ASSERT_TRUE(SearchToEnd());
  ASSERT_EQ(newProxy.Requests().size(), 1);
  EXPECT_TRUE(newProxy.Requests()[0].target.contains("/searchkasi.php")) << newProxy.Requests()[0].target.constData();

  main->AddQueue(pageUrl);
  main->QueueProcessor()->start();
  ASSERT_TRUE(WaitUntil([&] { return newProxy.Requests().size() >= 3; }, 30000));
  EXPECT_EQ(newProxy.Requests()[1].target, pageUrl.toLatin1());
  EXPECT_TRUE(oldProxy.Requests().isEmpty());
  ASSERT_TRUE(WaitUntil([&] { return !main->IsDownloadInProgress() && main->PendingDownloads().isEmpty(); }, 30000));
  modPrefs::OverridePrefFolders(QString(), QString());
}

// Every engine and the web-search service read on the network policy: hostile answers end the
// engine with a dialog that says what happened, and the next search works.
TEST_F(KeywordSearchTest, HostileAnswersEndTheEngineWithAClearError) {
  testsupport::ServiceSettingsOverride settings("[lyrics_web]\nhost=lyrics.test\n");
  modPrefs::x_zelvano_url = server.Url(QStringLiteral("/quavero/03/"));
  const QByteArray chunk = QByteArray("<p>filler of a result page</p>\n").repeated(5000);
  const struct {
    const char* name;
    HttpReply reply;
    QString headline, explanation;
  } answers[] = {
      {"endless", HttpReply::Page({}).Streamed(chunk, -1), U(" の接続中にソケットエラー（2001）が発生しました。"),
       NetworkPolicy::TooLargeMessage()},
      {"over the cap", HttpReply::Page({}).Streamed(chunk, NetworkPolicy::kBodyLimit + 1),
       U(" の接続中にソケットエラー（2001）が発生しました。"), NetworkPolicy::TooLargeMessage()},
      {"trickle", HttpReply::Page({}).Streamed("<p>x</p>", -1, 100),
       U(" の接続中にソケットエラー（2002）が発生しました。"), U("制限時間内に終わらなかったため、中止しました。")},
  };
  const struct {
    const char* name;
    const char* path;
    bool* use;
  } engines[] = {
      {"うたまっぷ", "/searchkasi.php", &modPrefs::search_useUtamap},
      {"Quavero (Web)", "/quavero/03/", &modPrefs::search_useExtraEngine},
  };
  Keywords(U("さくら"));
  for (const auto& engine : engines) {
    modPrefs::search_useUtamap = modPrefs::search_useExtraEngine = false;
    *engine.use = true;
    for (const auto& answer : answers) {
      SCOPED_TRACE(std::string(engine.path) + " " + answer.name);
      // Only the trickle waits for the time limit; 16 MB may take a while on a loaded machine.
      HTTPSecureSocket::CapTimeLimits(QLatin1String(answer.name) == u"trickle" ? 1 : 0);
      server.Route(engine.path, answer.reply);
      dialogs.Expect(U(engine.name) + answer.headline);
      ASSERT_TRUE(SearchToEnd());
      ASSERT_EQ(dialogs.Pending(), 0);
      EXPECT_TRUE(dialogs.Shown().last().message.contains(answer.explanation));
    }
    SCOPED_TRACE(engine.path);
    server.Route(engine.path, HttpReply::Redirect(302, engine.path));
    dialogs.Expect(U("リダイレクトの数が多すぎます。"));
    ASSERT_TRUE(SearchToEnd());
    ASSERT_EQ(dialogs.Pending(), 0);
  }
  HTTPSecureSocket::CapTimeLimits(0);
  // Too many redirects failed the search; it did not find nothing.
  EXPECT_EQ(main->StatusLine(), U("検索: 失敗しました（1 サイトを検索できませんでした）"));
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

#include "KeywordSearchTest.moc"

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
    bool windowWhileDownloading = true;
    const QMetaObject::Connection watch = QObject::connect(main->Downloader(), &LyricsDownloader::Started, main, [&] {
      windowWhileDownloading = winSearch::existing() != nullptr;
    });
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

// Behind a proxy that opens no tunnel (405 to every CONNECT), an http site's ★ hit ends the search
// while the https site's refusal is still being looked into: each request ends once (Qt says nothing),
// the ★ hit is downloaded through the proxy, and no box is left for the refused site.
TEST_F(KeywordSearchTest, ATopHitBesideARefusedTunnelEndsEveryRequestOnce) {
  testsupport::ServiceSettingsOverride settings("[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n");
  modPrefs::search_useMirel = modPrefs::search_useUtanet = true;
  SiteHosts::SetTestOrigin(SiteHosts::kUtaNetHost, QStringLiteral("https://utanet.invalid"));
  server.Route("utanet.invalid:443", HttpReply::Status(405, "no tunnels"));
  const QByteArray page = server.Url(QStringLiteral("/anime/2.html")).toUtf8();
  server.Route("/quavero/2.3/search", HttpReply::Page("<TITLE>Rain</TITLE><ARTIST>" + U("歌：").toUtf8() +
                                                      "ABC</ARTIST><URL>" + page + "</URL><!-- Result -->"));
  server.Route("/anime/2.html", HttpReply::Page("<html><head><title>Rain</title></head><body><div>"
                                                "rain falls<br>on the town</div></body></html>"));
  modPrefs::connection_proxyEnabled = true;
  modPrefs::x_runtimeProxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  modPrefs::connection_proxyPort = server.Port();
  main->QueueProcessor()->start();
  Keywords(QStringLiteral("Rain"), QStringLiteral("ABC"));
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    main->MainLyrics()->LyricsData->Ready = false;
    ASSERT_TRUE(SearchToEnd());
    ASSERT_TRUE(WaitUntil([this] { return main->MainLyrics()->LyricsData->Ready; }, 20000));
    EXPECT_TRUE(window->stoppedAtTopHit);
    QTest::qWait(200);
  }
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

// Behind a proxy that stands in the way of every site, the search failed: the status line says so as for
// any other failure (never one site's error), and one box names the sites and the proxy's answer once.
// A proxy that refuses the tunnel with 503 refused it: it is not called one that does not run.
TEST_F(KeywordSearchTest, AProxyInTheWayOfEverySiteIsOneFailedSearchAndOneBox) {
  testsupport::HttpFixtureServer proxy;
  modPrefs::search_useUtamap = modPrefs::search_useUtanet = true;
  SiteHosts::SetTestOrigin(SiteHosts::kUtaNetHost, QStringLiteral("https://utanet.invalid"));
  modPrefs::connection_proxyEnabled = true;
  modPrefs::x_runtimeProxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  modPrefs::connection_proxyPort = proxy.Port();
  const QString name = ProxyFailureText::ProxyName(QStringLiteral("127.0.0.1"), proxy.Port());
  Keywords(U("さくら"));

  proxy.RequireProxyAuth("alice", "secretpw");
  dialogs.Expect(U("うたまっぷ / 歌ネット の検索中に HTTP 407 エラーが発生しました。"));
  ASSERT_TRUE(SearchToEnd());
  ASSERT_EQ(dialogs.Pending(), 0);
  EXPECT_EQ(dialogs.Shown().size(), 1);
  const QString box = dialogs.Shown().last().message;
  EXPECT_EQ(box.count(name + U("がユーザ名とパスワードを求めています（407）。")), 1) << box.toStdString();
  EXPECT_EQ(main->StatusLine(), U("検索: 失敗しました（2 サイトを検索できませんでした）"));
  EXPECT_EQ(window->ResultCount()->Text(), U("0 件（2 サイトを検索できませんでした）"));

  testsupport::HttpFixtureServer refusing;
  refusing.Route("utanet.invalid:443", HttpReply::Status(503));
  modPrefs::connection_proxyPort = refusing.Port();
  const QString refusingName = ProxyFailureText::ProxyName(QStringLiteral("127.0.0.1"), refusing.Port());
  modPrefs::search_useUtamap = false;
  dialogs.Expect(U("歌ネット の接続中にソケットエラー（2003）が発生しました。"));
  ASSERT_TRUE(SearchToEnd());
  ASSERT_EQ(dialogs.Pending(), 0);
  EXPECT_TRUE(dialogs.Shown().last().message.contains(
      refusingName + U("が“utanet.invalid”への接続を断りました（プロキシの応答：503）")))
      << dialogs.Shown().last().message.toStdString();
  EXPECT_EQ(main->StatusLine(), U("検索: 失敗しました（1 サイトに接続できませんでした）"));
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
