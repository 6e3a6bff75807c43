// The web-search sign-in window: its web view comes from a module loaded when the window first opens
// a page. A module that is missing or wrong gives a message and leaves the rest working; the real
// one shows a local fixture page. The cases that must find the web engine not yet loaded come first.

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include "controls/ContextMenuDriver.h"
#include "net/ProxySettings.h"
#include "prefs/modPrefs.h"
#include "support/HttpFixtureServer.h"
#include "ui/search/SearchWindowFixture.h"
#include "ui/search/winZelvano.h"

namespace searchwindowtest {
namespace {

using testsupport::HttpReply;

bool WebEngineMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngine");
}

class SignInTest : public SearchWindowTest {
 protected:
  void SetUp() override {
    SearchWindowTest::SetUp();
    previousAddress_ = winZelvano::SignInAddress;
    previousBrowser_ = winZelvano::OpenInBrowser;
    previousModule_ = winZelvano::ViewModulePath;
    winZelvano::SignInAddress = [this] { return address; };
    winZelvano::OpenInBrowser = [this](const QString& url) { browsed << url; };
  }
  void TearDown() override {
    delete winZelvano::existing();
    winZelvano::SignInAddress = previousAddress_;
    winZelvano::OpenInBrowser = previousBrowser_;
    winZelvano::ViewModulePath = previousModule_;
    SearchWindowTest::TearDown();
  }
  testsupport::HttpFixtureServer server;
  QString address;
  QStringList browsed;

 private:
  std::function<QString()> previousAddress_;
  std::function<void(const QString&)> previousBrowser_;
  std::function<QString()> previousModule_;
};

TEST_F(SignInTest, WithoutAServiceThereIsAMessageAndNoWindow) {
  dialogs.Expect(U("Web 検索のサインインページが設定されていません。"));
  Q_EMIT window->ReauthenticationRequested();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.Pending(), 0);
  EXPECT_FALSE(winZelvano::existing() && winZelvano::existing()->isVisible());
  EXPECT_FALSE(WebEngineMapped());
}

TEST_F(SignInTest, AModuleThatCannotLoadGivesAMessageAndTheRestWorks) {
  // This test program does not link the web engine: nothing has loaded it yet.
  ASSERT_FALSE(WebEngineMapped());
  address = server.Url(QStringLiteral("/quavero/auth/"));
  QTemporaryDir dir;
  QFile junk(dir.filePath(QStringLiteral("quavero-signin.so")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly) && junk.write("not a library") > 0);
  junk.close();
  const QString wrongPlugin =
      QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqoffscreen.so");
  ASSERT_TRUE(QFile::exists(wrongPlugin));
  for (const QString& module :
       {dir.filePath(QStringLiteral("missing/quavero-signin.so")), junk.fileName(), wrongPlugin}) {
    SCOPED_TRACE(module.toStdString());
    winZelvano::ViewModulePath = [=] { return module; };
    dialogs.Expect(U("Web 検索のサインイン画面を開けません。"));
    Q_EMIT window->ReauthenticationRequested();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.Pending(), 0);
    EXPECT_TRUE(dialogs.Shown().last().Text().contains(module));
    EXPECT_FALSE(winZelvano::existing() && winZelvano::existing()->isVisible());
  }
  EXPECT_TRUE(server.Requests().isEmpty());
  EXPECT_FALSE(WebEngineMapped());
  // The search window goes on: a hit chosen in its list is still queued for download.
  List()->AddResult(Hit(QStringLiteral("Song"), QStringLiteral("Artist"), 1), true);
  ShowActive(List());
  ForgetQueued();
  List()->SetSelected(0, true);
  QTest::keyClick(List(), Qt::Key_Return);
  EXPECT_EQ(Queued(), QStringList{QStringLiteral("https://lyrics.test/Song")});
}

TEST_F(SignInTest, ARefusalShowsTheSignInPageWhichEndsOnAboutClose) {
  // The page sends one link elsewhere (to the browser), one that is no web page (dropped), then ends.
  server.Route("/quavero/auth/",
               HttpReply::Page("<html><head><title>Sign in</title></head><body><script>"
                               "setTimeout(() => { location.href = 'https://elsewhere.test/help'; }, 200);"
                               "setTimeout(() => { location.href = 'file:///etc/passwd'; }, 400);"
                               "setTimeout(() => { location.href = 'ABOUT:Close'; }, 800);"
                               "</script></body></html>"));
  address = server.Url(QStringLiteral("/quavero/auth/"));
  // The web-search engine's refusal is what asks for the sign-in; the module loads then.
  Q_EMIT window->ReauthenticationRequested();
  winZelvano* signIn = winZelvano::existing();
  ASSERT_TRUE(signIn);
  EXPECT_TRUE(WebEngineMapped());
  EXPECT_TRUE(signIn->isVisible());
  EXPECT_EQ(signIn->size(), QSize(600, 700));
  const auto title = [&] { return signIn->ZVViewer()->property("title").toString(); };
  EXPECT_TRUE(WaitUntil([&] { return title() == QStringLiteral("Sign in"); }, 30000));
  // A second refusal while it shows does not reload it.
  Q_EMIT window->ReauthenticationRequested();
  EXPECT_EQ(App::DebugEventBuffer.count(QStringLiteral("Checkpoint: skip reloading ZV auth window")), 1);
  ASSERT_TRUE(WaitUntil([&] { return !signIn->isVisible(); }, 30000));
  EXPECT_EQ(browsed, QStringList{QStringLiteral("https://elsewhere.test/help")});
  EXPECT_EQ(server.Requests().first().target, "/quavero/auth/");

  // A title beginning with "about:" ends it too; a title with it further in does not.
  signIn->ZVViewer_TitleChanged(QStringLiteral("Wait about:"));
  signIn->show();
  signIn->ZVViewer_TitleChanged(QStringLiteral("Wait about:"));
  EXPECT_TRUE(signIn->isVisible());
  EXPECT_FALSE(signIn->ZVViewer_CancelLoad(QUrl(QStringLiteral("about:closed"))));
  signIn->ZVViewer_TitleChanged(QStringLiteral("About:done"));
  EXPECT_FALSE(signIn->isVisible());
}

// The web engine goes the program's one route, also after a change of the proxy preference while the
// program runs: the page of a host only the proxy can reach comes through the configured proxy.
TEST_F(SignInTest, TheSignInPageGoesTheRouteOfTheProxyPreferenceAsItIsNow) {
  server.Route("/quavero/auth/", [](const testsupport::HttpRequest& request) {
    const bool proxied = request.target.startsWith("http://");
    return HttpReply::Page(proxied ? "<html><head><title>Through the proxy</title></head></html>"
                                   : "<html><head><title>Direct</title></head></html>");
  });
  const auto title = [] { return winZelvano::existing()->ZVViewer()->property("title").toString(); };
  address = server.Url(QStringLiteral("/quavero/auth/"));
  Q_EMIT window->ReauthenticationRequested();
  ASSERT_TRUE(winZelvano::existing());
  EXPECT_TRUE(WaitUntil([&] { return title() == u"Direct"; }, 30000)) << title().toStdString();
  winZelvano::existing()->hide();

  modPrefs::connection_proxyEnabled = true;
  modPrefs::x_runtimeProxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  modPrefs::connection_proxyPort = server.Port();
  address = QStringLiteral("http://signin.quavero.test/quavero/auth/");
  Q_EMIT window->ReauthenticationRequested();
  EXPECT_TRUE(WaitUntil([&] { return title() == u"Through the proxy"; }, 30000)) << title().toStdString();
  ASSERT_FALSE(server.Requests().isEmpty());
  EXPECT_EQ(server.Requests().last().target, QByteArray("http://signin.quavero.test/quavero/auth/"));
  modPrefs::connection_proxyEnabled = false;
  ProxySettings::RouteQtRequests();
}

}  // namespace
}  // namespace searchwindowtest
