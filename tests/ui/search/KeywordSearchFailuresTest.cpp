// The search window's failures, driven through the Search button against fixture sites, proxies and
// services on 127.0.0.1: each named once, for what failed, and never a site blamed for its proxy.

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

}  // namespace
}  // namespace keywordsearchtest
