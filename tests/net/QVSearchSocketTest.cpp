#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>

#include "net/QVSearchSocket.h"
#include "support/DialogScript.h"
#include "support/HttpFixtureServer.h"
#include "support/MisbehavingProxy.h"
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
    // The failure comes worded with the end; the owner tells it (no box of the socket's own).
    QObject::connect(&socket, &QVSearchSocket::ErrorEnd, [this, answer](qint64 code, bool* handled) {
      const QVSearchSocket::Failure& f = socket.LastFailure;
      events << QStringLiteral("end %1: %2").arg(code).arg(f.cause + u'|' + f.site + f.message);
      explanation = f.explanation;
      *handled = answer;
    });
  }
  bool RunFor(int ms) {
    socket.Search();
    return WaitUntil([this] { return !events.isEmpty(); }, ms);
  }
  DialogScript dialogs;  // none is expected
  QVSearchSocket socket;
  QStringList events;
  QString explanation;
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

// Each failure comes worded for the owner with its end: its cause, the site's name and what followed, and
// why; the owner's answer does not change the words, and the socket shows no box itself. A closed
// connection (a cancelled search) is no failure to tell.
TEST(QVSearchSocketTest, AFailureIsWordedForTheOwnerAndShownByNone) {
  HttpFixtureServer server;
  server.Route("/404", HttpReply::Status(404));
  server.Route("/503", HttpReply::Status(503));
  server.Route("/loop", HttpReply::Redirect(302, "/loop"));
  server.Route("/slow", HttpReply::Page("late").Delay(2000));
  const struct {
    const char* name;
    QString address;
    bool answer;
    QString event, because;
  } cases[] = {
      {"handled HTTP error", server.Url(QStringLiteral("/404")), true,
       U("end 404: HTTP 404|歌詞サイト の検索中に HTTP 404 エラーが発生しました。"),
       U("データが見つかりませんでした。")},
      {"unhandled HTTP error", server.Url(QStringLiteral("/503")), false,
       U("end 503: HTTP 503|歌詞サイト の検索中に HTTP 503 エラーが発生しました。"), U("サーバが混雑している")},
      {"too many redirects", server.Url(QStringLiteral("/loop")), false,
       U("end 302: redirects|リダイレクトの数が多すぎます。"),
       U("（URL: ") + server.Url(QStringLiteral("/loop")) + U("）")},
      {"nothing listens", QStringLiteral("http://127.0.0.1:%1/").arg(testsupport::ClosedPort()), false,
       U("end 0: socket 22|歌詞サイト の接続中にソケットエラー（22）が発生しました。"), U("に接続できませんでした。")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine(c.address, c.answer);
    engine.socket.MaxRedirects = 0;
    ASSERT_TRUE(engine.RunFor(10000));
    EXPECT_EQ(engine.events, QStringList({c.event}));
    EXPECT_TRUE(engine.explanation.contains(c.because)) << engine.explanation.toStdString();
    EXPECT_TRUE(engine.dialogs.Shown().isEmpty());
  }
  Engine cancelled(server.Url(QStringLiteral("/slow")));
  cancelled.socket.Search();
  cancelled.socket.Close();
  EXPECT_EQ(cancelled.events, QStringList({U("end 0: |")}));
}
