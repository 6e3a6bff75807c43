#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>

#include "net/QVSearchSocket.h"
#include "support/DialogScript.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

using testsupport::DialogScript;
using testsupport::HttpFixtureServer;
using testsupport::HttpReply;
using testsupport::WaitUntil;

namespace {

// An engine whose GoSearch fetches one address and whose ErrorEnd answers as told.
struct Engine {
  explicit Engine(const QString& address, bool answer = false) {
    socket.WebsiteName = QStringLiteral("歌詞サイト");
    QObject::connect(&socket, &QVSearchSocket::GoSearch, [this, address] { socket.Get(address); });
    QObject::connect(&socket, &QVSearchSocket::ParseResult, [this](const QByteArray& content) {
      events << QStringLiteral("result ") + QString::fromUtf8(content);
    });
    QObject::connect(&socket, &QVSearchSocket::ErrorEnd, [this, answer](qint64 code, bool* handled) {
      events << QStringLiteral("end %1 after %2 dialogs").arg(code).arg(dialogs.Shown().size());
      *handled = answer;
    });
  }
  bool RunFor(int ms) {
    socket.Search();
    return WaitUntil([this] { return !events.isEmpty(); }, ms);
  }
  DialogScript dialogs;
  QVSearchSocket socket;
  QStringList events;
};

}  // namespace

TEST(QVSearchSocketTest, SearchCycle) {
  HttpFixtureServer server;
  server.Route("/search", HttpReply::Page("hits"));
  server.Route("/empty", HttpReply::Page(""));
  QVSearchSocket lonely;
  EXPECT_EQ(lonely.SelfMaxPage, -1);
  lonely.Search();  // nobody builds a request: nothing happens

  Engine found(server.Url(QStringLiteral("/search?q=%E6%AD%8C")));
  ASSERT_TRUE(found.RunFor(10000));
  EXPECT_EQ(found.events, QStringList({"result hits"}));

  Engine empty(server.Url(QStringLiteral("/empty")));
  EXPECT_FALSE(empty.RunFor(1000));
  EXPECT_EQ(server.Requests().size(), 2);
}

TEST(QVSearchSocketTest, HTTPFailureAsksTheOwnerFirst) {
  HttpFixtureServer server;
  server.Route("/404", HttpReply::Status(404));
  server.Route("/503", HttpReply::Status(503));
  {
    Engine handled(server.Url(QStringLiteral("/404")), true);
    ASSERT_TRUE(handled.RunFor(10000));
    EXPECT_EQ(handled.events, QStringList({"end 404 after 0 dialogs"}));
    EXPECT_TRUE(handled.dialogs.Shown().isEmpty());
  }
  {
    Engine unhandled(server.Url(QStringLiteral("/404")), false);
    unhandled.dialogs.Expect(U("歌詞サイト の検索中に HTTP 404 エラーが発生しました。"));
    ASSERT_TRUE(unhandled.RunFor(10000));
    ASSERT_TRUE(WaitUntil([&] { return unhandled.dialogs.Pending() == 0; }));
    EXPECT_EQ(unhandled.events, QStringList({"end 404 after 0 dialogs"}));
    EXPECT_TRUE(unhandled.dialogs.Shown()[0].Text().contains(U("データが見つかりませんでした。")));
  }
  {
    Engine nameless(server.Url(QStringLiteral("/503")), false);
    nameless.socket.WebsiteName.clear();
    nameless.dialogs.Expect(U("\n の検索中に HTTP 503 エラーが発生しました。"));
    ASSERT_TRUE(nameless.RunFor(10000));
    ASSERT_TRUE(WaitUntil([&] { return nameless.dialogs.Pending() == 0; }));
  }
}

TEST(QVSearchSocketTest, TooManyRedirects) {
  HttpFixtureServer server;
  server.Route("/loop", HttpReply::Redirect(302, "/loop"));
  Engine engine(server.Url(QStringLiteral("/loop")));
  engine.socket.MaxRedirects = 0;
  engine.dialogs.Expect(U("リダイレクトの数が多すぎます。"));
  ASSERT_TRUE(engine.RunFor(10000));
  ASSERT_TRUE(WaitUntil([&] { return engine.dialogs.Pending() == 0; }));
  EXPECT_EQ(engine.events, QStringList({"end 302 after 0 dialogs"}));
  EXPECT_TRUE(engine.dialogs.Shown()[0].Text().contains(U("（URL: ") + server.Url(QStringLiteral("/loop")) + U("）")));
}

TEST(QVSearchSocketTest, SocketErrorsShowTheDialogFirstExceptForAClosedConnection) {
  HttpFixtureServer server;
  server.Route("/slow", HttpReply::Page("late").Delay(2000));
  {
    Engine cancelled(server.Url(QStringLiteral("/slow")), true);
    cancelled.socket.Search();
    cancelled.socket.Close();
    EXPECT_EQ(cancelled.events, QStringList({"end 0 after 0 dialogs"}));
    EXPECT_TRUE(cancelled.dialogs.Shown().isEmpty());
  }
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  Engine refused(QStringLiteral("http://127.0.0.1:%1/").arg(port), true);
  refused.dialogs.Expect(U("歌詞サイト の接続中にソケットエラー（22）が発生しました。"));
  ASSERT_TRUE(refused.RunFor(10000));
  EXPECT_EQ(refused.events, QStringList({"end 0 after 1 dialogs"}));
}
