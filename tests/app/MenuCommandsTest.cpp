// The application's menu commands: binding by name, the Links menu's sites, the maker's pages, the
// Search menu's choice of sites and the player menu's captions.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/App.h"
#include "controls/QVSearchField.h"
#include "platform/PageOpener.h"
#include "prefs/modPrefs.h"
#include "support/BrowserOpener.h"
#include "support/DialogScript.h"
#include "support/QtGTest.h"
#include "support/ServiceSettingsOverride.h"
#include "support/Wait.h"
#include "ui/main/winMain.h"
#include "ui/search/winSearch.h"
#include "util/NilObjectException.h"
#include "util/modIO.h"
#include "util/modVersion.h"

namespace {

using testsupport::BrowserOpener;

class MenuCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App::DebugEventBuffer.clear();
    App::MenuHandlers.clear();
    _ApplicationAddMenuHandlers();
  }
  void TearDown() override { App::MenuBar = nullptr; }

  // A menu bar with the Search menu's site items and the player menu, as the menus build them.
  std::unique_ptr<QMenuBar> MakeMenuBar() {
    auto bar = std::make_unique<QMenuBar>();
    QMenu* search = bar->addMenu(QStringLiteral("Search"));
    for (qint64 index : {3, 0, 1, 2, 9}) {
      QAction* item = search->addAction(QStringLiteral("site %1").arg(index));
      item->setObjectName(QStringLiteral("SearchSelection"));
      item->setProperty("Index", index);
      item->setCheckable(true);
    }
    QMenu* player = bar->addMenu(QStringLiteral("&iTunes"));
    player->menuAction()->setObjectName(QStringLiteral("iTunesMenu"));
    QMenu* deeper = player->addMenu(QStringLiteral("More"));
    deeper->addAction(QStringLiteral("Install iTunes Scripts…"))->setObjectName(QStringLiteral("iTunesScripts"));
    App::MenuBar = bar.get();
    return bar;
  }
};

TEST_F(MenuCommandsTest, LinksOpenTheSitesTopPages) {
  testsupport::ServiceSettingsOverride settings("[maker]\nweb_host=web.example.test\n");
  BrowserOpener browser;
  EXPECT_TRUE(App::MenuCommand(QStringLiteral("LinkMenuGo"), 15));
  EXPECT_TRUE(App::MenuCommand(QStringLiteral("LinkMenuGo"), 24));
  EXPECT_TRUE(App::MenuCommand(QStringLiteral("LinkMenuGo"), 21));
  EXPECT_TRUE(App::MenuCommand(QStringLiteral("LinkMenuGo"), 1));
  EXPECT_EQ(
      browser.opened,
      (QStringList{QStringLiteral("https://www.joysound.com/web/"), QStringLiteral("https://www5.atwiki.jp/hmiku/"),
                   QStringLiteral("https://web.example.test/"), QStringLiteral("http://www.kget.jp/")}));
}

TEST_F(MenuCommandsTest, ALinkWithoutASiteOpensNothing) {
  BrowserOpener browser;
  for (qint64 index : {3, -1, 25}) EXPECT_FALSE(App::_LinkMenuGo_Action(index));
  // A site whose host is a setting that is not set: the user is told where it would be set.
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"このリンクのページが設定されていません。"));
  EXPECT_FALSE(App::_LinkMenuGo_Action(13));
  EXPECT_TRUE(browser.opened.isEmpty());
  ASSERT_EQ(dialogs.Shown().size(), 1);
  EXPECT_TRUE(dialogs.Shown().at(0).Text().contains(QStringLiteral("[links] metrolyrics")));
  EXPECT_EQ(App::DebugEventBuffer,
            (QStringList{QStringLiteral("Error: LinkMenuGo: Unexpected menu index detected: 3"),
                         QStringLiteral("Error: LinkMenuGo: Unexpected menu index detected: -1"),
                         QStringLiteral("Error: LinkMenuGo: Unexpected menu index detected: 25"),
                         QStringLiteral("Error: LinkMenuGo: no host is configured for menu index 13")}));
}

TEST_F(MenuCommandsTest, APageTheDesktopCannotOpenIsExplainedWithItsAddress) {
  // No browser handler: the desktop has nothing that opens a web page.
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"Webブラウザでページを開けませんでした。"));
  EXPECT_TRUE(App::MenuCommand(QStringLiteral("LinkMenuGo"), 15));
  ASSERT_EQ(dialogs.Shown().size(), 1);
  EXPECT_TRUE(dialogs.Shown().at(0).Text().contains(QStringLiteral("https://www.joysound.com/web/")));
}

// With xdg-open and no browser, the opener ends with an error: the link's box comes all the same.
TEST_F(MenuCommandsTest, ALinkTheDesktopsOpenerFailsOnIsExplainedWithItsAddress) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString opener = dir.filePath(QStringLiteral("xdg-open"));
  QFile script(opener);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\"\nexit 3\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  platform::PageOpener::OverrideProgram(opener);
  modIO::InstallPageOpener();
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"Webブラウザでページを開けませんでした。"));
  EXPECT_TRUE(App::MenuCommand(QStringLiteral("LinkMenuGo"), 2));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }));
  EXPECT_TRUE(dialogs.Shown().at(0).Text().contains(QStringLiteral("https://www.uta-net.com/")));
  platform::PageOpener::OverrideProgram(QString());
  for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
    QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(MenuCommandsTest, MakersPagesGoThroughTheRedirectService) {
  modVersion::Initialize();
  BrowserOpener browser;
  {
    // No service configured: each page the user asks for says so, as the other services do.
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"サポートのページが設定されていません。"))
        .Expect(U(u8"寄付のページが設定されていません。"))
        .Expect(U(u8"公式X/Twitterのページが設定されていません。"))
        .Expect(U(u8"Quavero (Web版)のページが設定されていません。"));
    for (const char* name : {"HelpGoSupport", "HelpGoDonate", "HelpGoTwitter"})
      EXPECT_FALSE(App::MenuCommand(QString::fromLatin1(name)));
    EXPECT_FALSE(App::MenuCommand(QStringLiteral("LinkMenuGo"), 21));
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_EQ(dialogs.Pending(), 0);
    for (const testsupport::ShownDialog& shown : dialogs.Shown()) EXPECT_EQ(shown.title, QStringLiteral("Error"));
    EXPECT_TRUE(dialogs.Shown().at(0).Text().contains(QStringLiteral("[maker] redirect_host")));
    EXPECT_TRUE(dialogs.Shown().at(3).Text().contains(QStringLiteral("[maker] web_host")));
  }

  testsupport::ServiceSettingsOverride settings("[maker]\nredirect_host=go.example.test\n");
  EXPECT_FALSE(App::MenuCommand(QStringLiteral("HelpGoSupport")));
  App::_HelpGoDonate_Action();
  // Help goes to the browser when the preference keeps it out of the help window.
  modPrefs::other_showHelpWithinInternalBrowser = false;
  App::_HelpHelp_Action();
  modPrefs::other_showHelpWithinInternalBrowser = true;
  const QString query = QStringLiteral("?version=2.554&stage=3&environment=Linux");
  EXPECT_EQ(browser.opened, (QStringList{QStringLiteral("http://go.example.test/quavero/go/support/") + query,
                                         QStringLiteral("http://go.example.test/quavero/go/donate/"),
                                         QStringLiteral("http://go.example.test/quavero/go/help/") + query}));
}

TEST_F(MenuCommandsTest, SearchSelectionTurnsASiteOnAndOff) {
  const auto bar = MakeMenuBar();
  modPrefs::search_useUtamap = false;
  App::MenuCommand(QStringLiteral("SearchSelection"), 0);
  EXPECT_TRUE(modPrefs::search_useUtamap);
  EXPECT_TRUE(App::SearchSelection(0)->isChecked());
  EXPECT_EQ(winMain::instance()->StatusLine(), U(u8"うたまっぷを検索対象にしました"));
  App::MenuCommand(QStringLiteral("SearchSelection"), 0);
  EXPECT_FALSE(modPrefs::search_useUtamap);
  EXPECT_FALSE(App::SearchSelection(0)->isChecked());
  EXPECT_EQ(winMain::instance()->StatusLine(), U(u8"うたまっぷを検索対象から外しました"));

  // An item the menu does not hold is a missing object.
  EXPECT_THROW(App::_SearchSelection_Action(4), NilObjectException);
}

TEST_F(MenuCommandsTest, ThePlayerMenuNamesTheMusicPlayer) {
  const auto bar = MakeMenuBar();
  App::Event_EnableMenuItems();
  EXPECT_EQ(App::iTunesMenu()->text(), QStringLiteral("&Music"));
  EXPECT_EQ(App::iTunesScripts()->text(), U(u8"Install Music Scripts…"));
}

// File > Page Setup opens Qt's page set-up dialog; on a desktop without a printer of its own it serves
// the PDF printer and says nothing on the terminal about it.
QStringList gMessages;
QtMessageHandler gPrevious = nullptr;
void Keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  gMessages << message;
  if (gPrevious) gPrevious(type, context, message);
}

TEST_F(MenuCommandsTest, PageSetupOpensWithoutAWordOnTheTerminal) {
  gMessages.clear();
  gPrevious = qInstallMessageHandler(&Keep);
  bool shown = false;
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    shown = true;
    dialog->reject();
  });
  answer.start();
  App::MenuCommand(QStringLiteral("FilePageSetup"));
  answer.stop();
  qInstallMessageHandler(gPrevious);
  EXPECT_TRUE(shown);
  // The offscreen platform of the tests may speak for itself; nothing is said of the dialog or a printer.
  for (const QString& message : std::as_const(gMessages)) {
    EXPECT_FALSE(message.contains(QStringLiteral("PageSetup"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("printer"), Qt::CaseInsensitive)) << message.toStdString();
  }
}

// Ctrl+F on the search window already open brings the keyboard to the title field with its keyword
// selected, as a search field takes the keyboard: what is typed next replaces the old keyword.
TEST_F(MenuCommandsTest, CtrlFOnAnOpenSearchWindowSelectsTheKeywordToTypeOver) {
  winSearch* search = winSearch::instance();
  search->FieldTitle()->SetText(QStringLiteral("Paper Comet"));
  search->show();
  search->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(search));
  search->FieldArtist()->setFocus();  // the user was in another field
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    QTest::keyClick(search, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return search->FieldTitle()->hasFocus(); }));
    EXPECT_EQ(search->FieldTitle()->selectedText(), search->FieldTitle()->text());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sailor's Lantern"));
    EXPECT_EQ(search->FieldTitle()->text(), QStringLiteral("Sailor's Lantern"));
    // The second press comes with the field focused already and its cursor at the end.
  }
  delete search;
}

}  // namespace
