// curl and the page-fetch helper run for real against the fixture server.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "net/QVLyricsSocket.h"
#include "net/QVPython.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

using testsupport::DialogScript;
using testsupport::HttpFixtureServer;
using testsupport::HttpReply;
using testsupport::ReadFixture;
using testsupport::WaitUntil;

namespace {

// Records what the owner of a page socket sees.
class LyricsSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"}) qunsetenv(name);
    QObject::connect(&socket, &QVLyricsSocket::PageDataReceived,
                     [this](const QString& url, const InternetHeaders& headers, const QByteArray& content) {
                       events << QStringLiteral("page ") + url;
                       pageHeaders = headers;
                       page = content;
                     });
    QObject::connect(&socket, &QVLyricsSocket::ErrorEnd,
                     [this] { events << QStringLiteral("error-end after %1 dialogs").arg(dialogs.Shown().size()); });
  }
  void TearDown() override {
    modPrefs::connection_proxyEnabled = false;
    modPrefs::connection_proxyHost.clear();
    modPrefs::connection_proxyPort = 80;
    modPrefs::connection_proxyUsername.clear();
    modPrefs::connection_proxyPassword.clear();
    QVPython::OverridePackageLocation(QString());
  }
  bool WaitForEnd() {
    return WaitUntil([this] { return !events.isEmpty(); }, 40000);
  }
  void UseProxy(HttpFixtureServer& proxy, const QByteArray& user, const QByteArray& password) {
    proxy.RequireProxyAuth(user, password);
    modPrefs::connection_proxyEnabled = true;
    modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
    modPrefs::connection_proxyPort = proxy.Port();
    modPrefs::connection_proxyUsername = QString::fromUtf8(user);
    modPrefs::connection_proxyPassword = QString::fromUtf8(password);
  }

  HttpFixtureServer server;
  DialogScript dialogs;
  QVLyricsSocket socket;
  QStringList events;
  InternetHeaders pageHeaders;
  QByteArray page;
};

}  // namespace

TEST_F(LyricsSocketTest, CurlDeliversTheSitesBytesUnderTheAddressAskedFor) {
  const QByteArray sjis = ReadFixture(QStringLiteral("encodings/lyrics.cp932"));
  server.Route("/song", HttpReply::Redirect(301, "/song/new"));
  server.Route("/song/new", HttpReply::Page(sjis, "text/html; charset=Shift_JIS"));
  const QString address = server.Url(QStringLiteral("/song?id=1"));
  socket.GetWithCurl(address);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({QStringLiteral("page ") + address}));
  EXPECT_EQ(page, sjis);
  // The final answer's Content-Type, the one header kept.
  EXPECT_EQ(pageHeaders.Count(), 1);
  EXPECT_EQ(pageHeaders.Value(QStringLiteral("Content-Type")), QStringLiteral("text/html; charset=Shift_JIS"));
  const auto& request = server.Requests().first();
  EXPECT_EQ(request.Header("User-Agent"), QVLyricsSocket::kUserAgent.toLatin1());
  EXPECT_TRUE(request.Headers("Cookie").isEmpty());
}

TEST_F(LyricsSocketTest, AnAnswerWithoutContentTypeComesWithNoHeaders) {
  HttpReply bare;
  bare.body = "<p>bare</p>";
  server.Route("/bare", bare);
  socket.GetWithCurl(server.Url(QStringLiteral("/bare")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(page, bare.body);
  EXPECT_EQ(pageHeaders.Count(), 0);
}

// curl reports the status before the Content-Type: a header too long for the report's room is cut,
// the status is not, and the error page stays a failed download.
TEST_F(LyricsSocketTest, AContentTypeLongerThanTheReportsRoomLeavesTheStatusWhole) {
  HttpReply gone = HttpReply::Status(404, "<html>error page</html>");
  gone.headers = {{"Content-Type", "text/html; x=" + QByteArray(80000, 'a')}};
  server.Route("/gone", gone);
  dialogs.Expect(U("歌詞のダウンロード中に HTTP 404 エラーが発生しました。"));
  socket.GetWithCurl(server.Url(QStringLiteral("/gone")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({QStringLiteral("error-end after 1 dialogs")}));
}

TEST_F(LyricsSocketTest, ErrorPageIsAFailedDownload) {
  server.Route("/gone", HttpReply::Status(404, "<html>site's own error page</html>"));
  dialogs.Expect(U("歌詞のダウンロード中に HTTP 404 エラーが発生しました。"));
  socket.GetWithCurl(server.Url(QStringLiteral("/gone")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"error-end after 1 dialogs"}));
  EXPECT_TRUE(dialogs.Shown()[0].Text().contains(U("データが見つかりませんでした。")));
}

TEST_F(LyricsSocketTest, RefusedAddressesEndBeforeTheCallReturns) {
  for (const char* address : {"file:///etc/passwd", "http://example.org/a\"b", "http://example.org/a\\b",
                              "-K/etc/passwd", "ftp://example.org/x"}) {
    events.clear();
    dialogs.Expect(U("コマンド実行エラー -1 が発生しました。"));
    socket.GetWithCurl(QString::fromUtf8(address));
    EXPECT_EQ(events, QStringList({QStringLiteral("error-end after %1 dialogs").arg(dialogs.Shown().size())}))
        << address;
    EXPECT_TRUE(dialogs.Shown().last().Text().contains(U("URLが不正です。"))) << address;
  }
  events.clear();
  dialogs.Expect(U("URLが不正です。"));
  socket.GetWithPython(QStringLiteral("file:///etc/passwd"), QStringLiteral("genius"));
  EXPECT_EQ(events.size(), 1);
  EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(LyricsSocketTest, ShellCharactersReachCurlAsOneArgument) {
  QTemporaryDir dir;
  const QString marker = dir.filePath(QStringLiteral("touched"));
  server.Route("/x", HttpReply::Page("ok"));
  const QString address = server.Url(QStringLiteral("/x?a=$(touch%1)&b=`touch%1`;touch%1'q'").arg(marker));
  socket.GetWithCurl(address);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({QStringLiteral("page ") + address}));
  EXPECT_FALSE(QFile::exists(marker));
  ASSERT_EQ(server.Requests().size(), 1);
  EXPECT_TRUE(server.Requests()[0].target.contains("touch"));
}

TEST_F(LyricsSocketTest, PostWithCurlSendsTheBody) {
  server.Route("/lyrics.php", HttpReply::Page("posted"));
  const QString body = QStringLiteral("id=12&title=%E6%AD%8C&raw=@notafile");
  socket.PostWithCurl(server.Url(QStringLiteral("/lyrics.php")), body);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(page, QByteArray("posted"));
  ASSERT_EQ(server.Requests().size(), 1);
  EXPECT_EQ(server.Requests()[0].method, QByteArray("POST"));
  EXPECT_EQ(server.Requests()[0].body, body.toUtf8());
}

TEST_F(LyricsSocketTest, StopKillsTheChildAndNothingArrivesLater) {
  server.Route("/slow", HttpReply::Page("too late").Delay(1500));
  socket.GetWithCurl(server.Url(QStringLiteral("/slow")));
  ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 1; }));
  socket.Close();
  EXPECT_TRUE(WaitUntil([&] { return server.AbandonedRequests() == 1; }));
  QTest::qWait(2000);
  EXPECT_TRUE(events.isEmpty());
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(LyricsSocketTest, ANewerFetchAbandonsTheOlderOne) {
  server.Route("/old", HttpReply::Page("old page").Delay(1000));
  server.Route("/new", HttpReply::Page("new page"));
  socket.GetWithCurl(server.Url(QStringLiteral("/old")));
  ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 1; }));
  socket.GetWithCurl(server.Url(QStringLiteral("/new")));
  ASSERT_TRUE(WaitForEnd());
  QTest::qWait(1500);
  EXPECT_EQ(events, QStringList({QStringLiteral("page ") + server.Url(QStringLiteral("/new"))}));
  EXPECT_EQ(page, QByteArray("new page"));
}

TEST_F(LyricsSocketTest, CurlUsesTheProxyOfThePreferences) {
  UseProxy(server, "user name", "p@ss:w%rd/");
  server.Route("/page", HttpReply::Page("via proxy"));
  socket.GetWithCurl(QStringLiteral("http://lyrics.example.org/page"));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(page, QByteArray("via proxy"));
  EXPECT_EQ(server.Requests().last().target, QByteArray("http://lyrics.example.org/page"));
}

TEST_F(LyricsSocketTest, HelperFetchesThroughTheProxyAndAnswersJSON) {
  UseProxy(server, "q user", "p@ss:w%rd");
  server.Route("/Pale-harbor-lanterns-lyrics", HttpReply::Page(ReadFixture(QStringLiteral("helper/genius_song.html"))));
  const QString address = QStringLiteral("http://genius.com/Pale-harbor-lanterns-lyrics");
  socket.GetWithPython(address, QStringLiteral("genius"));
  ASSERT_TRUE(WaitForEnd());
  ASSERT_EQ(events, QStringList({QStringLiteral("page ") + address})) << dialogs.Shown().value(0).Text().toStdString();
  const QJsonObject answer = QJsonDocument::fromJson(page).object();
  EXPECT_EQ(answer.value(QStringLiteral("title")).toString(), QStringLiteral("Lanterns (Live)"));
  EXPECT_EQ(answer.value(QStringLiteral("artist")).toString(), QStringLiteral("Pale Harbor & The Tides"));
  EXPECT_EQ(server.Requests().last().target, address.toLatin1());
}

// A proxy the desktop's environment names, its no_proxy exceptions and a curl configuration file of the
// user's never reach curl or the helper: with the preference off curl goes to the site itself, with it
// on both go through the configured proxy.
TEST_F(LyricsSocketTest, TheChildrenTakeTheConfiguredProxyNeverTheDesktops) {
  HttpFixtureServer stale;
  const char* desktop[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  const QByteArray staleURL = "http://" + stale.HostAndPort().toLatin1();
  for (const char* name : desktop) qputenv(name, staleURL);
  qputenv("no_proxy", "genius.com,lyrics.example.org");
  QTemporaryDir curlHome;
  QFile curlrc(curlHome.filePath(QStringLiteral(".curlrc")));
  ASSERT_TRUE(curlrc.open(QIODevice::WriteOnly));
  curlrc.write("proxy = \"" + staleURL + "\"\n");
  curlrc.close();
  qputenv("CURL_HOME", curlHome.path().toLocal8Bit());
  for (HttpFixtureServer* s : {&server, &stale}) {
    s->Route("/page", HttpReply::Page("the page"));
    s->Route("/Pale-harbor-lanterns-lyrics", HttpReply::Page(ReadFixture(QStringLiteral("helper/genius_song.html"))));
  }
  const auto fetched = [&](const std::function<void()>& fetch) {
    events.clear();
    page.clear();
    fetch();
    return WaitForEnd() && events.size() == 1 && events[0].startsWith(u"page ");
  };
  EXPECT_TRUE(fetched([&] { socket.GetWithCurl(server.Url(QStringLiteral("/page"))); }));
  EXPECT_EQ(page, QByteArray("the page"));
  ASSERT_FALSE(server.Requests().isEmpty());
  EXPECT_EQ(server.Requests().last().target, QByteArray("/page"));

  UseProxy(server, "u", "p");
  EXPECT_TRUE(fetched([&] { socket.GetWithCurl(QStringLiteral("http://lyrics.example.org/page")); }));
  EXPECT_EQ(server.Requests().last().target, QByteArray("http://lyrics.example.org/page"));
  const QString genius = QStringLiteral("http://genius.com/Pale-harbor-lanterns-lyrics");
  EXPECT_TRUE(fetched([&] { socket.GetWithPython(genius, QStringLiteral("genius")); }))
      << dialogs.Shown().value(0).Text().toStdString();
  EXPECT_EQ(server.Requests().last().target, genius.toLatin1());
  EXPECT_TRUE(stale.Requests().isEmpty()) << stale.Requests().first().target.toStdString();
  for (const char* name : desktop) qunsetenv(name);
  qunsetenv("no_proxy");
  qunsetenv("CURL_HOME");
}

TEST_F(LyricsSocketTest, HelperFailureShowsItsMessage) {
  UseProxy(server, "u", "p");
  socket.GetWithPython(QStringLiteral("http://www.joysound.com/web/search/song/1"), QStringLiteral("joysound"));
  dialogs.Expect(U("歌詞のダウンロード中にコマンド実行エラー 1 が発生しました。"));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"error-end after 1 dialogs"}));
  EXPECT_TRUE(dialogs.Shown()[0].Text().contains(U("ページを取得できませんでした（HTTP 404）。")));
}

// A helper that ends without a word (Python itself failed, or the helper was killed) still has a
// sentence in the user's language, with the last line Python wrote as the detail.
TEST_F(LyricsSocketTest, AHelperThatSaysNothingIsStillExplained) {
  QTemporaryDir package;
  ASSERT_TRUE(
      testsupport::WriteHelperPackage(package.path(),
                                      "import sys\nsys.stderr.write('Traceback (most recent call last):\\n  File x\\n"
                                      "ImportError: cannot import name site\\n')\nsys.exit(1)\n"));
  QVPython::OverridePackageLocation(package.path());
  dialogs.Expect(U("歌詞のダウンロード中にコマンド実行エラー 1 が発生しました。"));
  socket.GetWithPython(QStringLiteral("https://genius.com/x-lyrics"), QStringLiteral("genius"));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(
      dialogs.Shown()[0].message.section(u'\n', 2),
      U("歌詞サイト“genius.com”からページを取得できませんでした。歌詞取得ヘルパーが理由を伝えずに終了しました。\n\n"
        "（詳細：ImportError: cannot import name site）\n\n（ページ：https://genius.com/x-lyrics）"));
}

TEST_F(LyricsSocketTest, HelperOutputThatIsNotTheAnswerEndsAsAnError) {
  QTemporaryDir package;
  ASSERT_TRUE(testsupport::WriteHelperPackage(
      package.path(), "import os, sys\nsys.stdout.write(os.environ['QV_URL'].split('#')[1])\n"));
  QVPython::OverridePackageLocation(package.path());

  const char* outputs[] = {"not json", "[1,2]", "{\"title\":\"t\",\"artist\":\"a\"}",
                           "{\"title\":\"t\",\"artist\":\"a\",\"lyrics\":5}"};
  for (const char* output : outputs) {
    events.clear();
    dialogs.Expect(U("歌詞取得ヘルパーの応答を読み取れませんでした。"));
    socket.GetWithPython(QStringLiteral("https://genius.com/x-lyrics#") + QString::fromUtf8(output),
                         QStringLiteral("genius"));
    ASSERT_TRUE(WaitForEnd()) << output;
    EXPECT_EQ(events, QStringList({QStringLiteral("error-end after %1 dialogs").arg(dialogs.Shown().size())}));
  }
  // JOYSOUND needs its credit as well; Genius does not.
  events.clear();
  const QString answer = QStringLiteral("{\"title\":\"t\",\"artist\":\"a\",\"lyrics\":\"l\"}");
  socket.GetWithPython(QStringLiteral("https://genius.com/x-lyrics#") + answer, QStringLiteral("genius"));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(page, answer.toUtf8());
  events.clear();
  dialogs.Expect(U("歌詞取得ヘルパーの応答を読み取れませんでした。"));
  socket.GetWithPython(QStringLiteral("https://www.joysound.com/web/search/song/1#") + answer,
                       QStringLiteral("joysound"));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(events[0].startsWith(u"error-end"));
}

TEST_F(LyricsSocketTest, MissingInterpreterOrPackageEndsBeforeTheCallReturns) {
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", "/nonexistent");
  dialogs.Expect(U("コマンド実行エラー -1 が発生しました。"));
  socket.GetWithPython(QStringLiteral("https://genius.com/x-lyrics"), QStringLiteral("genius"));
  qputenv("PATH", path);
  EXPECT_EQ(events, QStringList({"error-end after 1 dialogs"}));
  EXPECT_TRUE(dialogs.Shown()[0].Text().contains(U("コマンドが見つかりません。")));

  events.clear();
  QVPython::OverridePackageLocation(QStringLiteral("/nonexistent/package.zip"));
  dialogs.Expect(U("コマンド実行エラー -1 が発生しました。"));
  socket.GetWithPython(QStringLiteral("https://genius.com/x-lyrics"), QStringLiteral("genius"));
  EXPECT_EQ(events, QStringList({"error-end after 2 dialogs"}));
  EXPECT_TRUE(dialogs.Shown()[1].Text().contains(U("必要なパッケージファイルが見つかりません。")));
}

TEST_F(LyricsSocketTest, InheritedRequestFailuresBecomeDialogs) {
  server.Route("/500", HttpReply::Status(500));
  dialogs.Expect(U("歌詞のダウンロード中に HTTP 500 エラーが発生しました。"));
  socket.Get(server.Url(QStringLiteral("/500")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"error-end after 1 dialogs"}));
}
