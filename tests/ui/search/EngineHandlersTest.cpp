// The search window's engine handlers, called by their names as the rest of the program calls them:
// each reaches the session's step for its own engine (the page it reads, the request it sends, its
// error rule), against fixture sites on 127.0.0.1.

#include <QSignalSpy>
#include <functional>

#include "SearchWindowFixture.h"
#include "net/QVSearchSocket.h"
#include "sites/SiteHosts.h"
#include "support/Fixtures.h"
#include "support/HttpFixtureServer.h"

namespace searchwindowtest {
namespace {

using testsupport::HttpReply;
using testsupport::ReadFixture;

using Socket = std::function<QVSearchSocket*(const winSearch&)>;

const QLatin1StringView kSiteHosts[] = {SiteHosts::kUtaMapHost, SiteHosts::kUtaNetHost,
                                        SiteHosts::kLyricsSearchEngineSearchHost};

class EngineHandlersTest : public SearchWindowTest {
 protected:
  void SetUp() override {
    SearchWindowTest::SetUp();
    // Any further page an engine asks for stays on loopback.
    for (const QLatin1StringView host : kSiteHosts) SiteHosts::SetTestOrigin(host, server.Url(QString()));
    server.Route("/", HttpReply::Status(404));
  }
  void TearDown() override {
    for (const QLatin1StringView host : kSiteHosts) SiteHosts::SetTestOrigin(host, QString());
    SearchWindowTest::TearDown();
  }
  QStringList Titles() const {
    QStringList titles;
    for (const LyricsSearchResultRef& hit : List()->Model()) titles << hit->Title;
    return titles;
  }

  testsupport::HttpFixtureServer server;
};

TEST_F(EngineHandlersTest, ParseResultListsThePageThroughItsOwnEngine) {
  const struct {
    std::function<void(winSearch&, const QByteArray&)> parse;
    Socket socket;
    QString fixture;
    QString firstTitle;
  } rows[] = {
      {&winSearch::SUtamap_ParseResult, &winSearch::SUtamap, QStringLiteral("search/utamap_sjis.html"), U("桜の雨&風")},
      {&winSearch::SUtanet_ParseResult, &winSearch::SUtanet, QStringLiteral("search/utanet.html"), U("恋 & 愛")},
      {&winSearch::SLyricsSearchEngine_ParseResult, &winSearch::SLyricsSearchEngine,
       QStringLiteral("search/lyricssearchengine_latin1.html"), QStringLiteral("Don't Stop & Go")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fixture.toStdString());
    List()->Reset();
    row.parse(*window, ReadFixture(row.fixture));
    ASSERT_FALSE(List()->Model().isEmpty());
    EXPECT_EQ(Titles().first(), row.firstTitle);
    QVSearchSocket* socket = row.socket(*window);
    EXPECT_TRUE(WaitUntil([socket] { return socket->Done; }));
  }
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(EngineHandlersTest, GoSearchSendsTheEnginesRequestAndErrorEndAppliesItsRule) {
  // GoSearch: the engine's own request, or none for an engine that sends nothing.
  const struct {
    std::function<void(winSearch&)> go;
    Socket socket;
    QByteArray target;  // empty: no request
  } goRows[] = {
      {&winSearch::SUtamap_GoSearch, &winSearch::SUtamap, "/searchkasi.php"},
      {&winSearch::SSing365_GoSearch, &winSearch::SSing365, QByteArray()},
  };
  server.Route("/searchkasi.php", HttpReply::Page(ReadFixture(QStringLiteral("search/utamap_none.html"))));
  for (const auto& row : goRows) {
    SCOPED_TRACE(row.target.toStdString());
    server.ClearRequests();
    row.go(*window);
    QVSearchSocket* socket = row.socket(*window);
    ASSERT_TRUE(WaitUntil([socket] { return socket->Done; }));
    if (row.target.isEmpty()) {
      EXPECT_TRUE(server.Requests().isEmpty());
    } else {
      ASSERT_EQ(server.Requests().size(), 1);
      EXPECT_TRUE(server.Requests()[0].target.startsWith(row.target));
    }
  }

  // ErrorEnd: the engine ends; its rule says whether a dialog is left to show and whether the user is
  // asked to sign in again (that window is tested in ui/signin).
  QObject::disconnect(window, &winSearch::ReauthenticationRequested, nullptr, nullptr);
  QSignalSpy signIn(window, &winSearch::ReauthenticationRequested);
  const struct {
    std::function<bool(winSearch&, qint64)> error;
    Socket socket;
    qint64 code;
    bool handled;
    qsizetype signIns;
  } errorRows[] = {
      {&winSearch::SUtanet_ErrorEnd, &winSearch::SUtanet, 404, true, 0},
      {&winSearch::SUtanet_ErrorEnd, &winSearch::SUtanet, 500, false, 0},
      {&winSearch::SUtamap_ErrorEnd, &winSearch::SUtamap, 404, false, 0},
      {&winSearch::SExtraEngine_ErrorEnd, &winSearch::SExtraEngine, 403, true, 1},
  };
  for (const auto& row : errorRows) {
    QVSearchSocket* socket = row.socket(*window);
    SCOPED_TRACE(socket->objectName().toStdString() + " " + std::to_string(row.code));
    signIn.clear();
    socket->Done = false;
    EXPECT_EQ(row.error(*window, row.code), row.handled);
    EXPECT_TRUE(socket->Done);
    EXPECT_EQ(signIn.size(), row.signIns);
  }
}

}  // namespace
}  // namespace searchwindowtest
