// The start-up sequence driven in this process: preferences created or loaded, the reset at launch,
// the platform marker, the proxy with Shift, the update report, and the quits that end it early.

#include <fcntl.h>
#include <gtest/gtest.h>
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

#include "StartupFixture.h"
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
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/FreshState.h"
#include "support/HttpFixtureServer.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "support/WindowScript.h"
#include "ui/main/winFloatingLyrics.h"
#include "ui/main/winMain.h"
#include "ui/prefs/winPrefs.h"
#include "ui/search/ResultBox.h"
#include "ui/search/winSearch.h"
#include "util/modVersion.h"

namespace {

using apptest::StartupTest;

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
