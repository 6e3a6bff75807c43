// The web-search sign-in window against a local fixture page, and the window's settings menu.

#include <QWebEngineView>

#include "SearchWindowFixture.h"
#include "controls/ContextMenuDriver.h"
#include "controls/QVSearchField.h"
#include "support/HttpFixtureServer.h"
#include "ui/search/winZelvano.h"

namespace searchwindowtest {
namespace {

using testsupport::HttpReply;

class SignInTest : public SearchWindowTest {
 protected:
  void SetUp() override {
    SearchWindowTest::SetUp();
    previousAddress_ = winZelvano::SignInAddress;
    previousBrowser_ = winZelvano::OpenInBrowser;
    winZelvano::SignInAddress = [this] { return address; };
    winZelvano::OpenInBrowser = [this](const QString& url) { browsed << url; };
  }
  void TearDown() override {
    delete winZelvano::existing();
    winZelvano::SignInAddress = previousAddress_;
    winZelvano::OpenInBrowser = previousBrowser_;
    SearchWindowTest::TearDown();
  }
  testsupport::HttpFixtureServer server;
  QString address;
  QStringList browsed;

 private:
  std::function<QString()> previousAddress_;
  std::function<void(const QString&)> previousBrowser_;
};

TEST_F(SignInTest, ARefusalShowsTheSignInPageWhichEndsOnAboutClose) {
  // The page sends one link elsewhere (to the browser), one that is no web page (dropped), then ends.
  server.Route("/quavero/auth/",
               HttpReply::Page("<html><head><title>Sign in</title></head><body><script>"
                               "setTimeout(() => { location.href = 'https://elsewhere.test/help'; }, 200);"
                               "setTimeout(() => { location.href = 'file:///etc/passwd'; }, 400);"
                               "setTimeout(() => { location.href = 'ABOUT:Close'; }, 800);"
                               "</script></body></html>"));
  address = server.Url(QStringLiteral("/quavero/auth/"));
  // The web-search engine's refusal is what asks for the sign-in.
  Q_EMIT window->ReauthenticationRequested();
  winZelvano* signIn = winZelvano::existing();
  ASSERT_TRUE(signIn);
  EXPECT_TRUE(signIn->isVisible());
  EXPECT_EQ(signIn->size(), QSize(600, 700));
  EXPECT_TRUE(WaitUntil([&] { return signIn->ZVViewer()->title() == QStringLiteral("Sign in"); }, 30000));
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

TEST_F(SignInTest, WithoutAServiceThereIsAMessageAndNoWindow) {
  dialogs.Expect(U("Web 検索のサインインページが設定されていません。"));
  Q_EMIT window->ReauthenticationRequested();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.Pending(), 0);
  EXPECT_FALSE(winZelvano::existing() && winZelvano::existing()->isVisible());
}

TEST_F(SearchWindowTest, TheSettingsMenuFlipsItsOptionsOnTheBackgroundAndTheRowCaptions) {
  ShowActive(window->SearchBtn());
  // Defaults: these are ticked, the others not.
  const QList<MenuItemSeen> seen =
      ContextClick(window->PredicateArtist(), QPoint(20, 10), QStringLiteral("iSearchPreprocess"));
  QStringList ticked, names;
  QMenu probe;
  window->Event_ConstructContextualMenu(&probe);
  for (QAction* a : probe.actions()) {
    if (a->isChecked()) ticked << a->objectName();
    if (!a->objectName().isEmpty()) names << a->objectName();
  }
  EXPECT_EQ(names.size(), 13);
  EXPECT_EQ(seen.size(), 20);
  EXPECT_TRUE(modPrefs::itunes_searchPreprocess);  // chosen on the caption of the artist row
  EXPECT_EQ(ticked,
            QStringList({U("sAutoSelectMaxRank"), U("sAutoDetect"), U("iAutoExecSync"), U("iSkipSongsWithLyrics"),
                         U("iSkipUnsupportedSongs"), U("iShowLyricsInMainWindow"), U("iDisconnectBeforeQuitting"),
                         U("iSearchPreprocess"), U("i2SkipNoResults"), U("i2SkipDetectFailed")}));
  EXPECT_EQ(probe.actions()[9]->text(), modiTunes::ProductName() + U("連携時の動作"));

  // Choosing it again on the background flips it back; it makes the player's track new again.
  window->LastiTunesData = QStringLiteral("key");
  ContextClick(window->centralWidget(), QPoint(450, 120), QStringLiteral("iSearchPreprocess"));
  EXPECT_FALSE(modPrefs::itunes_searchPreprocess);
  EXPECT_TRUE(window->LastiTunesData.isEmpty());
  window->LastiTunesData = QStringLiteral("key");
  ContextClick(window->centralWidget(), QPoint(450, 120), QStringLiteral("iShowLyricsInMainWindow"));
  EXPECT_FALSE(modPrefs::itunes_showLyricsInMainWindow);
  EXPECT_EQ(window->LastiTunesData, QStringLiteral("key"));

  // Inside a keyword field the field's own menu applies, never this one.
  const QPoint inField = window->FieldArtist()->geometry().center();
  const QList<MenuItemSeen> field = ContextClick(window->PredicateArtist(), inField, QString());
  for (const MenuItemSeen& item : field) EXPECT_NE(item.name, QStringLiteral("sNewSongsFirst"));
  // The field's rectangle counts its far edges too: a contextual click on the pixel column just right of
  // the field or on the row just below it opens no settings menu.
  const auto settingsMenu = [this](QPoint at) {
    bool found = false;
    for (const MenuItemSeen& item : ContextClick(window->PredicateArtist(), at, QString()))
      found |= item.name == QStringLiteral("sNewSongsFirst");
    QCoreApplication::processEvents();  // the driver's wait for a menu ends here when none opened
    return found;
  };
  const QRect f = window->FieldArtist()->geometry();
  EXPECT_FALSE(settingsMenu(QPoint(f.x() + f.width(), f.center().y())));
  EXPECT_FALSE(settingsMenu(QPoint(f.center().x(), f.y() + f.height())));
  QAction unknown;
  unknown.setObjectName(QStringLiteral("nothing"));
  window->Event_ContextualMenuAction(&unknown);
  EXPECT_TRUE(
      App::DebugEventBuffer.contains(U("Error: BUG: Unexpected contextual menu item name nothing in winSearch")));
}

}  // namespace
}  // namespace searchwindowtest
