// The start-up sequence driven in this process: preferences created or loaded, the reset at launch,
// the platform marker, the proxy with Shift, the update report, and the quits that end it early.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "SuiteCalls.h"
#include "app/App.h"
#include "controls/LyricsField.h"
#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "diagnostics/winDebug.h"
#include "net/ChildEnvironment.h"
#include "platform/CredentialStore.h"
#include "platform/DefaultFonts.h"
#include "platform/KeyboardState.h"
#include "prefs/PrefsNotice.h"
#include "prefs/modPrefs.h"
#include "sites/SiteHosts.h"
#include "support/AudioFixtures.h"
#include "support/BoxPicture.h"
#include "support/CutOffWrite.h"
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/FreshState.h"
#include "support/HttpFixtureServer.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"
#include "support/SmallDisk.h"
#include "support/Wait.h"
#include "support/WindowScript.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "ui/main/winFloatingLyrics.h"
#include "ui/main/winMain.h"
#include "ui/prefs/winPrefs.h"
#include "ui/search/ResultBox.h"
#include "ui/search/winSearch.h"
#include "util/modVersion.h"

namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid() && bus_.IsUp());
    QDir(home_.path()).mkpath(QStringLiteral("program"));
    QDir(home_.path()).mkpath(QStringLiteral("config"));
    QDir(home_.path()).mkpath(QStringLiteral("run"));
    modPrefs::OverridePrefFolders(home_.filePath(QStringLiteral("program")), home_.filePath(QStringLiteral("config")));
    prefsFile_ = home_.filePath(QStringLiteral("config/preferences.quavero"));
    App::LockFolder = home_.filePath(QStringLiteral("run"));
    App::StateFolder = home_.filePath(QStringLiteral("state"));
    App::Launch = LaunchKeys();
    App::PrefsIsDirty = App::AcceptAppleEvent = App::TutorialCompleted = App::QuitRequested = false;
    testsupport::ResetPrefsAndLog();
    // Files written by these tests come from a user who has accepted the agreement and done the tutorial.
    modPrefs::system_licence = true;
    modPrefs::system_firstRun = false;
  }
  void TearDown() override {
    if (winMain* main = winMain::existing()) main->hide();
    // Settlings still under way (a disk of the test unmounted starts one) end, and give their answers, while
    // this test's journal is the one: none reaches the next test's box.
    App::AcceptAppleEvent = false;
    for (int pass = 0; pass < 2; ++pass) {
      testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000);
      QTest::qWait(50);
    }
    App::QVX.reset();
    App::LockFolder.clear();
    App::StateFolder.clear();
    trackfile::SetJournalFolder(QString());
    App::Launch = LaunchKeys();
    App::AcceptAppleEvent = false;
    platform::SetModifierSource(nullptr);
    modPrefs::OverridePrefFolders(QString(), QString());
    modPrefs::ResetToStaticDefaults();
  }

  // Writes a preferences file from the current values, with `edit` applied to its text.
  void WritePrefs(const std::function<void(QString&)>& edit = {}) {
    QString text = modPrefs::GeneratePrefsData();
    if (edit) edit(text);
    QFile f(prefsFile_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    modPrefs::ResetToStaticDefaults();
    modPrefs::Initialize();
  }
  QString PrefsText() const {
    QFile f(prefsFile_);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  static void SetLine(QString& text, const QString& key, const QString& value) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
      if (line.startsWith(key + u'\t')) line = key + u'\t' + value;
    text = lines.join(u'\n');
  }

  QTemporaryDir home_;
  testsupport::PrivateBus bus_;
  QString prefsFile_;
};

// The agreement accepted and the tutorial walked to its end, with its mouse.
void AnswerFirstStart(testsupport::WindowScript& script) {
  script.Click(QStringLiteral("winLicense"), QStringLiteral("BtnAgree"))
      .Click(QStringLiteral("winFirstRun"), QStringLiteral("goNextBtn"), 7);
}

TEST_F(StartupTest, AFirstStartCreatesThePreferencesAndWritesThemAtQuit) {
  modPrefs::ResetToStaticDefaults();
  modPrefs::Initialize();
  testsupport::WindowScript script;
  AnswerFirstStart(script);
  App::Event_Open();
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_FALSE(App::QuitRequested);
  EXPECT_TRUE(QFileInfo::exists(prefsFile_));
  EXPECT_TRUE(App::PrefsIsDirty);
  EXPECT_TRUE(App::TutorialCompleted);
  EXPECT_TRUE(App::AcceptAppleEvent);
  EXPECT_EQ(modPrefs::system_version, modVersion::IVersion());
  EXPECT_TRUE(winMain::instance()->isVisible());
  EXPECT_TRUE(bus_.Connection().interface()->isServiceRegistered(QStringLiteral("app.quavero.Quavero")));

  // What changed during the run reaches the file at quit.
  modPrefs::view_fontSize = 21;
  App::Event_Close();
  EXPECT_TRUE(PrefsText().contains(QStringLiteral("\nview_fontSize\t21\n")));
  EXPECT_TRUE(PrefsText().contains(QStringLiteral("\nsystem_licence\tTrue\n")));
  EXPECT_TRUE(PrefsText().contains(QStringLiteral("\nsystem_firstRun\tFalse\n")));
}

// Another process owns the program's bus name (a run that has not ended yet): the start goes on, and says
// why scripts will not reach it.
TEST_F(StartupTest, AStartThatCannotTakeItsBusNameSaysSo) {
  WritePrefs();
  const QString otherRun = QStringLiteral("other run");
  QDBusConnection other = QDBusConnection::connectToBus(bus_.Address(), otherRun);
  ASSERT_TRUE(other.registerService(QStringLiteral("app.quavero.Quavero")));
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"スクリプトからの呼び出しを受け付けられません。"));
  App::Event_Open();
  EXPECT_TRUE(App::AcceptAppleEvent);
  EXPECT_EQ(dialogs.Pending(), 0);
  ASSERT_EQ(dialogs.Shown().size(), 1);
  EXPECT_TRUE(dialogs.Shown().last().Text().contains(QStringLiteral("app.quavero.Quavero")));
  QDBusConnection::disconnectFromBus(otherRun);
}

// The default font is read after the bus name is taken, yet before the agreement shows and the
// preferences are read: a start from nothing still gives it and writes it.
TEST_F(StartupTest, AStartFromNothingSetsTheDefaultFont) {
  modPrefs::ResetToStaticDefaults();
  ASSERT_TRUE(modPrefs::view_font.isEmpty());
  bool fontAtAgreement = false;
  testsupport::WindowScript script;
  script.Do(QStringLiteral("winLicense"), [&](QWidget*) {
    fontAtAgreement = !modPrefs::view_font.isEmpty();
    return true;
  });
  AnswerFirstStart(script);
  App::Event_Open();
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_TRUE(fontAtAgreement);
  EXPECT_EQ(modPrefs::view_font, platform::DefaultFontModern());
  App::Event_Close();
  EXPECT_TRUE(PrefsText().contains(QStringLiteral("\nview_font\t") + platform::DefaultFontModern() + u'\n'));
}

TEST_F(StartupTest, TheStartUpSubscribesTheWindowsToThePreferencesAndItsNoticeMakesThem) {
  // No window and nothing listening before: the start-up alone subscribes them.
  delete winMain::existing();
  delete winSearch::existing();
  delete winFloatingLyrics::existing();
  for (const QString& name : modPrefs::Subscribers()) modPrefs::Subscribe(name, {});
  WritePrefs([](QString& text) {
    SetLine(text, QStringLiteral("view_fontSize"), QStringLiteral("19"));
    SetLine(text, QStringLiteral("view_toolbarVisible"), QStringLiteral("False"));
  });
  App::Event_Open();
  EXPECT_EQ(modPrefs::Subscribers(), (QStringList{QStringLiteral("main window"), QStringLiteral("network route"),
                                                  QStringLiteral("Search menu"), QStringLiteral("search window")}));
  winMain* main = winMain::existing();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->MainLyrics()->TextSize(), 19);
  EXPECT_TRUE(main->mainToolbar()->isHidden());
  // The hidden search window is not built for the notice; it is once the main window is drawn, and then
  // the floating lyrics window, both left hidden and the views empty.
  EXPECT_EQ(winSearch::existing(), nullptr);
  EXPECT_EQ(winFloatingLyrics::existing(), nullptr);
  ASSERT_TRUE(testsupport::WaitUntil([] { return winSearch::existing() != nullptr; }));
  EXPECT_FALSE(winSearch::existing()->isVisible());
  ASSERT_TRUE(testsupport::WaitUntil([] { return winFloatingLyrics::existing() != nullptr; }));
  EXPECT_FALSE(winFloatingLyrics::existing()->isVisible());
  QTest::qWait(50);
  EXPECT_TRUE(main->MainLyrics()->toPlainText().isEmpty());
  EXPECT_TRUE(winFloatingLyrics::existing()->MainLyricsView()->toPlainText().isEmpty());
  delete winFloatingLyrics::existing();
  delete winSearch::existing();
}

// Left hidden with cooperation off, the search window is not built by the start-up, yet a search asked
// on the bus at once builds it, fills it and shows it.
TEST_F(StartupTest, AHiddenSearchWindowIsBuiltByTheFirstCallThatNeedsIt) {
  delete winSearch::existing();
  WritePrefs([](QString& text) {
    for (const char* site :
         {"search_useUtamap", "search_useKashiGet", "search_useUtanet", "search_useExtraEngine", "search_useMirel"})
      SetLine(text, QString::fromLatin1(site), QStringLiteral("False"));
  });
  App::Event_Open();
  ASSERT_TRUE(App::AcceptAppleEvent);
  EXPECT_EQ(winSearch::existing(), nullptr);

  testsupport::DialogScript dialogs;  // no site chosen: the search stops at its error box
  dialogs.Expect(QStringLiteral("検索サイトが 1 つも選択されていません"), QStringLiteral("OK"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
  const apptest::Result reply =
      apptest::RunToEnd(QStringLiteral("dbus-send"),
                        apptest::DbusSendArguments(QStringLiteral("Search"),
                                                   {QStringLiteral("string:タイトル"), QStringLiteral("string:"),
                                                    QStringLiteral("string:"), QStringLiteral("string:")}),
                        env);
  EXPECT_EQ(reply.exitCode, 0) << reply.err.toStdString();
  ASSERT_TRUE(testsupport::WaitUntil([] { return winSearch::existing() && winSearch::existing()->isVisible(); }));
  EXPECT_EQ(winSearch::existing()->FieldTitle()->text(), QStringLiteral("タイトル"));
  delete winSearch::existing();
  App::Event_Close();
}

// A search asked for on the bus with two sites, one of which fails: the search's closing count and the
// main window's status line say that a site could not be searched, where "0 件" and "not found" alone
// would pass for nothing found.
TEST_F(StartupTest, TheClosingCountOfASearchNamesTheSitesThatCouldNotBeAsked) {
  testsupport::HttpFixtureServer sites;
  sites.Route("/searchkasi.php",
              testsupport::HttpReply::Page(testsupport::ReadFixture(QStringLiteral("search/utamap_none.html"))));
  sites.Route("/search/", testsupport::HttpReply::Status(503));
  for (const QLatin1StringView host : {SiteHosts::kUtaMapHost, SiteHosts::kUtaNetHost})
    SiteHosts::SetTestOrigin(host, sites.Url(QString()));
  WritePrefs([](QString& text) {
    for (const char* site : {"search_useKashiGet", "search_useExtraEngine", "search_useMirel"})
      SetLine(text, QString::fromLatin1(site), QStringLiteral("False"));
    for (const char* site : {"search_useUtamap", "search_useUtanet"})
      SetLine(text, QString::fromLatin1(site), QStringLiteral("True"));
  });
  App::Event_Open();
  ASSERT_TRUE(App::AcceptAppleEvent);

  testsupport::DialogScript dialogs;
  dialogs.Expect(QStringLiteral("歌ネット の検索中に HTTP 503 エラーが発生しました。"), QStringLiteral("OK"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
  const apptest::Result reply = apptest::RunToEnd(
      QStringLiteral("dbus-send"),
      apptest::DbusSendArguments(QStringLiteral("Search"), {QStringLiteral("string:さくら"), QStringLiteral("string:"),
                                                            QStringLiteral("string:"), QStringLiteral("string:")}),
      env);
  EXPECT_EQ(reply.exitCode, 0) << reply.err.toStdString();
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return winSearch::existing() && sites.Requests().size() == 2 && !winSearch::existing()->IsSearching(); }));
  // The failure's box comes once the search has ended.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }));
  EXPECT_EQ(winSearch::existing()->ResultCount()->Text(), QStringLiteral("0 件（1 サイトを検索できませんでした）"));
  // The main window says both: a site could not be searched, and the other found nothing.
  EXPECT_EQ(winMain::instance()->StatusLine(),
            QStringLiteral("検索: 1 サイトを検索できませんでした。ほかのサイトでは見つかりませんでした"));
  // The next search, whose sites both answer, says the plain count again.
  sites.Route("/search/", testsupport::HttpReply::Status(404));  // Uta-Net's "nothing found"
  winSearch::existing()->PushSearchButton();
  ASSERT_TRUE(testsupport::WaitUntil([] { return !winSearch::existing()->IsSearching(); }));
  EXPECT_EQ(winSearch::existing()->ResultCount()->Text(), QStringLiteral("0 件"));
  EXPECT_EQ(winMain::instance()->StatusLine(), QStringLiteral("検索: 見つかりませんでした"));
  for (const QLatin1StringView host : {SiteHosts::kUtaMapHost, SiteHosts::kUtaNetHost})
    SiteHosts::SetTestOrigin(host, QString());
  delete winSearch::existing();
  App::Event_Close();
}

// An address left on the clipboard from before the start is fetched as the program starts; when that
// page fails, its box says which page it was, the user having handed in none.
TEST_F(StartupTest, APageLeftOnTheClipboardThatFailsAtTheStartIsNamedInItsBox) {
  testsupport::HttpFixtureServer site;
  site.Route("/old.html", testsupport::HttpReply::Status(503));
  const QString old = site.Url(QStringLiteral("/old.html"));
  delete winMain::existing();  // the program starting: no window, no downloader of an earlier test
  modPrefs::other_acceptUnknownSite = true;
  WritePrefs();
  QGuiApplication::clipboard()->setText(old);
  testsupport::DialogScript dialogs;
  dialogs.Expect(QStringLiteral("（ページ：") + old + QStringLiteral("）"), QStringLiteral("OK"));
  App::Event_Open();
  ASSERT_TRUE(App::AcceptAppleEvent);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
  ASSERT_FALSE(dialogs.Shown().isEmpty());
  EXPECT_TRUE(dialogs.Shown().last().Text().contains(QStringLiteral("HTTP 503")))
      << dialogs.Shown().last().Text().toStdString();
  QGuiApplication::clipboard()->clear();
  App::Event_Close();
}

TEST_F(StartupTest, TheAgreementAndTheTutorialGateTheStartUp) {
  const qint64 running = modVersion::IVersion();
  const auto key = [](QWidget* w, Qt::Key k) {
    QTest::keyClick(w, k);
    return true;
  };
  struct Case {
    const char* what;
    bool licence;
    qint64 version;
    bool firstRun;
    std::function<void(testsupport::WindowScript&)> answer;
    bool runs;              // the start-up goes on to the main window
    QStringList afterQuit;  // lines of the file written at quit
  };
  const QString license = QStringLiteral("winLicense"), tutorial = QStringLiteral("winFirstRun");
  const Case cases[] = {
      {"accepted, same version, tutorial done: no window",
       true,
       running,
       false,
       {},
       true,
       {QStringLiteral("system_licence\tTrue")}},
      {"accepted by an older version: asked again and accepted",
       true,
       running - 1,
       false,
       [&](auto& s) { s.Click(license, QStringLiteral("BtnAgree")); },
       true,
       {QStringLiteral("system_licence\tTrue"), QStringLiteral("system_version\t") + QString::number(running)}},
      {"accepted by a newer version: asked again, declined",
       true,
       running + 1,
       false,
       [&](auto& s) { s.Click(license, QStringLiteral("BtnDisagree")); },
       false,
       {QStringLiteral("system_licence\tFalse"), QStringLiteral("system_version\t") + QString::number(running + 1)}},
      {"never accepted: Escape declines",
       false,
       running,
       false,
       [&](auto& s) { s.Do(license, [&](QWidget* w) { return key(w, Qt::Key_Escape); }); },
       false,
       {QStringLiteral("system_licence\tFalse")}},
      {"tutorial due: finished",
       true,
       running,
       true,
       [&](auto& s) { s.Click(tutorial, QStringLiteral("goNextBtn"), 7); },
       true,
       {QStringLiteral("system_firstRun\tFalse")}},
      {"tutorial due: left",
       true,
       running,
       true,
       [&](auto& s) { s.Click(tutorial, QStringLiteral("exitBtn")); },
       false,
       {QStringLiteral("system_firstRun\tTrue"), QStringLiteral("search_useExtraEngine\tTrue")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    modPrefs::system_licence = c.licence;
    modPrefs::system_version = c.version;
    modPrefs::system_firstRun = c.firstRun;
    WritePrefs();
    App::QVX.reset();
    App::QuitRequested = App::TutorialCompleted = App::AcceptAppleEvent = false;
    if (winMain* main = winMain::existing()) main->hide();
    testsupport::DialogScript dialogs;
    if (QString(QLatin1String(c.what)).endsWith(QLatin1String("left")))
      dialogs.Expect(U(u8"本当にチュートリアルを終了しますか？"), U(u8"終了する"));
    testsupport::WindowScript script;
    if (c.answer) c.answer(script);
    App::Event_Open();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(App::QuitRequested, !c.runs);
    EXPECT_EQ(App::TutorialCompleted, c.runs);
    EXPECT_EQ(App::AcceptAppleEvent, c.runs);
    EXPECT_EQ(winMain::existing() && winMain::existing()->isVisible(), c.runs);
    // The preferences are written at quit, also after a refusal.
    App::Event_Close();
    for (const QString& line : c.afterQuit)
      EXPECT_TRUE(PrefsText().contains(u'\n' + line + u'\n')) << line.toStdString();
  }
}

TEST_F(StartupTest, TheDebugToolsOfThePreferencesFileOpenTheDebugWindowAndTakeTheLog) {
  WritePrefs([](QString& text) { SetLine(text, QStringLiteral("other_useDebugTools"), QStringLiteral("True")); });
  App::Event_Open();
  winDebug* debug = winDebug::existing();
  ASSERT_NE(debug, nullptr);
  EXPECT_TRUE(debug->isVisible());
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("after the start"));
  EXPECT_EQ(debug->Rows().last(), QStringLiteral("Error: after the start"));
  delete debug;
  modPrefs::other_useDebugTools = false;
  App::Event_Close();
}

TEST_F(StartupTest, TheSearchWindowComesBackAsItWasLeftAtQuit) {
  App::Event_Open();
  ASSERT_TRUE(testsupport::WaitUntil([] { return winSearch::existing() != nullptr; }));
  winSearch* search = winSearch::existing();  // built hidden once the main window was drawn
  EXPECT_FALSE(search->isVisible());
  search->show();
  search->SearchResultsList()->SetColumnVisible(6, false);
  App::Event_Close();
  EXPECT_TRUE(PrefsText().contains(QRegularExpression(QStringLiteral("system_searchWindowVisible\ttrue\\s"),
                                                      QRegularExpression::CaseInsensitiveOption)))
      << PrefsText().toStdString();

  // The next start shows it again, with the column still hidden.
  delete search;
  modPrefs::ResetToStaticDefaults();
  modPrefs::Initialize();
  App::QVX.reset();
  App::Event_Open();
  ASSERT_TRUE(winSearch::existing());
  EXPECT_TRUE(winSearch::existing()->isVisible());
  EXPECT_FALSE(winSearch::existing()->SearchResultsList()->IsColumnVisible(6));
  delete winSearch::existing();
}

TEST_F(StartupTest, AltAtLaunchResetsThePreferencesAfterTwoConfirmations) {
  struct Case {
    QStringList answers;
    bool reset;
  };
  const QString first = U(u8"設定をリセットしてもよろしいですか？");
  const QString second = U(u8"本当に設定を破棄してもよろしいですか？");
  const Case cases[] = {
      {{U(u8"続ける"), U(u8"続ける")}, true},
      {{U(u8"中止")}, false},
      {{U(u8"続ける"), U(u8"中止")}, false},
  };
  for (const Case& c : cases) {
    modPrefs::view_fontSize = 30;
    WritePrefs();
    App::QVX.reset();
    platform::SetModifierSource([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
    testsupport::DialogScript dialogs;
    dialogs.Expect(first, c.answers.at(0));
    if (c.answers.size() > 1) dialogs.Expect(second, c.answers.at(1));
    // The defaults bring the agreement and the tutorial back.
    testsupport::WindowScript script;
    if (c.reset) AnswerFirstStart(script);
    App::Event_Open();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(modPrefs::view_fontSize, c.reset ? 12 : 30);
    EXPECT_TRUE(App::PrefsIsDirty);
    // After a reset the file is replaced with the defaults at quit.
    App::Event_Close();
    EXPECT_EQ(PrefsText().contains(QStringLiteral("\nview_fontSize\t12\n")), c.reset);
  }
}

TEST_F(StartupTest, AFileOfAnotherPlatformIsReported) {
  struct Case {
    std::optional<QString> stored;  // none: no such line
    QString box;                    // empty: none
  };
  const Case cases[] = {
      {QStringLiteral("linux"), QString()},
      {std::nullopt, QString()},
      {QStringLiteral("Macintosh"), U(u8"読み込まれた設定ファイルはMacintosh版のものです。")},
      {QString(), U(u8"読み込まれた設定ファイルは版のものです。")},
  };
  for (const Case& c : cases) {
    WritePrefs([&](QString& text) {
      if (c.stored) {
        SetLine(text, QStringLiteral("system_environment"), *c.stored);
      } else {
        text.remove(QStringLiteral("system_environment\tLinux\n"));
      }
    });
    App::QVX.reset();
    testsupport::DialogScript dialogs;
    if (!c.box.isEmpty()) dialogs.Expect(c.box + QStringLiteral("\n\n") + U(u8"このバージョン（Linux）と互換性のない"));
    App::Event_Open();
    EXPECT_EQ(modPrefs::system_environment, QStringLiteral("Linux"));
  }
}

// With Shift (or --no-proxy) no request of the run uses a proxy, neither the preferences' nor one the
// desktop's environment names: the children get none, nor does a Qt request that names none.
TEST_F(StartupTest, ShiftTurnsTheProxyOffForTheRun) {
  const QByteArray inherited = qgetenv("http_proxy");
  qputenv("http_proxy", "http://stale.proxy.test:3128");
  for (bool proxy : {false, true}) {
    modPrefs::connection_proxyEnabled = proxy;
    modPrefs::connection_proxyHost = QStringLiteral("proxy.example.test");
    WritePrefs();
    App::QVX.reset();
    modPrefs::x_runtimeProxyEnabled = true;
    platform::SetModifierSource([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
    testsupport::DialogScript dialogs;
    if (proxy) dialogs.Expect(U(u8"プロキシが一時的に無効に設定されました。"));
    App::Event_Open();
    EXPECT_EQ(modPrefs::x_runtimeProxyEnabled, !proxy);
    EXPECT_FALSE(ChildEnvironment::Build().contains(QStringLiteral("http_proxy")));
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(QStringLiteral("http://site.test/"))))
                  .value(0)
                  .type(),
              QNetworkProxy::NoProxy);
  }
  // Without Shift the children get the proxy in their own environment; the program's stays as it was.
  App::QVX.reset();
  modPrefs::x_runtimeProxyEnabled = true;
  platform::SetModifierSource([] { return Qt::KeyboardModifiers(); });
  App::Event_Open();
  EXPECT_TRUE(modPrefs::x_runtimeProxyEnabled);
  EXPECT_EQ(ChildEnvironment::Build().value(QStringLiteral("https_proxy")),
            QStringLiteral("http://proxy.example.test:80"));
  EXPECT_EQ(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("proxy.example.test"));
  EXPECT_EQ(qgetenv("http_proxy"), QByteArray("http://stale.proxy.test:3128"));
  if (inherited.isNull())
    qunsetenv("http_proxy");
  else
    qputenv("http_proxy", inherited);
  QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

TEST_F(StartupTest, TheProxyNoticeNamesTheDoorThatTurnedItOff) {
  struct Case {
    bool shiftHeld, noProxySwitch;
    QString cause;
  };
  const Case cases[] = {
      {true, false, U(u8"Shiftキーを押したままQuaveroが起動されました。")},
      {false, true, U(u8"--no-proxy を付けてQuaveroが起動されました。")},
  };
  for (const Case& c : cases) {
    modPrefs::connection_proxyEnabled = true;
    modPrefs::connection_proxyHost = QStringLiteral("proxy.example.test");
    WritePrefs();
    App::QVX.reset();
    App::Launch =
        LaunchKeys::FromArguments(c.noProxySwitch ? QStringList{QStringLiteral("quavero"), QStringLiteral("--no-proxy")}
                                                  : QStringList{QStringLiteral("quavero")});
    const Qt::KeyboardModifiers held = c.shiftHeld ? Qt::ShiftModifier : Qt::NoModifier;
    platform::SetModifierSource([held] { return held; });
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"プロキシが一時的に無効に設定されました。"));
    App::Event_Open();
    ASSERT_EQ(dialogs.Shown().size(), 1);
    EXPECT_TRUE(dialogs.Shown().at(0).Text().contains(c.cause)) << dialogs.Shown().at(0).Text().toStdString();
    EXPECT_FALSE(modPrefs::x_runtimeProxyEnabled);
  }
}

TEST_F(StartupTest, AnUpdateOfThePreviousRunIsReported) {
  struct Case {
    bool go, succeed;
    qint64 storedVersion;
    QString text;  // empty: no box
  };
  const qint64 running = modVersion::IVersion();
  const Case cases[] = {
      {false, true, running - 1, QString()},
      {true, true, running, U(u8"アップデートは行われませんでした。")},
      {true, false, running - 1, U(u8"アップデートは行われませんでした。")},
      {true, true, running - 1, U(u8"バージョン2553から2.5.5.4へのアップデートに成功しました。")},
  };
  for (const Case& c : cases) {
    modPrefs::update_go = c.go;
    modPrefs::update_succeed = c.succeed;
    modPrefs::system_version = c.storedVersion;
    WritePrefs();
    App::QVX.reset();
    testsupport::DialogScript dialogs;
    if (!c.text.isEmpty()) dialogs.Expect(c.text);
    // A file of another version brings the agreement back first.
    testsupport::WindowScript script;
    if (c.storedVersion != running) script.Click(QStringLiteral("winLicense"), QStringLiteral("BtnAgree"));
    App::Event_Open();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_FALSE(modPrefs::update_go);
    EXPECT_FALSE(modPrefs::update_succeed);
    EXPECT_EQ(modPrefs::system_version, running);
  }
}

TEST_F(StartupTest, PreferencesThatCannotBeReadEndTheStartUpWithoutWritingThem) {
  ASSERT_TRUE(QDir().mkpath(prefsFile_));  // a folder where the file should be
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"設定ファイルの読み込みに失敗しました。"));
  App::Event_Open();
  EXPECT_TRUE(App::QuitRequested);
  EXPECT_FALSE(App::PrefsIsDirty);
  EXPECT_FALSE(App::AcceptAppleEvent);
  App::Event_Close();
  EXPECT_TRUE(QFileInfo(prefsFile_).isDir());
}

// Only a regular file of sane size is read. Anything else at the path (a huge file, a FIFO, a link to
// a device) is kept aside under a new name, the user is told once, and the start goes on from the
// defaults, the agreement and the tutorial included; nothing is deleted.
TEST_F(StartupTest, APreferencesFileThatIsNoRegularFileOfSaneSizeIsKeptAsideAndTheStartUsesTheDefaults) {
  modPrefs::view_fontSize = 21;
  const QByteArray valid = modPrefs::GeneratePrefsData().toUtf8();
  const QString elsewhere = home_.filePath(QStringLiteral("elsewhere.quavero"));
  struct Case {
    const char* what;
    std::function<void()> make;
    bool read;  // read as the preferences, nothing kept aside
  };
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  };
  const Case cases[] = {
      {"a small regular file", [&] { write(prefsFile_, valid); }, true},
      {"a link to a small regular file",
       [&] {
         write(elsewhere, valid);
         ASSERT_TRUE(QFile::link(elsewhere, prefsFile_));
       },
       true},
      // Valid lines, over the bound: they set the font size if read.
      {"a file of 5 MB", [&] { write(prefsFile_, valid + QByteArray("view_fontSize\t21\n").repeated(300000)); }, false},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(prefsFile_).constData(), 0600), 0); }, false},
      {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), prefsFile_)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : QDir(home_.filePath(QStringLiteral("config")))
                                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      ASSERT_TRUE(QFile::remove(home_.filePath(QStringLiteral("config/") + name)));
    QFile::remove(elsewhere);
    c.make();
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(prefsFile_).constData(), &before), 0);
    testsupport::ResetPrefsAndLog();
    App::QVX.reset();
    App::QuitRequested = App::TutorialCompleted = App::AcceptAppleEvent = false;
    if (winMain* main = winMain::existing()) main->hide();

    testsupport::DialogScript dialogs;
    testsupport::WindowScript script;
    if (!c.read) {
      dialogs.Expect(U(u8"設定ファイルを読み込めませんでした。"));
      AnswerFirstStart(script);
    }
    App::Event_Open();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_EQ(dialogs.Shown().size(), c.read ? 0 : 1);
    EXPECT_TRUE(App::AcceptAppleEvent);
    EXPECT_FALSE(App::QuitRequested);
    EXPECT_EQ(modPrefs::view_fontSize, c.read ? 21 : 12);
    App::Event_Close();

    // What was there is all still there: at the path, or (the very same entry) beside it, named in the
    // notice; the path holds this run's preferences, written at quit.
    const QStringList config = QDir(home_.filePath(QStringLiteral("config")))
                                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (c.read) {
      EXPECT_EQ(config, QStringList{QStringLiteral("preferences.quavero")});
      EXPECT_EQ(QFileInfo(prefsFile_).isSymLink(), S_ISLNK(before.st_mode));
      continue;
    }
    ASSERT_EQ(config.size(), 2) << config.join(u' ').toStdString();
    const QString aside = home_.filePath(QStringLiteral("config/") + config.at(1));
    EXPECT_TRUE(config.at(1).startsWith(QStringLiteral("preferences.quavero.")));
    struct stat kept {};
    ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &kept), 0);
    EXPECT_EQ(kept.st_ino, before.st_ino);
    EXPECT_EQ(kept.st_mode, before.st_mode);
    if (!dialogs.Shown().isEmpty()) {
      EXPECT_TRUE(dialogs.Shown().at(0).Text().contains(aside));
    }
    EXPECT_TRUE(QFileInfo(prefsFile_).isFile() && !QFileInfo(prefsFile_).isSymLink());
    EXPECT_TRUE(PrefsText().contains(QStringLiteral("\nview_fontSize\t12\n")));
    EXPECT_TRUE(PrefsText().contains(QStringLiteral("\nsystem_licence\tTrue\n")));
  }
}

// A credential store that fails: reading the preferences raises an exception.
class FailingStore : public platform::CredentialStore {
 public:
  std::optional<QString> Read(const QString&) override { throw std::runtime_error("the store is locked"); }
  bool Write(const QString&, const QString&) override { return false; }
};

TEST_F(StartupTest, AnExceptionEndsTheStartUpAfterTheDialog) {
  // With the proxy on, the start-up asks the store for its password.
  modPrefs::connection_proxyEnabled = true;
  WritePrefs();
  App::LastUnhandledException.reset();
  FailingStore failing;
  platform::CredentialStore* previous = modPrefs::SetCredentialStore(&failing);
  testsupport::DialogScript dialogs;
  dialogs.Expect(QStringLiteral("std::runtime_error: the store is locked"));
  if (winMain* main = winMain::existing()) main->hide();
  App::Event_Open();
  modPrefs::SetCredentialStore(previous);
  EXPECT_TRUE(App::QuitRequested);
  EXPECT_FALSE(App::AcceptAppleEvent);
  EXPECT_FALSE(winMain::existing() && winMain::existing()->isVisible());
}

// With the proxy off the start-up leaves the desktop's keyring alone (it may ask the user to unlock
// it): the store is asked first when the preferences window shows the password.
TEST_F(StartupTest, WithTheProxyOffTheStoreIsAskedOnlyByThePreferencesWindow) {
  WritePrefs();
  FailingStore failing;
  platform::CredentialStore* previous = modPrefs::SetCredentialStore(&failing);
  App::Event_Open();
  EXPECT_TRUE(App::AcceptAppleEvent);
  EXPECT_FALSE(App::QuitRequested);
  platform::MemoryCredentialStore secrets;
  secrets.Write(QStringLiteral("connection_proxyPassword"), QStringLiteral("hunter2"));
  modPrefs::SetCredentialStore(&secrets);
  ASSERT_TRUE(modPrefs::LoadPrefs());
  EXPECT_TRUE(modPrefs::connection_proxyPassword.isEmpty());
  App::ShowPrefs();
  EXPECT_EQ(winPrefs::instance()->connection_proxyPassword()->text(), QStringLiteral("hunter2"));
  winPrefs::instance()->hide();
  modPrefs::SetCredentialStore(previous);
}

}  // namespace

namespace {

// Records, as an older run that has since ended recorded it (no sums of its pieces), a write in place
// into `track` that was cut off: its undo file and its new version in the journal's folder.
void OlderRunsCutOffWrite(const QString& journal, const QString& track, const QByteArray& old,
                          const QByteArray& fresh) {
  ASSERT_EQ(trackfile::SetJournalFolder(journal).state, trackfile::FolderState::Ready);
  const int dir = ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_DIRECTORY);
  int error = 0;
  trackfile::CopyJournal::Copy undo = trackfile::CopyJournal::MakeCopy(dir, QStringLiteral(".undo"), &error);
  trackfile::CopyJournal::Copy made = trackfile::CopyJournal::MakeCopy(dir, QStringLiteral(".mp3"), &error);
  ASSERT_EQ(error, 0);
  // The whole track differs: the undo file holds all of the old one, then all of the new.
  ASSERT_EQ(::write(undo.fd, old.constData(), old.size()), old.size());
  ASSERT_EQ(::write(undo.fd, fresh.constData(), fresh.size()), fresh.size());
  ASSERT_EQ(::write(made.fd, fresh.constData(), fresh.size()), fresh.size());
  struct stat u {};
  struct stat m {};
  struct stat t {};
  ::fstat(undo.fd, &u);
  ::fstat(made.fd, &m);
  ASSERT_EQ(::stat(QFile::encodeName(track).constData(), &t), 0);
  trackfile::JournalRecord::InPlace w;
  w.track = track;
  w.trackDevice = t.st_dev;
  w.trackInode = t.st_ino;
  w.oldSize = old.size();
  w.newSize = fresh.size();
  w.newVersion = made.path;
  w.newDevice = m.st_dev;
  w.newInode = m.st_ino;
  w.undo = undo.path;
  w.undoDevice = u.st_dev;
  w.undoInode = u.st_ino;
  w.undoOld = old.size();
  w.redo = fresh.size();
  QString entry;
  ASSERT_EQ(trackfile::CopyJournal::RecordInPlace(w, &entry), 0);
  ::close(undo.fd);
  ::close(made.fd);
  ::close(dir);
  testsupport::AsAnEarlierRun(journal);
  trackfile::SetJournalFolder(QString());
}

// A write in place into `track` (of a song made of `sound`) cut off by a kill once its first megabyte was
// written, as this version records it: the undo file in the journal, the new version beside the track.
trackfile::JournalRecord::InPlace CutOffWrite(const QString& journal, const QString& track, char sound) {
  QByteArray old(3 << 20, Qt::Uninitialized);
  for (qsizetype i = 0; i < old.size(); ++i) old[i] = char(i * 31 + i / 4099 + sound);
  const QByteArray fresh = "the new song's tag" + old.mid(10);
  testsupport::audio::WriteFile(QFileInfo(track).path(), QFileInfo(track).fileName(), old);
  EXPECT_EQ(trackfile::SetJournalFolder(journal).state, trackfile::FolderState::Ready);
  EXPECT_TRUE(testsupport::CutOffWriteInPlace(track, fresh, 1));
  trackfile::JournalRecord::InPlace written;
  for (const trackfile::CopyJournal::Entry& entry : trackfile::CopyJournal::EndedRunsEntries())
    if (entry.inPlace && entry.inPlace->track == track) written = *entry.inPlace;
  trackfile::SetJournalFolder(QString());
  return written;
}

void ChangeByte(const QString& path, qint64 offset) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek(offset));
  ASSERT_TRUE(file.putChar('\x7f'));
}

// Another start, after which the program says nothing of what the journal keeps.
void StartSayingNothing() {
  // What the last box's answer set off (marking what was told, letting files go) ends before the next
  // start reads the journal: a start in the same process could otherwise read it first.
  ASSERT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
  if (winMain* main = winMain::existing()) main->hide();
  App::QVX.reset();
  App::AcceptAppleEvent = false;
  testsupport::DialogScript quiet;
  App::Event_Open();
  ASSERT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
  QTest::qWait(200);
  EXPECT_TRUE(quiet.Shown().isEmpty());
}

// The small disk at `disk` mounted again with `flags` (MS_RDONLY: read-only).
bool Remount(const QString& disk, unsigned long flags) {
  return ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_REMOUNT | flags, "size=64m") == 0;
}

QStringList InPlaceEntries(const QString& journal) {
  return QDir(journal).entryList({QStringLiteral("*.inplace")}, QDir::Files);
}

}  // namespace

// An older run's write in place that was cut off, into a track that someone has since changed, and into
// one that has gone elsewhere: the start leaves the first as the user made it, keeps what can mend the
// second, and says both once, after the start-up. A start that ends before (the terms declined) says
// nothing and marks nothing told, so the next one says it; the one after says nothing.
TEST_F(StartupTest, TracksThatACutOffWriteLeftAreToldOnceAfterAStartUpThatShowsIt) {
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const QByteArray old = "the old song, whole";
  const QString changed = testsupport::audio::WriteFile(music, QStringLiteral("changed.mp3"), old);
  const QString gone = testsupport::audio::WriteFile(music, QStringLiteral("gone.mp3"), old);
  OlderRunsCutOffWrite(journal, changed, old, "the new song, whole!");
  OlderRunsCutOffWrite(journal, gone, old, "the new song, whole!");
  testsupport::audio::WriteFile(music, QStringLiteral("changed.mp3"), "what the user copied over it");
  ASSERT_TRUE(QFile::rename(gone, home_.filePath(QStringLiteral("gone.mp3"))));
  const QStringList recorded = InPlaceEntries(journal);
  ASSERT_EQ(recorded.size(), 2);

  {
    // A new version's terms, declined.
    modPrefs::system_version = modVersion::IVersion() + 1;
    WritePrefs();
    testsupport::DialogScript none;
    testsupport::WindowScript script;
    script.Click(QStringLiteral("winLicense"), QStringLiteral("BtnDisagree"));
    App::Event_Open();
    ASSERT_TRUE(App::QuitRequested);
    ASSERT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
    QTest::qWait(200);
    EXPECT_TRUE(none.Shown().isEmpty());
    EXPECT_EQ(InPlaceEntries(journal), recorded);
    for (const QString& entry : recorded)
      EXPECT_FALSE(testsupport::audio::ReadFile(QDir(journal).filePath(entry)).contains("told"));
    App::Event_Close();
  }

  modPrefs::system_version = modVersion::IVersion();
  modPrefs::system_licence = true;
  modPrefs::system_firstRun = false;
  WritePrefs();
  App::QVX.reset();
  App::QuitRequested = false;
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"中断された歌詞の書き込みを修復できなかった曲があります。"), U(u8"残しておく"));
  App::Event_Open();
  ASSERT_TRUE(App::AcceptAppleEvent);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
  const QString told = dialogs.Shown().at(0).Text();
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(changed))) << told.toStdString();
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(gone))) << told.toStdString();
  EXPECT_TRUE(told.contains(journal)) << told.toStdString();
  EXPECT_EQ(testsupport::audio::ReadFile(changed), QByteArray("what the user copied over it"));
  // What the user put over a track holds neither version's audio: nothing shows that the track does not
  // need what can mend it, so the box says where that is and what it holds, and it stays.
  EXPECT_TRUE(told.contains(U(u8"歌詞を書き込んだ曲の全体"))) << told.toStdString();
  EXPECT_TRUE(told.contains(U(u8"書き込みの前の曲の内容"))) << told.toStdString();
  // Marked once the box was shown, each for its reason; everything kept.
  const auto toldAs = [&](const QByteArray& key) {
    for (const QString& entry : InPlaceEntries(journal))
      if (testsupport::audio::ReadFile(QDir(journal).filePath(entry)).contains(QByteArray(QByteArray("told ") + key)))
        return true;
    return false;
  };
  EXPECT_TRUE(testsupport::WaitUntil([&] { return toldAs("missing") && toldAs("changed"); }, 30000));
  EXPECT_EQ(InPlaceEntries(journal).size(), 2);
  EXPECT_EQ(QDir(journal).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).size(), 4);

  // Told once: the next start keeps the entries and says nothing.
  ASSERT_NO_FATAL_FAILURE(StartSayingNothing());
  EXPECT_EQ(InPlaceEntries(journal).size(), 2);
  EXPECT_EQ(testsupport::audio::ReadFile(changed), QByteArray("what the user copied over it"));
}

// A track deleted after its write was cut off, one that nothing intact is left to mend, and one another
// song was copied over: the box names the second's damaged files, says where what can mend the third is
// and what it holds, and lets the user remove what was kept for the first and the third, which goes (the
// song copied over stays as it is); the second's stay, told once.
TEST_F(StartupTest, TheBoxOfADeletedTrackLetsItsLeftoversGoAndNamesTheFilesFoundDamaged) {
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const QString deleted = QDir(music).filePath(QStringLiteral("deleted.mp3"));
  const QString damaged = QDir(music).filePath(QStringLiteral("damaged.mp3"));
  const trackfile::JournalRecord::InPlace gone = CutOffWrite(journal, deleted, 'd');
  const trackfile::JournalRecord::InPlace hurt = CutOffWrite(journal, damaged, 'h');
  // Another song copied over a third: it holds neither version's audio.
  const QString replaced = QDir(music).filePath(QStringLiteral("replaced.mp3"));
  const trackfile::JournalRecord::InPlace over = CutOffWrite(journal, replaced, 'r');
  ASSERT_FALSE(gone.undo.isEmpty() || hurt.undo.isEmpty() || over.undo.isEmpty());
  testsupport::audio::WriteFile(music, QStringLiteral("replaced.mp3"), "another song");
  ASSERT_TRUE(QFile::remove(deleted));
  // Neither the new bytes still to write nor the old ones to put back are intact anywhere.
  ASSERT_TRUE(QFile::remove(hurt.newVersion));
  ChangeByte(hurt.undo, 100);
  ChangeByte(hurt.undo, hurt.undoOld - 100);
  const QByteArray mixed = testsupport::audio::ReadFile(damaged);

  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"中断された歌詞の書き込みを修復できなかった曲があります。"), U(u8"修復用のファイルを削除"));
  App::Event_Open();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
  const testsupport::ShownDialog& box = dialogs.Shown().at(0);
  EXPECT_EQ(box.captions, (QStringList{U(u8"修復用のファイルを削除"), U(u8"残しておく")}));
  EXPECT_EQ(box.defaultCaption, U(u8"残しておく"));
  const QString told = box.Text();
  for (const QString& named :
       {deleted, gone.undo, gone.newVersion, damaged, hurt.undo, hurt.newVersion, replaced, over.undo, over.newVersion})
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(named))) << named.toStdString() << told.toStdString();
  EXPECT_TRUE(told.contains(U(u8"修復に使うファイルが壊れているか見つからないため"))) << told.toStdString();
  EXPECT_TRUE(told.contains(U(u8"歌詞を書き込んだ曲の全体"))) << told.toStdString();
  EXPECT_TRUE(told.contains(U(u8"曲を別の曲に置き換えたり"))) << told.toStdString();

  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        return !QFileInfo::exists(gone.undo) && !QFileInfo::exists(gone.newVersion) && !QFileInfo::exists(over.undo) &&
               !QFileInfo::exists(over.newVersion);
      },
      30000));
  EXPECT_EQ(testsupport::audio::ReadFile(replaced), QByteArray("another song"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return InPlaceEntries(journal).size() == 1; }, 30000));
  EXPECT_TRUE(QFileInfo::exists(hurt.undo));
  EXPECT_TRUE(testsupport::audio::ReadFile(damaged) == mixed);

  // Told once.
  ASSERT_NO_FATAL_FAILURE(StartSayingNothing());
  EXPECT_EQ(InPlaceEntries(journal).size(), 1);
}

// A track not found at one start, back at the next on a disk that cannot be written now (read-only, as a
// pulled stick's file system comes back): each start tells the cause that holds then, each once, and the
// second box offers no removal of what can mend it, the track being there. Once the disk can be written, a
// start mends it without a word.
TEST_F(StartupTest, EachStartTellsTheCauseThatHoldsNowOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk of its own needs the administrator";
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString stick = home_.filePath(QStringLiteral("stick"));
  testsupport::SmallDisk disk(stick, "64m");
  ASSERT_TRUE(disk.Mounted());
  const QString track = QDir(stick).filePath(QStringLiteral("song.mp3"));
  const trackfile::JournalRecord::InPlace cut = CutOffWrite(journal, track, 's');
  ASSERT_FALSE(cut.undo.isEmpty());
  const QString aside = QDir(stick).filePath(QStringLiteral("elsewhere/song.mp3"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(aside).path()) && QFile::rename(track, aside));
  const auto start = [&](const QString& told, const QString& answer) {
    if (winMain* main = winMain::existing()) main->hide();
    App::QVX.reset();
    App::AcceptAppleEvent = false;
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"中断された歌詞の書き込みを修復できなかった曲があります。"), answer);
    App::Event_Open();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
    EXPECT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
    const testsupport::ShownDialog box = dialogs.Shown().value(0);
    EXPECT_TRUE(box.Text().contains(told)) << box.Text().toStdString();
    return box;
  };
  start(U(u8"曲が見つからないため、修復できませんでした"), U(u8"残しておく"));

  ASSERT_TRUE(QFile::rename(aside, track));
  ASSERT_TRUE(Remount(stick, MS_RDONLY));
  const QByteArray mixed = testsupport::audio::ReadFile(track);
  const testsupport::ShownDialog box =
      start(U(u8"曲は見つかりましたが、今は読み書きできないため、修復できませんでした（") +
                QString::fromLocal8Bit(std::strerror(EROFS)),
            QString());
  EXPECT_FALSE(box.captions.contains(U(u8"修復用のファイルを削除")));
  EXPECT_TRUE(box.Text().contains(QDir::toNativeSeparators(track))) << box.Text().toStdString();
  EXPECT_TRUE(testsupport::audio::ReadFile(track) == mixed);
  ASSERT_NO_FATAL_FAILURE(StartSayingNothing());

  ASSERT_TRUE(Remount(stick, 0));
  ASSERT_NO_FATAL_FAILURE(StartSayingNothing());
  EXPECT_TRUE(InPlaceEntries(journal).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(cut.undo) || QFileInfo::exists(cut.newVersion));
}

// The boxes of tracks kept for causes of their own (one on a disk that cannot be written now, one whose
// witness is gone, so that whether the user changed it cannot be told), as the real message box shows them,
// kept under the build tree's test-output/app for a person to look at.
TEST_F(StartupTest, TheBoxOfTracksKeptSaysWhyForEach) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk of its own needs the administrator";
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString stick = home_.filePath(QStringLiteral("stick"));
  testsupport::SmallDisk disk(stick, "64m");
  ASSERT_TRUE(disk.Mounted());
  const QString readOnly = QDir(stick).filePath(QStringLiteral("夜の歌.mp3"));
  ASSERT_FALSE(CutOffWrite(journal, readOnly, 'r').undo.isEmpty());
  ASSERT_TRUE(Remount(stick, MS_RDONLY));
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const QString changed = QDir(music).filePath(QStringLiteral("朝の歌.mp3"));
  const trackfile::JournalRecord::InPlace cut = CutOffWrite(journal, changed, 'c');
  ASSERT_TRUE(QFile::remove(cut.undo));
  ChangeByte(changed, 10);
  testsupport::BoxPicture box(QStringLiteral("app"), QStringLiteral("tracks-kept-for-each-cause.png"));
  App::Event_Open();
  // Each disk's settling tells its own: two boxes, in either order.
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        return box.Text().contains(U(u8"今は読み書きできないため")) && box.Text().contains(U(u8"判断できませんでした"));
      },
      30000))
      << box.Text().toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
}

// Tracks a cut-off write left that cannot be mended now: one at its path on a disk that came back
// read-only, whose kept files are its only mend, and one deleted. A box of the first alone offers nothing to
// remove; a box with the second offers to remove what was kept, and removing takes only the deleted track's
// files.
TEST_F(StartupTest, OnlyWhatWasKeptForATrackThatIsNotAtItsPathIsOfferedForRemoval) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk of its own needs the administrator";
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString disk = home_.filePath(QStringLiteral("disk"));
  testsupport::SmallDisk small(disk, "40m");
  ASSERT_TRUE(small.Mounted());
  const auto readOnly = [&](bool on) {
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk).constData(), nullptr,
                      MS_REMOUNT | (on ? static_cast<unsigned long>(MS_RDONLY) : 0UL), nullptr),
              0);
  };
  const trackfile::JournalRecord::InPlace stuck =
      CutOffWrite(journal, QDir(disk).filePath(QStringLiteral("a.mp3")), 'a');
  readOnly(true);
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"中断された歌詞の書き込みを修復できなかった曲があります。"));
    App::Event_Open();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
    EXPECT_EQ(dialogs.Shown().at(0).captions.size(), 1);
    EXPECT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
  }

  readOnly(false);
  const trackfile::JournalRecord::InPlace second =
      CutOffWrite(journal, QDir(disk).filePath(QStringLiteral("b.mp3")), 'b');
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const trackfile::JournalRecord::InPlace gone =
      CutOffWrite(journal, QDir(music).filePath(QStringLiteral("c.mp3")), 'c');
  ASSERT_TRUE(QFile::remove(gone.track));
  readOnly(true);
  if (winMain* main = winMain::existing()) main->hide();
  App::QVX.reset();
  App::AcceptAppleEvent = false;
  // Each disk is settled apart, in either order; the removal is taken wherever it is offered.
  class Boxes : public testsupport::DialogScript {
   public:
    QString ShowDialog(const modMsg::MessageDialog& dialog) override {
      const QString remove = U(u8"修復用のファイルを削除");
      const bool offered = dialog.action.caption == remove || dialog.alternate.caption == remove;
      Expect(dialog.title, offered ? remove : QString());
      return DialogScript::ShowDialog(dialog);
    }
    qint64 ShowPlainBox(const modMsg::PlainBox& box) override {
      Expect(box.title);
      return DialogScript::ShowPlainBox(box);
    }
  } dialogs;
  App::Event_Open();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Shown().size() == 2; }, 30000));
  ASSERT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
  QStringList offered;
  for (const testsupport::ShownDialog& box : dialogs.Shown())
    if (box.captions.contains(U(u8"修復用のファイルを削除"))) offered << box.Text();
  ASSERT_EQ(offered.size(), 1);
  EXPECT_TRUE(offered.at(0).contains(QDir::toNativeSeparators(gone.track))) << offered.at(0).toStdString();
  EXPECT_FALSE(QFileInfo::exists(gone.undo));
  EXPECT_FALSE(QFileInfo::exists(gone.newVersion));
  for (const QString& kept : {stuck.undo, stuck.newVersion, second.undo, second.newVersion})
    EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
  readOnly(false);
}

// Something of the user's where the journal keeps a cut-off write's undo file, of each kind: a file, a
// FIFO a program waits to write into, a folder with a file in it, a link to a file elsewhere. The start
// finishes the track from its intact new version, and never removes, opens or follows what it found
// there, but moves it out of the journal's folder as it is, and the box says where, once.
TEST_F(StartupTest, AnythingNotTheProgramsWhereAnUndoFileGoesIsMovedOutAndNamedOnce) {
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const QString target = testsupport::audio::WriteFile(home_.path(), QStringLiteral("target"), "the linked file");
  enum class Kind { File, Fifo, Folder, Link };
  const struct {
    const char* name;
    Kind kind;
  } rows[] = {{"a file", Kind::File}, {"a FIFO", Kind::Fifo}, {"a folder", Kind::Folder}, {"a link", Kind::Link}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString track = QDir(music).filePath(QString::fromLatin1(row.name) + QStringLiteral(".mp3"));
    const trackfile::JournalRecord::InPlace w = CutOffWrite(journal, track, 'u');
    const QByteArray fresh = testsupport::audio::ReadFile(w.newVersion);
    const QByteArray undo = QFile::encodeName(w.undo);
    // Made while the undo file still is (another inode), then put in its place.
    const QString made = QDir(journal).filePath(QStringLiteral("made"));
    QFile::remove(made);
    std::atomic<bool> opened{false};
    std::thread writer;
    int fifo = -1;  // the FIFO, held without reading it
    // The waiting program let go whatever the test finds.
    const auto release = qScopeGuard([&] {
      if (fifo < 0) return;
      const int fd = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(fifo)).constData(),
                            O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      writer.join();
      if (fd >= 0) ::close(fd);
      ::close(fifo);
    });
    switch (row.kind) {
      case Kind::File: testsupport::audio::WriteFile(journal, QStringLiteral("made"), "the user's own notes"); break;
      case Kind::Fifo:
        ASSERT_EQ(::mkfifo(QFile::encodeName(made).constData(), 0600), 0);
        fifo = ::open(QFile::encodeName(made).constData(), O_PATH | O_CLOEXEC);
        ASSERT_GE(fifo, 0);
        // A program waiting to write into it: it goes on only once someone opens it to read.
        writer = std::thread([&opened, fifo] {
          const int fd =
              ::open(QByteArray("/proc/self/fd/" + QByteArray::number(fifo)).constData(), O_WRONLY | O_CLOEXEC);
          opened = true;
          if (fd >= 0) ::close(fd);
        });
        break;
      case Kind::Folder:
        ASSERT_TRUE(QDir().mkpath(made));
        testsupport::audio::WriteFile(made, QStringLiteral("inside"), "kept inside");
        break;
      case Kind::Link:
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(made).constData()), 0);
        break;
    }
    ASSERT_TRUE(QFile::remove(w.undo));
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), undo.constData()), 0);

    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"歌詞の書き込みの記録用のフォルダを整理しました。"));
    App::Event_Open();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
    const QString told = dialogs.Shown().at(0).Text();
    const QDir aside(journal + QStringLiteral("-foreign"));
    const QStringList moved = aside.entryList({QFileInfo(w.undo).fileName().mid(1) + u'*'},
                                              QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    ASSERT_EQ(moved.size(), 1);
    const QString where = aside.filePath(moved.at(0));
    EXPECT_TRUE(told.contains(U(u8"Quaveroが作ったものではないファイル"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(where))) << told.toStdString();
    struct stat st {};
    EXPECT_NE(::lstat(undo.constData(), &st), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(where).constData(), &st), 0);
    switch (row.kind) {
      case Kind::File: EXPECT_TRUE(testsupport::audio::ReadFile(where) == "the user's own notes"); break;
      case Kind::Fifo:
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        QTest::qWait(200);
        EXPECT_FALSE(opened);
        break;
      case Kind::Folder:
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_TRUE(testsupport::audio::ReadFile(QDir(where).filePath(QStringLiteral("inside"))) == "kept inside");
        break;
      case Kind::Link:
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(QFile::symLinkTarget(where), target);
        EXPECT_TRUE(testsupport::audio::ReadFile(target) == "the linked file");
        break;
    }
    EXPECT_TRUE(testsupport::audio::ReadFile(w.track) == fresh);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return InPlaceEntries(journal).isEmpty(); }, 30000));
    EXPECT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
    // Told once.
    ASSERT_NO_FATAL_FAILURE(StartSayingNothing());
    EXPECT_TRUE(QDir(journal)
                    .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                    .filter(QStringLiteral(".quavero-"))
                    .isEmpty());
    if (winMain* main = winMain::existing()) main->hide();
    App::QVX.reset();
    App::AcceptAppleEvent = false;
  }
}
