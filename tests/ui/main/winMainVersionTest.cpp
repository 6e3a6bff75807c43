// The version request the main window sends as it opens, and how its failures are logged.

#include "MainWindowFixture.h"
#include "net/QVHTTPSocket.h"
#include "net/URL.h"
#include "support/HttpFixtureServer.h"
#include "support/ServiceSettingsOverride.h"
#include "support/Wait.h"

namespace mainwindowtest {
namespace {

using testsupport::HttpReply;

// Checks the version request that goes out when the main window is built, using a local HTTP
// server in place of the service. The outcome is read from App::DebugEventBuffer, where the
// checker logs it, so the tests wait for that buffer to fill. The server, its route and the
// settings override must be ready before winMain::instance() is called.
TEST_F(MainWindowTest, WithoutAVersionServiceNoRequestIsMade) {
  winMain::instance();
  // Gives a request time to fail and log a line of its own; the buffer must still hold the
  // checkpoint alone.
  QTest::qWait(100);
  EXPECT_EQ(App::DebugEventBuffer,
            QStringList{QStringLiteral("Checkpoint: VersionChecker: No version service is configured")});
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(MainWindowTest, OpeningAsksTheVersionServiceOnce) {
  testsupport::HttpFixtureServer server;
  const testsupport::ServiceSettingsOverride settings("[version]\nhost=" + server.Url(QString()).toUtf8() + "\n");
  // The cookie set below belongs to this same server, so the empty Cookie header checked later
  // cannot be explained by a different host.
  server.Route("/quavero/version/04/", HttpReply::Status(404));
  // The page sockets' cookies never go to the version service.
  App::HTTPCookieManager->SetCookie(URL(server.Url(QStringLiteral("/"))), QStringLiteral("session=1; Path=/"));
  winMain::instance();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !App::DebugEventBuffer.isEmpty(); }, 5000));
  EXPECT_EQ(App::DebugEventBuffer, QStringList{QStringLiteral("Error: VersionChecker: HTTP error (404)")});
  // Shows that the 404 is not followed by a second try, and guards the at(0) below.
  ASSERT_EQ(server.Requests().size(), 1);
  const testsupport::HttpRequest& request = server.Requests().at(0);
  const QByteArray agent = "Quavero/" + modVersion::SVersion().toUtf8() + "/Linux";
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.Path(), "/quavero/version/04/?" + modVersion::SystemURLArgument.toUtf8());
  EXPECT_EQ(request.Header("User-Agent"), agent);
  EXPECT_EQ(request.Header("X-Quavero-Info"), agent);
  EXPECT_EQ(request.Header("Connection"), "close");
  // Headers returns the values as a list, so this also rules out a second Accept line.
  EXPECT_EQ(request.Headers("Accept"), QList<QByteArray>{"*/*"});
  EXPECT_EQ(request.Headers("Accept-Language"), QList<QByteArray>{"en"});
  EXPECT_TRUE(request.Header("Cookie").isEmpty());
  // The cookie manager is shared by the whole program, so the session cookie is removed for later
  // tests.
  App::HTTPCookieManager->GetAllCookies().clear();
}

TEST_F(MainWindowTest, VersionFailuresAreLogged) {
  struct Case {
    HttpReply reply;
    QString logged;
  };
  // The redirect leads back to its own address and never ends, so only the checker's limit on
  // redirects can stop it.
  const Case cases[] = {
      {HttpReply::Status(503), QStringLiteral("Error: VersionChecker: HTTP error (503)")},
      {HttpReply::Redirect(302, "/quavero/version/04/"),
       QStringLiteral("Error: VersionChecker: Too many HTTP redirects")},
  };
  for (const Case& c : cases) {
    testsupport::HttpFixtureServer server;
    const testsupport::ServiceSettingsOverride settings("[version]\nhost=" + server.Url(QString()).toUtf8() + "\n");
    server.Route("/quavero/version/04/", c.reply);
    // The line left by the previous round would otherwise end the wait below at once.
    App::DebugEventBuffer.clear();
    winMain* w = winMain::instance();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !App::DebugEventBuffer.isEmpty(); }, 5000));
    EXPECT_EQ(App::DebugEventBuffer, QStringList{c.logged});
    // The window goes before the server and the settings override, which end with the round, and
    // the next instance() then sends a new request.
    delete w;
  }
}

}  // namespace
}  // namespace mainwindowtest
