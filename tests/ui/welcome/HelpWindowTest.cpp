// The help window: the bundled pages from the Help command, the link rules, the help service's page
// when one is configured, its failures, the browser fallback and the window's two commands.

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "WelcomeFixture.h"
#include "net/HTTPSecureSocket.h"
#include "net/NetworkPolicy.h"
#include "prefs/modPrefs.h"
#include "support/BrowserOpener.h"
#include "support/DialogScript.h"
#include "support/HttpFixtureServer.h"
#include "support/MisbehavingProxy.h"
#include "support/QtGTest.h"
#include "support/ServiceSettingsOverride.h"
#include "support/Wait.h"
#include "ui/welcome/HelpViewer.h"
#include "ui/welcome/winHelp.h"

namespace {

// Takes the mail program's part.
class MailOpener : public QObject {
  Q_OBJECT
 public:
  // Qt looks the slot up by the name "Open" at run time, so it must stay a slot taking one QUrl. A
  // rename would still compile, but mailto links would no longer be recorded.
  MailOpener() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "Open"); }
  // URL handlers are registered for the whole process. Without this, Qt would keep a pointer to a
  // destroyed object for later tests.
  ~MailOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
  QStringList opened;
 public Q_SLOTS:
  void Open(const QUrl& url) { opened.append(url.toString()); }
};

// Drives the help through its public entry points, the Help menu command and App::ShowHelp, then
// inspects the one window that winHelp::existing() reports. The viewer switch and the event log
// are shared by all tests in the process, so the fixture resets them around each one.
class HelpWindowTest : public welcometest::WelcomeFixture {
 protected:
  void SetUp() override {
    WelcomeFixture::SetUp();
    // Installed before any test body runs, because the first test reaches the help by its command
    // name through App::MenuCommand.
    _ApplicationAddMenuHandlers();
    // Some tests search the log for a phrase, and a line left by an earlier test would satisfy
    // them wrongly.
    App::DebugEventBuffer.clear();
  }
  void TearDown() override {
    // One test switches the viewer off. Restoring it here rather than in that test also covers an
    // ASSERT that leaves the test early.
    HTMLViewer::Supported = true;
    WelcomeFixture::TearDown();
  }
  // Looks the window up without creating it, so a non-null result proves that the code under test
  // created and showed it. A hidden window counts as absent.
  static winHelp* ShownHelp() {
    winHelp* w = winHelp::existing();
    return w && w->isVisible() ? w : nullptr;
  }
  // A click on a link of the page shown, as the viewer reports it.
  static void ClickLink(const QString& href) { Q_EMIT winHelp::existing()->HelpArea()->anchorClicked(QUrl(href)); }
};

TEST_F(HelpWindowTest, TheHelpCommandShowsTheBundledPagesAndTheirLinksStayInside) {
  App::MenuCommand(QStringLiteral("HelpHelp"));
  winHelp* w = ShownHelp();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->HelpArea()->Address(), winHelp::kHomePage);
  EXPECT_EQ(w->windowTitle(), U(u8"目次 − Quaveroヘルプ"));
  // It opens in the middle of the screen, not where the window manager drops a window without a place;
  // on a screen too small for it, its top-left corner stays on the screen.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect placed = w->geometry();
  // Each axis is judged by itself. On an 800 by 600 screen an 850 by 450 window must start at the
  // left edge yet be centred vertically. Two pixels of slack absorb the rounding in
  // QRect::center().
  if (placed.width() < screen.width())
    EXPECT_LE(qAbs(placed.center().x() - screen.center().x()), 2);
  else
    EXPECT_EQ(placed.left(), screen.left());
  if (placed.height() < screen.height())
    EXPECT_LE(qAbs(placed.center().y() - screen.center().y()), 2);
  else
    EXPECT_EQ(placed.top(), screen.top());
  ClickLink(QStringLiteral("copyright.html"));
  EXPECT_EQ(w->HelpArea()->Address(), QStringLiteral("qrc:/help/copyright.html"));
  EXPECT_EQ(w->windowTitle(), U(u8"著作権について − Quaveroヘルプ"));
  EXPECT_TRUE(w->HelpArea()->toPlainText().contains(U(u8"個人で楽しむためだけ")));
  // Every bundled page loads and names itself.
  for (const char* page : {"main-window", "search-window", "player", "preferences", "scripts"}) {
    ClickLink(QStringLiteral("%1.html").arg(QLatin1String(page)));
    // Titles have the form "page − Quaveroヘルプ", so a page without a title of its own would leave
    // the separator at the front.
    EXPECT_FALSE(w->windowTitle().startsWith(U(u8" − "))) << page;
  }
  // A second help request uses the same window.
  App::MenuCommand(QStringLiteral("HelpHelp"));
  EXPECT_EQ(ShownHelp(), w);
  // The loop left the window on scripts.html, so this shows that a repeated request also goes back
  // to the home page.
  EXPECT_EQ(w->HelpArea()->Address(), winHelp::kHomePage);
}

TEST_F(HelpWindowTest, WebAndMailLinksGoOutsideAndOtherAddressesAreDropped) {
  testsupport::BrowserOpener browser;
  MailOpener mail;
  App::ShowHelp();
  winHelp* w = ShownHelp();
  ASSERT_NE(w, nullptr);
  const QString title = w->windowTitle();
  const struct {
    const char* link;
    const char* browser;  // what the browser got; empty: nothing
    // mail: exactly one address must reach MailOpener. logged: the event log must say that the
    // link was not followed.
    bool mail, logged;
  } cases[] = {
      {"https://example.test/a", "https://example.test/a", false, false},
      {"HTTP://example.test/b", "http://example.test/b", false, false},
      {"mailto:help@example.test", "", true, false},
      {"file:///etc/passwd", "", false, true},
      {"javascript:alert(1)", "", false, true},
  };
  // Both openers and the log are emptied for each link, so every row is judged on its own effects.
  // The upper-case HTTP row expects lower case because QUrl normalises the scheme.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    browser.opened.clear();
    mail.opened.clear();
    App::DebugEventBuffer.clear();
    ClickLink(QString::fromLatin1(c.link));
    // Joining makes one comparison cover every count: no address gives an empty string, and two
    // addresses could not equal the single one expected.
    EXPECT_EQ(browser.opened.join(u' '), QString::fromLatin1(c.browser));
    EXPECT_EQ(mail.opened.size(), c.mail ? 1 : 0);
    EXPECT_EQ(App::DebugEventBuffer.join(u'\n').contains(QStringLiteral("links are not followed")), c.logged);
    // The window keeps its page.
    EXPECT_EQ(w->HelpArea()->Address(), winHelp::kHomePage);
    EXPECT_EQ(w->windowTitle(), title);
  }
  // A page meant for a new window goes to the hidden viewer, which only hands it on.
  HelpViewer* other = w->HelpArea_NewWindow(QStringLiteral("qrc:/help/index.html"));
  EXPECT_EQ(other, w->NewWindowDispatcher());
  browser.opened.clear();
  EXPECT_TRUE(w->NewWindowDispatcher_CancelLoad(QStringLiteral("https://example.test/new")));
  EXPECT_TRUE(w->NewWindowDispatcher_CancelLoad(QStringLiteral("qrc:/help/index.html")));
  // Both loads are cancelled, but only the web address is passed on; the bundled one must not
  // reach the browser.
  EXPECT_EQ(browser.opened, QStringList{QStringLiteral("https://example.test/new")});
  EXPECT_TRUE(w->NewWindowDispatcher()->Address().isEmpty());
  // With its top at -252 and a height of 200, the viewer ends above the window's upper edge and
  // cannot be seen.
  EXPECT_EQ(w->NewWindowDispatcher()->geometry(), QRect(0, -252, 300, 200));
}

TEST_F(HelpWindowTest, AConfiguredHelpServiceIsShownInsideOrInTheBrowserAsThePreferenceSays) {
  testsupport::HttpFixtureServer service;
  service.Route("/quavero/go/help/",
                testsupport::HttpReply::Page("<html><head><title>Online</title></head><body>help</body></html>"));
  const QString host = service.Url(QString()).mid(QStringLiteral("http://").size());
  testsupport::ServiceSettingsOverride settings("[maker]\nredirect_host=" + host.toUtf8() + "\n");
  testsupport::BrowserOpener browser;
  const QString address =
      QStringLiteral("http://") + host + QStringLiteral("/quavero/go/help/?") + modVersion::SystemURLArgument;

  App::ShowHelp();
  winHelp* w = ShownHelp();
  ASSERT_NE(w, nullptr);
  // The address is set at once, while the title has to wait for the reply. The internal=1 argument
  // is added only for the built-in viewer; the browser check below expects the address without it.
  EXPECT_EQ(w->HelpArea()->Address(), address + QStringLiteral("&internal=1"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return w->windowTitle() == U(u8"Online − Quaveroヘルプ"); }));

  // Home, with the preference switched off meanwhile: the browser, and the window keeps its page.
  modPrefs::other_showHelpWithinInternalBrowser = false;
  // Qt matches window shortcuts only in the active window, so the key press must wait for
  // activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QTest::keyClick(w, Qt::Key_Home, Qt::AltModifier);
  EXPECT_EQ(browser.opened, QStringList{address});
  EXPECT_TRUE(w->isVisible());

  // A failing page is logged, the user is told in words about the help, and the bundled help shows.
  modPrefs::other_showHelpWithinInternalBrowser = true;
  // Routing the same path again replaces the page served above, so the next request fails.
  service.Route("/quavero/go/help/", testsupport::HttpReply::Status(500));
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"ヘルプのページを読み込めませんでした。"));
  App::ShowHelp();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }));
  EXPECT_TRUE(dialogs.Shown().at(0).message.contains(U(u8"ヘルプのサーバ（127.0.0.1）がエラー（HTTP 500）")));
  // The message must speak of the help, not of lyrics (歌詞).
  EXPECT_FALSE(dialogs.Shown().at(0).message.contains(U(u8"歌詞")));
  EXPECT_EQ(ShownHelp(), w);
  EXPECT_EQ(w->HelpArea()->Address(), winHelp::kHomePage);
  EXPECT_EQ(w->windowTitle(), U(u8"目次 − Quaveroヘルプ"));
  EXPECT_TRUE(App::DebugEventBuffer.join(u'\n').contains(QStringLiteral("Error: Help OLEException: ")));
  // A failed load falls back to the bundled pages this once and leaves the user's choice alone.
  EXPECT_TRUE(modPrefs::other_showHelpWithinInternalBrowser);
}

TEST_F(HelpWindowTest, LinksOfARedirectedHelpPageAreReadAgainstThePageReached) {
  testsupport::HttpFixtureServer service;
  service.Route("/quavero/go/help/", testsupport::HttpReply::Redirect(302, "/manual/v2/index.html"));
  service.Route("/manual/v2/index.html",
                testsupport::HttpReply::Page("<html><head><title>Manual</title></head><body>"
                                             "<a href=\"search.html\">search</a></body></html>"));
  const QString host = service.Url(QString()).mid(QStringLiteral("http://").size());
  testsupport::ServiceSettingsOverride settings("[maker]\nredirect_host=" + host.toUtf8() + "\n");
  testsupport::BrowserOpener browser;
  App::ShowHelp();
  winHelp* w = ShownHelp();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return w->windowTitle() == U(u8"Manual − Quaveroヘルプ"); }));
  // The viewer must report the address reached after the redirect, since relative links are
  // resolved against it.
  EXPECT_EQ(w->HelpArea()->Address(), service.Url(QStringLiteral("/manual/v2/index.html")));
  // search.html joins /manual/v2/, not /quavero/go/help/ where the request began. The result is a
  // web address, so it opens in the browser.
  ClickLink(QStringLiteral("search.html"));
  EXPECT_EQ(browser.opened, QStringList{service.Url(QStringLiteral("/manual/v2/search.html"))});
}

TEST_F(HelpWindowTest, AHostileHelpHostIsToldInWordsAboutTheHelpAndTheBundledHelpShows) {
  testsupport::HttpFixtureServer service;
  const QString host = service.Url(QString()).mid(QStringLiteral("http://").size());
  testsupport::ServiceSettingsOverride settings("[maker]\nredirect_host=" + host.toUtf8() + "\n");
  // The line is 33 bytes, so a chunk is 165,000 bytes and about a hundred of them reach the 16 MB
  // limit.
  const QByteArray chunk = QByteArray("<p>help text that never ends</p>\n").repeated(5000);
  // Each row pairs a misbehaving reply with a fragment that the dialog must contain, so the user
  // learns the particular cause. The second row sends just one byte more than the limit.
  const struct {
    const char* name;
    testsupport::HttpReply reply;
    QString reason;
  } cases[] = {
      {"endless", testsupport::HttpReply::Page({}).Streamed(chunk, -1),
       U(u8"MB を超えたため、読み込みを中止しました。")},
      {"over the cap", testsupport::HttpReply::Page({}).Streamed(chunk, NetworkPolicy::kBodyLimit + 1),
       U(u8"MB を超えたため、読み込みを中止しました。")},
      {"trickle", testsupport::HttpReply::Page({}).Streamed("<p>x</p>", -1, 100),
       U(u8"からの受信が制限時間内に終わらなかった")},
      {"redirect loop", testsupport::HttpReply::Redirect(302, "/quavero/go/help/"), U(u8"のリダイレクトが多すぎる")},
      {"refused", testsupport::HttpReply::Page({}).CutOff(testsupport::HttpReply::Cut::BeforeReply),
       U(u8"ヘルプのサーバ（127.0.0.1）")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the trickle waits for the time limit; 16 MB may take a while on a loaded machine.
    HTTPSecureSocket::CapTimeLimits(QLatin1String(c.name) == u"trickle" ? 1 : 0);
    service.Route("/quavero/go/help/", c.reply);
    // A fresh script for each row keeps at(0) pointing at this row's message.
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"ヘルプのページを読み込めませんでした。"));
    App::ShowHelp();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 20000));
    EXPECT_TRUE(dialogs.Shown().at(0).message.contains(c.reason)) << dialogs.Shown().at(0).message.toStdString();
    winHelp* w = ShownHelp();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->HelpArea()->Address(), winHelp::kHomePage);
  }
  // The cap is shared by later requests, so it is lifted before the proxy part and the tests that
  // follow.
  HTTPSecureSocket::CapTimeLimits(0);

  // A proxy that cuts the exchange: the reason points to the proxy settings.
  testsupport::MisbehavingProxy cuts(testsupport::MisbehavingProxy::Way::CloseAfterRequest);
  modPrefs::connection_proxyEnabled = true;
  modPrefs::x_runtimeProxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  modPrefs::connection_proxyPort = cuts.Port();
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"ヘルプのページを読み込めませんでした。"));
  App::ShowHelp();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 20000));
  EXPECT_TRUE(dialogs.Shown().at(0).message.contains(U(u8"プロキシの設定をご確認ください")))
      << dialogs.Shown().at(0).message.toStdString();
  modPrefs::connection_proxyEnabled = false;
}

TEST_F(HelpWindowTest, WithoutAViewerTheHelpGoesToTheBrowserOnceTold) {
  testsupport::ServiceSettingsOverride settings("[maker]\nredirect_host=help.example.test\n");
  testsupport::BrowserOpener browser;
  HTMLViewer::Supported = false;
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"お使いの環境では、内蔵ヘルプブラウザを利用できません。\n\n外部の Web ブラウザを使用して"));
    App::ShowHelp();
  }
  // Closing only schedules the window's deletion. Running the deferred deletes now lets existing()
  // report that it is gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(winHelp::existing(), nullptr);
  // Here the preference is switched off, unlike after a failed load. That is why the second
  // request below goes straight to the browser.
  EXPECT_FALSE(modPrefs::other_showHelpWithinInternalBrowser);
  ASSERT_EQ(browser.opened.size(), 1);
  EXPECT_FALSE(browser.opened.at(0).contains(QStringLiteral("internal=1")));
  // A script with no expectations fails the test on any dialog, which proves that the notice is
  // given only once.
  testsupport::DialogScript none;
  App::ShowHelp();
  EXPECT_EQ(browser.opened.size(), 2);
}

TEST_F(HelpWindowTest, TheWindowResizesWithItsPageAndClosesWithCtrlW) {
  App::ShowHelp();
  winHelp* w = ShownHelp();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size(), QSize(850, 450));
  // A size below the minimum is raised to 100 by 100, and the viewer must still fill the whole
  // window.
  w->resize(50, 60);
  EXPECT_EQ(w->size(), QSize(100, 100));
  EXPECT_EQ(w->HelpArea()->geometry(), QRect(0, 0, 100, 100));
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(w->isVisible());
  // Destroys the closed window, so the next request builds a new one that opens at 850 by 450
  // instead of the reduced size.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  App::ShowHelp();
  ASSERT_NE(ShownHelp(), nullptr);
  EXPECT_EQ(ShownHelp()->size(), QSize(850, 450));
}

}  // namespace

#include "HelpWindowTest.moc"
