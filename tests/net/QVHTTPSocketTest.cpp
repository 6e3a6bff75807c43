#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/App.h"
#include "net/QVHTTPSocket.h"
#include "prefs/modPrefs.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"

using testsupport::HttpFixtureServer;
using testsupport::HttpReply;

namespace {

// Puts the proxy preferences back after each test.
class QVHTTPSocketTest : public ::testing::Test {
 protected:
  void TearDown() override {
    modPrefs::connection_proxyEnabled = false;
    modPrefs::x_runtimeProxyEnabled = true;
    modPrefs::connection_proxyHost.clear();
    modPrefs::connection_proxyPort = 80;
    modPrefs::connection_proxyUsername.clear();
    modPrefs::connection_proxyPassword.clear();
  }
};

}  // namespace

TEST_F(QVHTTPSocketTest, ProxyFromPreferences) {
  struct Row {
    bool enabled, runtime;
    qint64 port;
    bool expectProxy;
    qint64 expectPort, expectPref;
  } rows[] = {
      {true, true, 8080, true, 8080, 8080},    {true, true, -1, true, 80, 80},
      {true, true, 70000, true, 80, 80},       {true, true, 0, true, 0, 0},
      {true, true, 65535, true, 65535, 65535}, {true, false, 70000, false, 0, 70000},
      {false, true, 70000, false, 0, 70000},
  };
  for (const Row& r : rows) {
    modPrefs::connection_proxyEnabled = r.enabled;
    modPrefs::x_runtimeProxyEnabled = r.runtime;
    modPrefs::connection_proxyHost = QStringLiteral("proxy.example.org");
    modPrefs::connection_proxyPort = r.port;
    modPrefs::connection_proxyUsername = QStringLiteral("me");
    modPrefs::connection_proxyPassword = QStringLiteral("secret");
    QVHTTPSocket s;
    EXPECT_EQ(s.HTTPProxyAddress, r.expectProxy ? QStringLiteral("proxy.example.org") : QString()) << r.port;
    EXPECT_EQ(s.HTTPProxyPort, r.expectPort) << r.port;
    EXPECT_EQ(s.HTTPProxyUser, r.expectProxy ? QStringLiteral("me") : QString()) << r.port;
    EXPECT_EQ(s.HTTPProxyPassword, r.expectProxy ? QStringLiteral("secret") : QString()) << r.port;
    EXPECT_EQ(modPrefs::connection_proxyPort, r.expectPref) << r.port;
    EXPECT_EQ(s.requestHeaders.Value(QStringLiteral("User-Agent")), QVHTTPSocket::kUserAgent);
    EXPECT_EQ(s.requestHeaders.Value(QStringLiteral("Connection")), QStringLiteral("close"));
  }
}

TEST_F(QVHTTPSocketTest, RequestsGoThroughTheProxyWithItsCredentials) {
  HttpFixtureServer proxy;
  proxy.RequireProxyAuth("me", "s3cret");
  proxy.Route("/version", HttpReply::Page("{}", "application/json"));
  modPrefs::connection_proxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  modPrefs::connection_proxyPort = proxy.Port();
  modPrefs::connection_proxyUsername = QStringLiteral("me");
  modPrefs::connection_proxyPassword = QStringLiteral("s3cret");
  QVHTTPSocket s;
  QSignalSpy page(&s, &QVHTTPSocket::PageDataReceived);
  s.Get(QStringLiteral("http://service.example.org/version"));
  ASSERT_TRUE(page.wait(10000));
  const auto& last = proxy.Requests().last();
  EXPECT_EQ(last.target, QByteArray("http://service.example.org/version"));
  EXPECT_EQ(last.Header("User-Agent"), QVHTTPSocket::kUserAgent.toLatin1());
  EXPECT_EQ(last.Header("Connection").toLower(), QByteArray("close"));
}

TEST_F(QVHTTPSocketTest, OnlyAHostNotReachedFlushesTheDNSCacheBeforeTheErrorIsReported) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  HttpFixtureServer site;
  site.Route("/page", HttpReply::Page("page"));
  const QTemporaryDir dir;
  struct Case {
    QString address;
    QString file;  // empty: the answer stays in memory
    qint64 error;
    bool flushed;
  };
  const Case cases[] = {
      {QStringLiteral("http://127.0.0.1:%1/").arg(port), QString(), SocketError::kCouldNotConnect, true},
      // An empty service host, as the version check has by default, and a file that cannot be written.
      {QString(), QString(), SocketError::kUnsupportedAddress, false},
      {site.Url(QStringLiteral("/page")), dir.filePath(QStringLiteral("missing/folder/page")),
       SocketError::kFileNotWritten, false},
  };
  for (const Case& c : cases) {
    QVHTTPSocket s;
    qsizetype logAtError = -1;
    QObject::connect(&s, &QVHTTPSocket::Error, [&] { logAtError = App::DebugEventBuffer.size(); });
    const qsizetype before = App::DebugEventBuffer.size();
    QSignalSpy error(&s, &QVHTTPSocket::Error);
    if (c.file.isEmpty())
      s.Get(c.address);
    else
      s.Get(c.address, c.file);
    ASSERT_TRUE(error.wait(10000)) << c.error;
    EXPECT_EQ(error[0][0].toLongLong(), c.error);
    EXPECT_EQ(App::DebugEventBuffer.mid(before, logAtError - before).join(u'\n').contains(u"Flushing System DNS Cache"),
              c.flushed)
        << c.error;
  }
}

TEST_F(QVHTTPSocketTest, HTTPStatusExplanations) {
  QVHTTPSocket s;
  const QString ok = s.GetHTTPErrorMsgByCode(200);
  EXPECT_TRUE(ok.startsWith(U("操作は問題なく完了したか")));
  EXPECT_EQ(s.GetHTTPErrorMsgByCode(0), ok);
  EXPECT_EQ(s.GetHTTPErrorMsgByCode(399), ok);
  EXPECT_TRUE(s.GetHTTPErrorMsgByCode(404).startsWith(U("データが見つかりませんでした。")));
  EXPECT_TRUE(s.GetHTTPErrorMsgByCode(414).startsWith(U("URL の長さの上限")));
  const QString refused = s.GetHTTPErrorMsgByCode(405);
  EXPECT_TRUE(refused.startsWith(U("何らかの理由で、サーバに拒否されました。")));
  EXPECT_EQ(s.GetHTTPErrorMsgByCode(413), refused);
  EXPECT_EQ(s.GetHTTPErrorMsgByCode(499), refused);
  EXPECT_EQ(
      s.GetHTTPErrorMsgByCode(502),
      U("サーバに問題が発生しているため、データを受信できませんでした（502）。一時的な問題である可能性が高いので、後"
        "でもう一度お試しください。問題が解決しない場合は、開発者までご連絡ください。"));
  EXPECT_TRUE(s.GetHTTPErrorMsgByCode(503).startsWith(U("サーバが混雑している")));
  EXPECT_TRUE(s.GetHTTPErrorMsgByCode(505).startsWith(U("サーバはこのバージョンのHTTP")));
  for (qint64 code : {402, 600, -1})
    EXPECT_EQ(s.GetHTTPErrorMsgByCode(code), U("不明なエラーが発生しました。エラー番号（") + QString::number(code) +
                                                 U("）と行った操作について、開発者までご連絡ください。"));
}

TEST_F(QVHTTPSocketTest, SocketErrorExplanations) {
  QVHTTPSocket s;
  for (qint64 code : {101, 104, 105, 106, 1005})
    EXPECT_EQ(s.GetSocketErrorMsgByCode(code),
              U("不明なエラー（") + QString::number(code) +
                  U("）が発生しました。コンピュータを再起動することで、この問題を解決できる場合があります。"));
  s.Get(QStringLiteral("http://lyrics.example.invalid:1/page"));
  s.Close();
  // A site never reached is explained as a download explains it, and not called unusable.
  EXPECT_EQ(s.GetSocketErrorMsgByCode(103),
            U("歌詞サイト“lyrics.example.invalid”が見つかりませんでした。インターネットへの接続をご確認ください。"));
  EXPECT_EQ(s.GetSocketErrorMsgByCode(22),
            U("歌詞サイト“lyrics.example.invalid”に接続できませんでした。サイトが停止しているか、インターネットに接続"
              "できない状態の可能性があります。"));
  EXPECT_EQ(s.GetSocketErrorMsgByCode(107), U("ポート番号が不正です。"));
}
