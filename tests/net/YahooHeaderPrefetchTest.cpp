// The header request before a Yahoo! Music download: cookies into the shared store, never a wait
// inside the caller, and nothing left over after a Stop.

#include <gtest/gtest.h>

#include <QTcpServer>

#include "app/App.h"
#include "net/CookieManager.h"
#include "net/YahooHeaderPrefetch.h"
#include "support/DialogScript.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

using testsupport::HttpReply;
using testsupport::WaitUntil;

namespace {

class YahooHeaderPrefetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App::DebugEventBuffer.clear();
    prefetch.SetCookieManager(store);
    QObject::connect(&prefetch, &YahooHeaderPrefetch::Finished, [this](const QString& a) { finished << a; });
  }
  // The debug log without the DNS-cache lines that every socket error brings.
  QStringList PrefetchLog() const { return App::DebugEventBuffer.filter(QStringLiteral("prefetch")); }

  testsupport::HttpFixtureServer server;
  testsupport::DialogScript dialogs;  // any dialog fails the test
  std::shared_ptr<CookieManager> store = std::make_shared<CookieManager>();
  YahooHeaderPrefetch prefetch;
  QStringList finished;
};

}  // namespace

TEST_F(YahooHeaderPrefetchTest, HeadersArriveWithoutWaitingInsideTheCall) {
  server.Route("/lyrics/Y1/", HttpReply::Status(404).Header("Set-Cookie", "B=abc; Path=/"));
  const QString address = server.Url(QStringLiteral("/lyrics/Y1/"));
  prefetch.Start(address);
  EXPECT_TRUE(prefetch.IsRunning());
  EXPECT_TRUE(finished.isEmpty());  // returned at once; the answer comes from the event loop
  ASSERT_TRUE(WaitUntil([this] { return !finished.isEmpty(); }));
  EXPECT_EQ(finished, QStringList{address});
  EXPECT_FALSE(prefetch.IsRunning());
  EXPECT_EQ(server.Requests().first().method, QByteArray("HEAD"));
  // The status does not matter: the cookies do, and no dialog or log line comes of it.
  EXPECT_EQ(store->GetCookiesAsString(URL(address)), U("B=abc"));
  EXPECT_TRUE(PrefetchLog().isEmpty());
  // Nothing more arrives later.
  QTest::qWait(200);
  EXPECT_EQ(finished.size(), 1);
}

TEST_F(YahooHeaderPrefetchTest, FailureOrSilenceIsLoggedAndTheDownloadGoesOn) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString refused = QStringLiteral("http://127.0.0.1:%1/lyrics/Y1/").arg(closed.serverPort());
  closed.close();
  server.Route("/slow", HttpReply::Status(200).Delay(3000));
  prefetch.TimeLimit = 1;
  for (const QString& address : {refused, server.Url(QStringLiteral("/slow"))}) {
    finished.clear();
    App::DebugEventBuffer.clear();
    prefetch.Start(address);
    ASSERT_TRUE(WaitUntil([this] { return !finished.isEmpty(); }, 5000)) << address.toStdString();
    EXPECT_EQ(finished, QStringList{address});
    EXPECT_EQ(PrefetchLog(),
              QStringList{U("Error: DownloadURL: failed to prefetch Yahoo! Music headers: socket error 22")});
  }
}

TEST_F(YahooHeaderPrefetchTest, CancelledDuringTheWaitNothingFollows) {
  server.Route("/lyrics/Y2/", HttpReply::Status(200).Header("Set-Cookie", "B=late; Path=/").Delay(500));
  prefetch.Start(server.Url(QStringLiteral("/lyrics/Y2/")));
  QTest::qWait(100);
  prefetch.Cancel();
  EXPECT_FALSE(prefetch.IsRunning());
  QTest::qWait(1000);
  EXPECT_TRUE(finished.isEmpty());
  EXPECT_TRUE(PrefetchLog().isEmpty());
}

TEST_F(YahooHeaderPrefetchTest, ALaterStartReplacesTheEarlierOne) {
  server.Route("/first", HttpReply::Status(200).Delay(500));
  server.Route("/second", HttpReply::Status(200));
  prefetch.Start(server.Url(QStringLiteral("/first")));
  prefetch.Start(server.Url(QStringLiteral("/second")));
  ASSERT_TRUE(WaitUntil([this] { return !finished.isEmpty(); }));
  QTest::qWait(800);
  EXPECT_EQ(finished, QStringList{server.Url(QStringLiteral("/second"))});
}
