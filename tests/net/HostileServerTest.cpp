// Page fetches against servers that send too much or too slowly, addresses that look like curl's
// own patterns, and children that cannot start. curl and the helper run for real.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "net/HTTPSecureSocket.h"
#include "net/NetworkPolicy.h"
#include "net/ProxyFailureText.h"
#include "net/QVCurl.h"
#include "net/QVHTTPSocket.h"
#include "net/QVLyricsSocket.h"
#include "net/QVPython.h"
#include "platform/CredentialStore.h"
#include "prefs/modPrefs.h"
#include "support/ChildProcesses.h"
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/HttpFixtureServer.h"
#include "support/MisbehavingProxy.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

using testsupport::DialogScript;
using testsupport::HttpFixtureServer;
using testsupport::HttpReply;
using testsupport::WaitUntil;

namespace {

// Children of this process that ended and were never waited for.
qsizetype DefunctChildren() {
  const QList<testsupport::ChildProcess> children = testsupport::ChildrenOf();
  return std::count_if(children.begin(), children.end(), [](const auto& child) { return child.state == 'Z'; });
}

class HostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"}) qunsetenv(name);
    QObject::connect(&socket, &QVLyricsSocket::PageDataReceived,
                     [this](const QString&, const InternetHeaders&, const QByteArray& content) {
                       events << QStringLiteral("page");
                       page = content;
                     });
    QObject::connect(&socket, &QVLyricsSocket::ErrorEnd, [this] { events << QStringLiteral("error-end"); });
  }
  void TearDown() override {
    QVLyricsSocket::OverrideTimeLimit(0);
    QVPython::OverridePackageLocation(QString());
  }
  bool WaitForEnd() {
    return WaitUntil([this] { return !events.isEmpty(); }, 40000);
  }

  HttpFixtureServer server;
  DialogScript dialogs;
  QVLyricsSocket socket;
  QStringList events;
  QByteArray page;
};

}  // namespace

TEST_F(HostileServerTest, AnAnswerOverSixteenMegabytesIsAFailedDownload) {
  const QByteArray chunk = QByteArray("<p>filler line of a page that never ends</p>\n").repeated(5000);
  server.Route("/endless", HttpReply::Page(QByteArray()).Streamed(chunk, -1));
  server.Route("/huge", HttpReply::Page(QByteArray()).Streamed(chunk, QVCommand::kOutputLimit + 1));
  server.Route("/limit", HttpReply::Page(QByteArray()).Streamed(chunk, QVCommand::kOutputLimit));
  for (const char* path : {"/endless", "/huge"}) {
    events.clear();
    dialogs.Expect(U("受信したデータが 16 MB を超えたため、ダウンロードを中止しました。"));
    socket.GetWithCurl(server.Url(QString::fromLatin1(path)));
    ASSERT_TRUE(WaitForEnd()) << path;
    EXPECT_EQ(events, QStringList({"error-end"})) << path;
    EXPECT_TRUE(dialogs.Shown().last().message.startsWith(U("歌詞のダウンロード中にエラーが発生しました。")));
    EXPECT_FALSE(dialogs.Shown().last().Text().contains(U("filler"))) << path;
  }

  // Exactly the limit is still a page.
  events.clear();
  socket.GetWithCurl(server.Url(QStringLiteral("/limit")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"page"}));
  EXPECT_EQ(page.size(), QVCommand::kOutputLimit);
}

TEST_F(HostileServerTest, AHelperAnswerOverTheLimitIsAFailedDownload) {
  QTemporaryDir package;
  ASSERT_TRUE(testsupport::WriteHelperPackage(
      package.path(), "import sys\nwhile True:\n    sys.stdout.write('{\"lyrics\": \"' + 'x' * 65536)\n"));
  QVPython::OverridePackageLocation(package.path());

  dialogs.Expect(U("受信したデータが 16 MB を超えたため"));
  socket.GetWithPython(QStringLiteral("https://genius.com/x-lyrics"), QStringLiteral("genius"));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"error-end"}));
}

TEST_F(HostileServerTest, ATimedOutTransferShowsCurlsReportAndNotThePage) {
  QVLyricsSocket::OverrideTimeLimit(1);
  server.Route("/slow", HttpReply::Page(QByteArray()).Streamed("<p>secret page text</p>\n", -1, 50));
  dialogs.Expect(U("歌詞のダウンロード中にコマンド実行エラー 28 が発生しました。"));
  socket.GetWithCurl(server.Url(QStringLiteral("/slow")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"error-end"}));
  const QString explanation = dialogs.Shown().value(0).message.section(u'\n', 2);
  EXPECT_FALSE(explanation.contains(U("secret"))) << explanation.toStdString();
  // A sentence for the user first, curl's own report kept as the detail.
  EXPECT_TRUE(explanation.startsWith(U("歌詞サイト“127.0.0.1”が制限時間内に応答しませんでした。")))
      << explanation.toStdString();
  EXPECT_TRUE(explanation.contains(U("（詳細：curl: (28)"))) << explanation.toStdString();
  EXPECT_LT(explanation.size(), 1200);
}

// Every curl failure has a sentence in the user's language, a code outside those the program knows
// too; curl's own English line follows it as the detail.
TEST_F(HostileServerTest, CurlFailuresAreSaidInJapaneseWithCurlsReportKept) {
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  server.Route("/half", HttpReply::Page(QByteArray(4096, 'x')).CutOff(HttpReply::Cut::MidBody));
  server.Route("/to-ftp", HttpReply::Redirect(302, "ftp://127.0.0.1/x"));
  const struct {
    QString address;
    QString sentence;
    const char* report;
  } cases[] = {
      {QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort), U("歌詞サイト“127.0.0.1”に接続できませんでした。"),
       "curl: (7)"},
      {server.Url(QStringLiteral("/half")), U("歌詞サイト“127.0.0.1”との通信が途中で切れました。"), "curl: (18)"},
      // A redirect to a scheme the program never fetches: curl's code 1, none of the program's list.
      {server.Url(QStringLiteral("/to-ftp")), U("歌詞サイト“127.0.0.1”からページを取得できませんでした。"),
       "curl: (1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    events.clear();
    dialogs.Expect(U("歌詞のダウンロード中にコマンド実行エラー "));
    socket.GetWithCurl(c.address);
    ASSERT_TRUE(WaitForEnd());
    const QString explanation = dialogs.Shown().last().message.section(u'\n', 2);
    EXPECT_TRUE(explanation.startsWith(c.sentence)) << explanation.toStdString();
    EXPECT_TRUE(explanation.contains(U("（詳細：") + QLatin1String(c.report))) << explanation.toStdString();
  }
}

// A proxy that will not open the way to an https site is named, with its answer, on every path, in the
// same words and with the same number: however Qt's network stack takes the answer (a 503 it calls a
// refused connection, a 404 a host not found), it is not taken for a proxy that does not run.
TEST_F(HostileServerTest, AProxyRefusingConnectIsNamedWithItsAnswer) {
  modPrefs::connection_proxyEnabled = true;
  modPrefs::x_runtimeProxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  modPrefs::connection_proxyPort = server.Port();
  const QString proxy = QStringLiteral("プロキシサーバ（127.0.0.1:%1）").arg(server.Port());
  for (const int status : {403, 404, 405, 503}) {
    SCOPED_TRACE(status);
    server.Route("lyrics.example.test:443", HttpReply::Status(status, "no tunnels here"));
    const QString says =
        proxy + U("が“lyrics.example.test”への接続を断りました（プロキシの応答：") + QString::number(status) + U("）");

    // curl, for the lyrics pages: the code the program's own sockets give the refusal.
    events.clear();
    dialogs.Expect(U("ソケットエラー（2003）が発生しました。"));
    {
      QVLyricsSocket viaProxy;
      QObject::connect(&viaProxy, &QVLyricsSocket::ErrorEnd, [this] { events << QStringLiteral("error-end"); });
      viaProxy.GetWithCurl(QStringLiteral("https://lyrics.example.test/song"));
      ASSERT_TRUE(WaitForEnd());
    }
    // The box names the page last; the cause before it is worded as the search sockets word it.
    const QString page = QStringLiteral("\n\n（ページ：https://lyrics.example.test/song）");
    QString download = dialogs.Shown().last().message.section(u'\n', 2);
    EXPECT_TRUE(download.endsWith(page)) << download.toStdString();
    download.chop(page.size());
    EXPECT_TRUE(download.startsWith(says)) << download.toStdString();

    // Qt's network stack, for the search engines and the maker's services.
    QVHTTPSocket qt;
    qint64 error = 0;
    QObject::connect(&qt, &QVHTTPSocket::Error, [&](qint64 code) { error = code; });
    qt.Get(QStringLiteral("https://lyrics.example.test/search"));
    ASSERT_TRUE(WaitUntil([&] { return error != 0; }, 20000));
    EXPECT_EQ(error, SocketError::kProxyRefused);
    EXPECT_EQ(qt.GetSocketErrorMsgByCode(error), download);
  }
  modPrefs::ResetToStaticDefaults();
}

// A store that keeps the password for the run only, as on a desktop without a credential store.
class RunOnlyStore : public platform::MemoryCredentialStore {
 public:
  bool KeepsSecrets() const override { return false; }
};

// However the proxy stands in the way, the download says it in the same words and with the same code
// for an http and an https page, whatever curl made of it (an SSH server typed for the proxy ends
// curl's CONNECT in "bad argument"), and the code is the one the search engines' sockets give; the
// helper's pages name the same cause. The proxy is named with the way to its settings; the site
// beyond it is not blamed.
TEST_F(HostileServerTest, EachWayAProxyFailsIsSaidAlikeForHttpAndHttpsAndByTheSearchSockets) {
  using testsupport::MisbehavingProxy;
  MisbehavingProxy closesAtOnce(MisbehavingProxy::Way::CloseAtOnce);
  MisbehavingProxy cuts(MisbehavingProxy::Way::CloseAfterRequest);
  MisbehavingProxy notHttp(MisbehavingProxy::Way::NotHttp);
  MisbehavingProxy ssh(MisbehavingProxy::Way::Ssh);
  MisbehavingProxy silent(MisbehavingProxy::Way::Silent);
  server.RequireProxyAuth("alice", "secretpw");
  RunOnlyStore runOnly;
  platform::CredentialStore* previous = modPrefs::SetCredentialStore(&runOnly);
  modPrefs::connection_proxyEnabled = true;
  modPrefs::x_runtimeProxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  modPrefs::connection_proxyUsername = QStringLiteral("alice");
  QVLyricsSocket::OverrideTimeLimit(1);
  HTTPSecureSocket::CapTimeLimits(1);
  const struct {
    const char* name;
    quint16 port;
    qint64 code;  // a socket error code, or 407
    QString says;
  } cases[] = {
      {"nothing listens", testsupport::ClosedPort(), SocketError::kProxyUnreachable, U("に接続できませんでした。")},
      {"closes at once", closesAtOnce.Port(), SocketError::kProxyClosed, U("応答を返す前に接続を切りました。")},
      {"cuts after the request", cuts.Port(), SocketError::kProxyClosed, U("応答を返す前に接続を切りました。")},
      {"answers no HTTP", notHttp.Port(), SocketError::kProxyNotHTTP,
       U("からプロキシとしての応答がありませんでした。")},
      {"is an SSH server", ssh.Port(), SocketError::kProxyNotHTTP, U("からプロキシとしての応答がありませんでした。")},
      {"says nothing", silent.Port(), SocketError::kProxyNoAnswer, U("から制限時間内に応答がありませんでした。")},
      // Where the desktop keeps no password, a password given before went with the last quit.
      {"wants a password", server.Port(), 407, U("Quaveroを終了すると消えます。")},
  };
  // curl for an http and an https page, and the helper for the sites whose pages it reads.
  const struct {
    const char* name;
    const char* address;
    bool helper;
  } doors[] = {
      {"curl, http", "http://lyrics.example.test/song", false},
      {"curl, https", "https://lyrics.example.test/song", false},
      {"helper", "https://genius.com/Artist-song-lyrics", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    modPrefs::connection_proxyPort = c.port;
    const QString proxy = ProxyFailureText::ProxyName(QStringLiteral("127.0.0.1"), c.port);
    const QString headline = c.code == 407 ? U("歌詞のダウンロード中に HTTP 407 エラーが発生しました。")
                                           : U("ソケットエラー（") + QString::number(c.code) + U("）が発生しました。");
    QStringList shown;
    for (const auto& door : doors) {
      SCOPED_TRACE(door.name);
      const QString address = QString::fromLatin1(door.address);
      events.clear();
      dialogs.Expect(headline);
      if (door.helper)
        socket.GetWithPython(address, QStringLiteral("genius"));
      else
        socket.GetWithCurl(address);
      ASSERT_TRUE(WaitForEnd());
      EXPECT_EQ(events, QStringList({"error-end"}));
      ASSERT_EQ(dialogs.Pending(), 0);
      const QString text = dialogs.Shown().last().message;
      EXPECT_TRUE(text.startsWith(headline)) << text.toStdString();
      EXPECT_TRUE(text.contains(proxy)) << text.toStdString();
      EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
      EXPECT_TRUE(text.contains(U("環境設定の「接続」"))) << text.toStdString();
      EXPECT_FALSE(text.contains(QStringLiteral("curl"))) << text.toStdString();
      EXPECT_FALSE(text.contains(U("サイトに接続できませんでした"))) << text.toStdString();
      if (door.helper) continue;
      // The same words for either page, each box naming its own.
      const QString page = QStringLiteral("\n\n（ページ：") + address + QStringLiteral("）");
      EXPECT_TRUE(text.endsWith(page)) << text.toStdString();
      shown << text.chopped(page.size());

      // The search engines' way, Qt's network stack, names the same cause.
      QVHTTPSocket qt;
      qint64 code = 0;
      QObject::connect(&qt, &QVHTTPSocket::Error, [&](qint64 error) { code = error; });
      QObject::connect(
          &qt, &TrueHTTPSocket::GotClientError,
          [&](const QString&, qint64 status, const InternetHeaders&, const QByteArray&) { code = status; });
      qt.Get(address);
      ASSERT_TRUE(WaitUntil([&] { return code != 0; }, 20000));
      EXPECT_EQ(code, c.code);
    }
    EXPECT_EQ(shown.value(0), shown.value(1));
  }
  // With a password that the proxy refuses, the 407 says so.
  modPrefs::connection_proxyPassword = QStringLiteral("wrong");
  events.clear();
  dialogs.Expect(U("歌詞のダウンロード中に"));
  socket.GetWithCurl(QStringLiteral("http://lyrics.example.test/song"));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(dialogs.Shown().last().message.contains(U("ユーザ名とパスワードを受け付けませんでした")));
  HTTPSecureSocket::CapTimeLimits(0);
  modPrefs::SetCredentialStore(previous);
  modPrefs::ResetToStaticDefaults();
}

// When curl's failure does not say what the proxy did, the proxy alone is asked, with no more than curl
// told it (the way to the site and the user's credentials for that proxy), and a download stopped
// meanwhile stays stopped: no box, no end, however the proxy answers later.
TEST_F(HostileServerTest, TheProxyIsAskedWithWhatCurlToldItAndAStopWhileAskingEndsIt) {
  using testsupport::MisbehavingProxy;
  MisbehavingProxy silent(MisbehavingProxy::Way::Silent);
  modPrefs::connection_proxyEnabled = true;
  modPrefs::x_runtimeProxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  modPrefs::connection_proxyPort = silent.Port();
  modPrefs::connection_proxyUsername = QStringLiteral("alice");
  modPrefs::connection_proxyPassword = QStringLiteral("secretpw");
  QVLyricsSocket::OverrideTimeLimit(1);
  socket.GetWithCurl(QStringLiteral("https://lyrics.example.test/song"));
  // curl's CONNECT, then, once curl has given up, the question.
  ASSERT_TRUE(
      WaitUntil([&] { return silent.Requests().size() == 2 && silent.Requests()[1].endsWith("\r\n\r\n"); }, 20000));
  const auto lines = [](const QByteArray& request) {
    QList<QByteArray> kept;
    for (const QByteArray& line : request.split('\n'))
      if (line.startsWith("CONNECT ") || line.startsWith("Proxy-Authorization:")) kept << line.trimmed();
    return kept;
  };
  const QByteArray credentials = "Proxy-Authorization: Basic " + QByteArray("alice:secretpw").toBase64();
  EXPECT_EQ(lines(silent.Requests()[1]), (QList<QByteArray>{"CONNECT lyrics.example.test:443 HTTP/1.1", credentials}));
  EXPECT_EQ(lines(silent.Requests()[0]), lines(silent.Requests()[1]));
  socket.Close();
  QTest::qWait(2500);
  EXPECT_TRUE(events.isEmpty()) << events.join(u' ').toStdString();
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  modPrefs::ResetToStaticDefaults();
}

TEST_F(HostileServerTest, PatternCharactersInAnAddressAreFetchedAsWritten) {
  server.Route("/list[1-3]/{a,b}.html", HttpReply::Page("one page"));
  socket.GetWithCurl(server.Url(QStringLiteral("/list[1-3]/{a,b}.html")));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(events, QStringList({"page"}));
  EXPECT_EQ(page, QByteArray("one page"));
  ASSERT_EQ(server.Requests().size(), 1);
  EXPECT_EQ(server.Requests()[0].Path(), QByteArray("/list[1-3]/{a,b}.html"));
}

TEST(QVCommandStartTest, AChildThatCannotStartIsReapedBeforeItsEndIsReported) {
  const qsizetype before = DefunctChildren();
  QVCurl curl;
  // What the owner sees when the end arrives (a dialog may stay open for long).
  qint64 exitCode = 0;
  qsizetype defunct = -1;
  QObject::connect(&curl, &QVCommand::Completed, [&](qint64 code, const QByteArray&) {
    exitCode = code;
    defunct = DefunctChildren();
  });
  // No system passes an argument of this size to a program.
  curl.Execute({QStringLiteral("--"), QStringLiteral("http://example.invalid/") + QString(1 << 20, u'a')}, 30);
  ASSERT_TRUE(WaitUntil([&] { return exitCode != 0; }, 15000));
  EXPECT_EQ(exitCode, 127);
  EXPECT_EQ(defunct, before);
  EXPECT_FALSE(curl.IsRunning());
}

// The Qt path of every service: the answer is read as it comes and ends at the policy's limits.
TEST(QtPathPolicyTest, HostileAnswersEndTheRequestWithTheirOwnError) {
  HttpFixtureServer server;
  const QByteArray chunk = QByteArray("<p>filler line of a page that never ends</p>\n").repeated(5000);
  server.Route("/endless", HttpReply::Page(QByteArray()).Streamed(chunk, -1));
  server.Route("/huge", HttpReply::Page(QByteArray()).Streamed(chunk, NetworkPolicy::kBodyLimit + 1));
  server.Route("/limit", HttpReply::Page(QByteArray()).Streamed(chunk, NetworkPolicy::kBodyLimit));
  server.Route("/trickle", HttpReply::Page(QByteArray()).Streamed("<p>x</p>", -1, 100));
  server.Route("/loop", HttpReply::Redirect(302, "/loop"));
  const struct {
    const char* path;
    qint64 error;  // 0: a page
    const char* outcome;
  } cases[] = {
      {"/endless", SocketError::kTooLarge, ""},         {"/huge", SocketError::kTooLarge, ""}, {"/limit", 0, "page"},
      {"/trickle", SocketError::kTransferTimedOut, ""}, {"/loop", 0, "too many redirects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const QString address = server.Url(QString::fromLatin1(c.path));
    // Only the trickle waits for the time limit; 16 MB may take a while on a loaded machine.
    HTTPSecureSocket::CapTimeLimits(c.error == SocketError::kTransferTimedOut ? 1 : 0);
    QVHTTPSocket socket;
    QString outcome;
    qint64 error = 0;
    qsizetype size = -1;
    QObject::connect(&socket, &QVHTTPSocket::Error, [&](qint64 code) {
      error = code;
      outcome = QStringLiteral("error");
    });
    QObject::connect(&socket, &TrueHTTPSocket::PageDataReceived,
                     [&](const QString&, const InternetHeaders&, const QByteArray& content) {
                       size = content.size();
                       outcome = QStringLiteral("page");
                     });
    QObject::connect(&socket, &TrueHTTPSocket::TooManyRedirects,
                     [&](const QString&, qint64, const InternetHeaders&, const QByteArray&) {
                       outcome = QStringLiteral("too many redirects");
                     });
    socket.Get(address);
    ASSERT_TRUE(WaitUntil([&] { return !outcome.isEmpty(); }, 20000));
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(outcome, QString::fromLatin1(c.outcome));
    }
    if (QLatin1String(c.path) == u"/limit") {
      EXPECT_EQ(size, NetworkPolicy::kBodyLimit);
    }
    // The message says what happened, not that a site could not be reached.
    if (c.error == SocketError::kTooLarge) {
      EXPECT_EQ(socket.GetSocketErrorMsgByCode(c.error), NetworkPolicy::TooLargeMessage());
    }

    // The synchronous form ends the same way.
    if (c.error != 0) {
      QVHTTPSocket sync;
      try {
        sync.Get(address, 30);
        ADD_FAILURE() << "no failure";
      } catch (const HTTPSocketException& e) {
        EXPECT_EQ(e.code, c.error);
      }
    }
  }
  HTTPSecureSocket::CapTimeLimits(0);
  // The program goes on: the next request on the same server is answered.
  server.Route("/fine", HttpReply::Page("fine"));
  QVHTTPSocket socket;
  EXPECT_EQ(socket.Get(server.Url(QStringLiteral("/fine")), 10), QByteArray("fine"));
}

TEST(QtPathPolicyTest, EveryWayTakesTheSamePolicy) {
  const QStringList curl = QVLyricsSocket::CurlArguments(QStringLiteral("https://example.test/"), nullptr);
  const auto after = [&](const char* option) { return curl.value(curl.indexOf(QLatin1String(option)) + 1); };
  EXPECT_EQ(after("--max-redirs"), QString::number(NetworkPolicy::kRedirectLimit));
  EXPECT_EQ(after("--connect-timeout"), QString::number(NetworkPolicy::kConnectTimeLimit));
  EXPECT_EQ(after("--max-filesize"), QString::number(NetworkPolicy::kBodyLimit));
  EXPECT_EQ(after("--max-time"), QString::number(NetworkPolicy::kTotalTimeLimit));
  EXPECT_EQ(after("--proto"), QStringLiteral("=http,https"));
  EXPECT_EQ(after("-A"), NetworkPolicy::kUserAgent);
  QProcessEnvironment helper;
  NetworkPolicy::ToHelperEnvironment(helper, 7);
  EXPECT_EQ(helper.value(QStringLiteral("QV_MAX_BYTES")), QString::number(NetworkPolicy::kBodyLimit));
  EXPECT_EQ(helper.value(QStringLiteral("QV_MAX_REDIRECTS")), QString::number(NetworkPolicy::kRedirectLimit));
  EXPECT_EQ(helper.value(QStringLiteral("QV_CONNECT_TIME")), QString::number(NetworkPolicy::kConnectTimeLimit));
  EXPECT_EQ(helper.value(QStringLiteral("QV_TIME_LIMIT")), QStringLiteral("7"));
  EXPECT_EQ(helper.value(QStringLiteral("QV_USER_AGENT")), NetworkPolicy::kUserAgent);
  QVHTTPSocket socket;
  EXPECT_EQ(socket.TimeLimit, NetworkPolicy::kTotalTimeLimit);
  EXPECT_EQ(socket.requestHeaders.Value(QStringLiteral("User-Agent")), NetworkPolicy::kUserAgent);
}
