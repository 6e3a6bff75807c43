// The first-run tutorial: its page states, the genre choices turned into the engines' switches, leaving
// it, and the proxy button that opens the preferences window on its Connection tab.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "WelcomeFixture.h"
#include "controls/QVSearchField.h"
#include "platform/ScreenSet.h"
#include "search/LyricsSearchResult.h"
#include "sites/SiteHosts.h"
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/HttpFixtureServer.h"
#include "support/OneScreen.h"
#include "support/QtGTest.h"
#include "support/ServiceSettingsOverride.h"
#include "support/Wait.h"
#include "ui/main/winMain.h"
#include "ui/prefs/PrefsControls.h"
#include "ui/prefs/winPrefs.h"
#include "ui/search/ResultBox.h"
#include "ui/search/winSearch.h"
#include "ui/welcome/winFirstRun.h"

namespace {

class TutorialTest : public welcometest::WelcomeFixture {
 protected:
  winFirstRun* Open() {
    winFirstRun* window = winFirstRun::instance();
    window->open();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
  }
  static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Through the tutorial to its end with only "洋楽を聴きます" ticked.
  void FinishWithWesternMusicOnly() {
    QPointer<winFirstRun> w = Open();
    for (int i = 0; i < 4; ++i) Click(w->goNextBtn());
    Click(w->Check61());
    Click(w->Check62());
    ASSERT_FALSE(w->Check61()->isChecked());
    for (int i = 0; i < 2; ++i) Click(w->goNextBtn());
    ASSERT_EQ(w->goNextBtn()->text(), U(u8"スタート"));
    Click(w->goNextBtn());
    ASSERT_FALSE(w && w->isVisible());
  }
};

TEST_F(TutorialTest, ThePageButtonsAndTheCounterFollowThePage) {
  QPointer<winFirstRun> w = Open();
  const auto state = [&]() -> QString {
    return QString::number(w->TutorialPanel()->currentIndex()) + u' ' + w->STPageCount()->text() + u' ' +
           w->goNextBtn()->text() + (w->goPrevBtn()->isEnabled() ? u" prev" : u" -");
  };
  const QStringList forward = {U(u8"0 1 / 7 次のページ -"),    U(u8"1 2 / 7 次のページ prev"),
                               U(u8"2 3 / 7 次のページ prev"), U(u8"3 4 / 7 次のページ prev"),
                               U(u8"4 5 / 7 次のページ prev"), U(u8"5 6 / 7 次のページ prev"),
                               U(u8"6 7 / 7 スタート prev")};
  for (qsizetype page = 0; page < forward.size(); ++page) {
    EXPECT_EQ(state(), forward.at(page));
    // What shows on this page only.
    EXPECT_EQ(w->Page5ProxySetup()->isVisible(), page == 3);
    EXPECT_EQ(w->Check61()->isVisible(), page == 4);
    EXPECT_TRUE(w->STPageCount()->isVisible() && w->exitBtn()->isVisible());
    // Return turns the page; Escape does nothing.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    if (page < 6) QTest::keyClick(w, Qt::Key_Return);
  }
  Click(w->goPrevBtn());
  EXPECT_EQ(state(), forward.at(5));
  for (int i = 0; i < 5; ++i) Click(w->goPrevBtn());
  EXPECT_EQ(state(), forward.at(0));
  // Every page's title, as the pages are numbered.
  EXPECT_EQ(w->PageLabel(QStringLiteral("STTitle3"))->text(), U(u8"著作権について（つづき）"));
  EXPECT_EQ(w->PageLabel(QStringLiteral("STTitle8"))->text(), U(u8"まとめ"));
}

TEST_F(TutorialTest, FinishingTurnsTheGenreChoicesIntoTheEngineSwitches) {
  struct Case {
    bool japanese, western, anime, newSongs;
    bool utanet, mirel, extra;
  };
  const Case cases[] = {
      {true, false, false, false, true, false, true},  // as the boxes are created
      {false, false, false, false, false, false, false}, {false, true, false, false, false, false, true},
      {true, true, false, true, true, false, true},      {false, false, true, false, true, true, true},
      {true, false, true, false, true, true, true},      {false, true, true, true, true, true, true},
      {true, true, true, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.japanese << c.western << c.anime << c.newSongs);
    modPrefs::search_useUtamap = true;
    modPrefs::search_useJoysound = true;
    QPointer<winFirstRun> w = Open();
    for (int i = 0; i < 4; ++i) Click(w->goNextBtn());
    // Ticks set on the genre page and then changed once the last page was reached: only the last count.
    if (w->Check61()->isChecked() != !c.japanese) Click(w->Check61());
    for (int i = 0; i < 2; ++i) Click(w->goNextBtn());
    for (int i = 0; i < 2; ++i) Click(w->goPrevBtn());
    if (w->Check61()->isChecked() != c.japanese) Click(w->Check61());
    if (c.western) Click(w->Check62());
    if (c.anime) Click(w->Check63());
    if (c.newSongs) Click(w->Check64());
    EXPECT_FALSE(modPrefs::search_useUtanet);  // nothing counts before the end
    for (int i = 0; i < 2; ++i) Click(w->goNextBtn());
    ASSERT_EQ(w->goNextBtn()->text(), U(u8"スタート"));
    Click(w->goNextBtn());
    EXPECT_FALSE(w && w->isVisible());
    EXPECT_FALSE(modPrefs::search_useUtamap);
    EXPECT_EQ(modPrefs::search_useUtanet, c.utanet);
    EXPECT_EQ(modPrefs::search_useMirel, c.mirel);
    EXPECT_EQ(modPrefs::search_useExtraEngine, c.extra);
    EXPECT_EQ(modPrefs::search_newSongsFirst, c.newSongs);
    EXPECT_FALSE(modPrefs::system_firstRun);
    EXPECT_TRUE(modPrefs::search_useJoysound);  // the other engines keep theirs
    modPrefs::ResetToStaticDefaults();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The web-search service has no host by default, so Western music alone would leave nothing to search
// with: the choice also switches on the English lyrics site, and the first search finds songs there.
TEST_F(TutorialTest, WesternMusicAloneLeadsToASearchThatRunsWhileTheWebSearchIsNotConfigured) {
  using testsupport::HttpReply;
  testsupport::OneScreen screens;
  platform::UseScreens(&screens);
  testsupport::HttpFixtureServer site;
  site.Route("/", HttpReply::Page(testsupport::ReadFixture(QStringLiteral("search/lyricssearchengine_latin1.html")),
                                  "text/html; charset=iso-8859-1"));
  SiteHosts::SetTestOrigin(SiteHosts::kLyricsSearchEngineSearchHost, site.Url(QString()));
  testsupport::DialogScript dialogs;  // any dialog fails the test: the search must not end in one

  FinishWithWesternMusicOnly();
  EXPECT_TRUE(modPrefs::search_useExtraEngine);
  EXPECT_TRUE(modPrefs::search_useLyricsSearchEngine);
  EXPECT_FALSE(modPrefs::search_useUtanet || modPrefs::search_useMirel || modPrefs::search_useUtamap);

  winMain::instance()->QueueProcessor()->stop();
  winSearch* search = winSearch::instance();
  search->show();
  search->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(search));
  QTest::mouseClick(search->FieldTitle(), Qt::LeftButton);
  QTest::keyClicks(search->FieldTitle(), QStringLiteral("Stop"));
  Click(search->SearchBtn());
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !search->IsSearching(); }));
  ASSERT_FALSE(site.Requests().isEmpty());
  EXPECT_EQ(QString::fromLatin1(site.Requests().at(0).target), QStringLiteral("/?word=Stop&0"));
  ASSERT_GT(search->SearchResultsList()->CountAllResults, 0);
  EXPECT_EQ(search->SearchResultsList()->Model()[0]->Title, QStringLiteral("Don't Stop & Go"));
  EXPECT_TRUE(dialogs.Shown().isEmpty());

  delete winSearch::existing();
  delete winMain::existing();
  SiteHosts::SetTestOrigin(SiteHosts::kLyricsSearchEngineSearchHost, QString());
  platform::UseScreens(nullptr);
  modPrefs::ResetToStaticDefaults();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Where the web-search service is configured, it alone serves Western music, as before.
  testsupport::ServiceSettingsOverride settings("[lyrics_web]\nhost=127.0.0.1:1\n");
  modPrefs::Initialize();
  FinishWithWesternMusicOnly();
  EXPECT_TRUE(modPrefs::search_useExtraEngine);
  EXPECT_FALSE(modPrefs::search_useLyricsSearchEngine);
}

TEST_F(TutorialTest, LeavingAsksAndKeepsTheTutorialDue) {
  QPointer<winFirstRun> w = Open();
  Click(w->goNextBtn());
  const QString question = U(u8"本当にチュートリアルを終了しますか？");
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(question, U(u8"終了しない"));
    Click(w->exitBtn());
    EXPECT_EQ(dialogs.Shown().at(0).explanation, U(u8"次回起動時に、再度チュートリアルが表示されます。"));
  }
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->TutorialPanel()->currentIndex(), 1);
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(question, U(u8"終了する"));
    Click(w->exitBtn());
  }
  EXPECT_FALSE(w && w->isVisible());
  EXPECT_TRUE(modPrefs::system_firstRun);
  EXPECT_TRUE(modPrefs::search_useExtraEngine);
  EXPECT_FALSE(modPrefs::search_useUtanet);
}

TEST_F(TutorialTest, TheProxyButtonOpensThePreferencesOnTheConnectionTabOverTheTutorial) {
  QPointer<winFirstRun> w = Open();
  for (int i = 0; i < 3; ++i) Click(w->goNextBtn());
  Click(w->Page5ProxySetup());
  winPrefs* prefs = winPrefs::existing();
  ASSERT_NE(prefs, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(prefs));
  // It is the window the user works in while the tutorial waits beneath it.
  EXPECT_EQ(QApplication::activeModalWidget(), prefs);
  EXPECT_EQ(prefs->PrefsTab()->Value(), 6);
  EXPECT_EQ(modPrefs::system_lastPrefsTab, 6);
  EXPECT_TRUE(prefs->connection_proxyEnabled()->isChecked());
  EXPECT_FALSE(prefs->STProxyNotice()->isVisible());
  EXPECT_TRUE(prefs->BypassReapplying);
  prefs->PrefsTab()->SetValue(2);
  EXPECT_EQ(prefs->PrefsTab()->Value(), 6);
  // Held to that tab, it offers no other: only 接続 shows among the tabs.
  for (qint64 tab = 0; tab < prefs->PrefsTab()->Count(); ++tab)
    EXPECT_EQ(prefs->PrefsTab()->IsTabShown(tab), tab == 6) << tab;
  EXPECT_EQ(prefs->PrefsTab()->Caption(6), U("接続"));
  const QString pictures = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/test-output")) +
                           QStringLiteral("/welcome");
  QDir().mkpath(pictures);
  EXPECT_TRUE(prefs->grab().save(pictures + QStringLiteral("/tutorial-proxy-window.png")));
  EXPECT_EQ(w->TutorialPanel()->currentIndex(), 3);
  EXPECT_EQ(w->STPageCount()->text(), QStringLiteral("4 / 7"));

  // Cancel keeps the stored proxy as it was; the next press ticks the box again on a new window.
  Click(prefs->BtnCancel());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(modPrefs::connection_proxyEnabled);
  Click(w->Page5ProxySetup());
  ASSERT_NE(winPrefs::existing(), nullptr);
  EXPECT_TRUE(winPrefs::existing()->connection_proxyEnabled()->isChecked());
  winPrefs::existing()->BtnCancel_Action();
}

TEST_F(TutorialTest, OkInThePreferencesOpenedByTheProxyButtonStoresTheProxyWithoutAMainWindow) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  modPrefs::OverridePrefFolders(folder.path(), folder.path());
  ASSERT_EQ(winMain::existing(), nullptr);
  QPointer<winFirstRun> w = Open();
  for (int i = 0; i < 3; ++i) Click(w->goNextBtn());
  Click(w->Page5ProxySetup());
  QPointer<winPrefs> prefs = winPrefs::existing();
  ASSERT_NE(prefs, nullptr);
  prefs->connection_proxyHost()->setText(QStringLiteral("proxy.example"));
  prefs->connection_proxyPort()->setText(QStringLiteral("8080"));
  Click(prefs->BtnOK());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_TRUE(prefs.isNull());
  EXPECT_TRUE(modPrefs::connection_proxyEnabled);
  EXPECT_EQ(modPrefs::connection_proxyHost, QStringLiteral("proxy.example"));
  EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("preferences.quavero"))));
  // The tutorial goes on alone: no main window, so no post-processing and no version check behind it.
  EXPECT_EQ(winMain::existing(), nullptr);
  EXPECT_TRUE(w->isVisible());
  modPrefs::OverridePrefFolders(QString(), QString());
}

}  // namespace
