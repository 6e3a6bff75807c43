// The version check as the main window runs it when it opens, against a fake version service: the
// reply's members and their effects, the message and provider notices, the update offer, and every way
// the check can fail, each leaving the program as it was.

#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <algorithm>

#include "FakeVersionService.h"
#include "controls/QVSearchField.h"
#include "net/NetworkPolicy.h"
#include "net/QVHTTPSocket.h"
#include "sites/SiteHosts.h"
#include "support/Wait.h"
#include "ui/main/MainWindowFixture.h"
#include "ui/search/winSearch.h"
#include "update/HTMLViewer.h"
#include "update/VersionService.h"
#include "util/modMsg.h"

namespace updatetest {
namespace {

using testsupport::HttpReply;

// Drives the version check end to end: a test sets up a fake service, opens the main window, which
// sends the request, and then compares the debug log, the preferences, the dialogs and the update
// window with what the reply should cause. The service has to be in place before the window opens,
// because opening is what triggers the check. Log, preferences, windows and time limit are
// program-wide, so tests that run several replies put them back between rounds, and the fixture
// does so after the test.
const QLatin1StringView kSiteHosts[] = {SiteHosts::kUtaMapHost, SiteHosts::kUtaNetHost,
                                        SiteHosts::kLyricsSearchEngineSearchHost};

class VersionCheckTest : public mainwindowtest::MainWindowTest {
 protected:
  void TearDown() override {
    delete winSearch::existing();
    // An empty origin takes back the redirection to the loopback server that the search test sets
    // up.
    for (const QLatin1StringView host : kSiteHosts) SiteHosts::SetTestOrigin(host, QString());
    CloseUpdateWindows();
    delete App::MenuBar;
    // The limit is static and would outlast the test that changes it to 1 and 60.
    VersionService::TimeLimit = 30;
    mainwindowtest::MainWindowTest::TearDown();
  }

  // Opens the main window, which asks the service, and waits until its reply has been handled.
  void CheckAgainst(FakeVersionService& service, const QByteArray& reply) {
    // The route is set before instance() opens the window below, since opening it sends the
    // request. A second call in the same test therefore needs the earlier window deleted first, or
    // nothing is asked again.
    service.Reply(reply);
    App::DebugEventBuffer.clear();
    QSignalSpy replied(winMain::instance()->VersionChecker(), &TrueHTTPSocket::PageDataReceived);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !replied.isEmpty(); }, 10000)) << reply.toStdString();
  }
  // Lets a loop run the next reply in the same test: without the old window, the next instance()
  // opens a new one and checks again, and the reset preferences keep one reply's effects out of
  // the next.
  void StartOver() {
    CloseUpdateWindows();
    delete winMain::existing();
    modPrefs::ResetToStaticDefaults();
    modPrefs::Initialize();
  }
};

TEST_F(VersionCheckTest, TheReplyIsReadAsTheServiceWritesIt) {
  struct Case {
    QByteArray reply;
    QStringList logged;  // each line begins so, in this order
    // Stays true unless a valid, higher version was read, so only the row that gets as far as 2600
    // sets it to false.
    bool isLatestAfter = true;
  };
  const QString semantics = QStringLiteral("Error: VersionChecker: Semantics error in JSON: ");
  // The running version is 2554, so 2554 and 2553 both count as latest, the second also showing
  // that member names ignore case. No bytes at all is logged as empty data, while white space
  // alone passes silently. Version numbers must be whole and in range: 2600.5, 1e30, null and the
  // text "2600" all give the same semantics error. An empty object passes as a provider list of
  // none, but one with a member is refused.
  const Case cases[] = {
      {R"({"LatestVersion": 2554, "DisplayLatestVersion": "2.5.5.4"})",
       {QStringLiteral("Checkpoint: VersionChecker: Latest = 2554; IsLatest = True")}},
      {R"({"latestversion": 2553})", {QStringLiteral("Checkpoint: VersionChecker: Latest = 2553; IsLatest = True")}},
      {"", {QStringLiteral("Error: VersionChecker: Empty data")}},
      {" \n\t ", {}},
      {"{}", {}},
      // Without a valid latest version there is nothing to offer.
      {R"({"DisplayLatestVersion": "9.9"})", {}},
      {"<html>busy</html>", {QStringLiteral("Error: VersionChecker: Failed to parse JSON: ")}},
      {"[]", {semantics}},
      {R"({"LatestVersion": "2600"})", {semantics}},
      {R"({"LatestVersion": 2600.5})", {semantics}},
      {R"({"LatestVersion": 1e30})", {semantics}},
      {R"({"LatestVersion": null})", {semantics}},
      {R"({"DisplayLatestVersion": 2.6})", {semantics}},
      {R"({"ShowMessage": ["hello"]})", {semantics}},
      {R"({"ExtraEngineKey": true})", {semantics}},
      {R"({"DisableLyricsSearchProviders": "Utanet"})", {semantics}},
      {R"({"DisableLyricsSearchProviders": {"Utanet": true}})", {semantics}},
      {R"({"DisableLyricsSearchProviders": [7]})", {semantics}},
      // What came before the wrong member stays; the offer does not follow.
      {R"({"LatestVersion": 2600, "ShowMessage": false})",
       {QStringLiteral("Checkpoint: VersionChecker: Latest = 2600; IsLatest = False"), semantics},
       false},
      {R"({"DisableLyricsSearchProviders": {}})",
       {QStringLiteral("Checkpoint: VersionChecker: 0 search providers automatically disabled (0 of supported "
                       "search providers currently disabled by the developer)")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.toStdString());
    // Declared inside the loop so that each reply gets its own server and request count; it
    // outlives StartOver() at the end of the round, so the window goes before the service does.
    FakeVersionService service;
    CheckAgainst(service, c.reply);
    // Fatal, because the loop below indexes the log by the expected count. It also catches lines
    // logged beyond the expected ones.
    ASSERT_EQ(App::DebugEventBuffer.size(), c.logged.size()) << App::DebugEventBuffer.join(u'\n').toStdString();
    for (qsizetype i = 0; i < c.logged.size(); ++i)
      EXPECT_TRUE(App::DebugEventBuffer.at(i).startsWith(c.logged.at(i))) << App::DebugEventBuffer.at(i).toStdString();
    EXPECT_EQ(modPrefs::x_isLatestVersion, c.isLatestAfter);
    EXPECT_TRUE(dialogs.Shown().isEmpty());
    EXPECT_EQ(UpdateWindow(), nullptr);
    EXPECT_EQ(service.RequestsFor(kChangesPath), 0);
    // An offer would have written the running version here, so 0 shows that none was made, even
    // for the row where 2600 was read before the error.
    EXPECT_EQ(modPrefs::update_dontNotifyAgain, 0);
    StartOver();
  }
}

TEST_F(VersionCheckTest, ServiceKeysAreKeptAndUnknownKeysSkipped) {
  FakeVersionService service;
  // Preset so that the empty "XKNA" can be seen to overwrite a stored key: an empty string is a
  // value, not an absent member.
  modPrefs::x_kashinaviKey = QStringLiteral("old");
  CheckAgainst(service, R"({"Odd": 1, "XKNA": "", "xknt": "opener", "xyak": "music", "ExtraEngineKey": "web"})");
  // The whole log is compared: the unknown key is reported once, the stored keys leave no line,
  // and the unknown one does not stop the others from being read.
  EXPECT_EQ(App::DebugEventBuffer, QStringList{QStringLiteral("Error: VersionChecker: Undefined key: Odd")});
  EXPECT_EQ(modPrefs::x_kashinaviKey, QString());
  EXPECT_EQ(modPrefs::x_if_key, QStringLiteral("opener"));
  EXPECT_EQ(modPrefs::x_yahoo_music_apikey, QStringLiteral("music"));
  EXPECT_EQ(modPrefs::x_extraenginekey, QStringLiteral("web"));
}

TEST_F(VersionCheckTest, NotFinalBuildsAreAlwaysTheLatest) {
  // Initialize() follows each change of the stage code so that the version state is worked out
  // from it again. With 2, even 9999 against 2554 is reported as latest and nothing is offered.
  App::VersionData.StageCode = 2;
  modVersion::Initialize();
  FakeVersionService service;
  CheckAgainst(service, R"({"LatestVersion": 9999})");
  // Put back before the checks, since the version data is shared by the tests that follow.
  App::VersionData.StageCode = 3;
  modVersion::Initialize();
  EXPECT_EQ(App::DebugEventBuffer,
            QStringList{QStringLiteral("Checkpoint: VersionChecker: Latest = 9999; IsLatest = True")});
  EXPECT_EQ(UpdateWindow(), nullptr);
}

// A menu bar with the Search menu's site items, ticked.
void InstallSearchMenu() {
  // Kept in the program-wide pointer, where the check finds the menu; TearDown() deletes it
  // together with its items.
  App::MenuBar = new QMenuBar;
  QMenu* menu = App::MenuBar->addMenu(QStringLiteral("Search"));
  // The qint64 loop variable makes the Index property a 64-bit value rather than an int.
  // App::SearchSelection() is later asked for these items by the same numbers.
  for (qint64 index : {0, 1, 2, 3, 9}) {
    QAction* item = menu->addAction(QString::number(index));
    item->setObjectName(QStringLiteral("SearchSelection"));
    item->setProperty("Index", index);
    item->setCheckable(true);
    // Everything starts ticked, so an item found unticked later must have been written by the
    // check.
    item->setChecked(true);
  }
}

TEST_F(VersionCheckTest, MessageThenProviderNoticeThenTheUpdateWindow) {
  InstallSearchMenu();
  modPrefs::search_useUtanet = true;
  modPrefs::search_useMirel = true;
  // The notices open while the reply is being handled, so they are announced beforehand and in
  // their order. Each entry gives just the headline; the full text is compared afterwards.
  dialogs.Expect(U(u8"メンテナンスのお知らせ")).Expect(U(u8"一部の歌詞検索サイトが利用できなくなりました。"));
  FakeVersionService service;
  // "utanet" and "Utanet" name one provider, which shows that case is ignored and a repeat is not
  // counted twice. With "Mirel" that makes 2 switched off; "KashiGet" and "Nowhere" add nothing to
  // that figure. The 5 in the logged line equals the number of names listed here.
  CheckAgainst(service, U(u8R"({"ShowMessage": "メンテナンスのお知らせ[BREAK]今夜は止まります。[BREAK]内部",
      "DisableLyricsSearchProviders": ["utanet", "Utanet", "Mirel", "KashiGet", "Nowhere"],
      "LatestVersion": 2600, "DisplayLatestVersion": "2.6"})")
                            .toUtf8());

  ASSERT_EQ(dialogs.Shown().size(), 2);
  // A notice shows the headline, an empty line and the explanation; the text after a second marker goes.
  const QString gap = modStr::NL + modStr::NL;
  EXPECT_EQ(dialogs.Shown().at(0).message, U(u8"メンテナンスのお知らせ") + gap + U(u8"今夜は止まります。"));
  EXPECT_EQ(dialogs.Shown().at(1).message,
            U(u8"一部の歌詞検索サイトが利用できなくなりました。") + gap +
                U(u8"歌詞検索サイトがサービスを終了または中断したため、2 個の歌詞検索サイトを検索対象から外しました。"
                  u8"サービスが再開された場合は、手動で有効化することもできます。"));
  // Switched off, and applied to the Search menu's ticks.
  EXPECT_FALSE(modPrefs::search_useUtanet);
  EXPECT_FALSE(modPrefs::search_useMirel);
  EXPECT_TRUE(modPrefs::search_useExtraEngine);
  // Items 2 and 9 belong to the two providers switched off. Item 1 was ticked by
  // InstallSearchMenu() although its preference is off, so its cleared tick shows that the menu is
  // set from the preferences as a whole and not just for the providers named in the reply.
  EXPECT_FALSE(App::SearchSelection(2)->isChecked());
  EXPECT_FALSE(App::SearchSelection(9)->isChecked());
  EXPECT_FALSE(App::SearchSelection(1)->isChecked());  // off already: the preference's own value
  EXPECT_TRUE(App::SearchSelection(3)->isChecked());
  EXPECT_TRUE(App::DebugEventBuffer.contains(
      QStringLiteral("Checkpoint: VersionChecker: 2 search providers automatically disabled (5 of supported search "
                     "providers currently disabled by the developer)")));
  EXPECT_FALSE(modPrefs::x_isLatestVersion);

  // The offer: the running version is remembered as the declined one until the user says otherwise.
  winSoftwareUpdate* window = UpdateWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(modPrefs::update_dontNotifyAgain, 2554);
  EXPECT_EQ(window->IntNewVersion, 2600);
  // The window exists as soon as the offer is made but appears once its change log has loaded,
  // hence the separate wait.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return window->isVisible(); }, 10000));
  EXPECT_TRUE(window->ChangesArea()->isVisible());
  EXPECT_TRUE(window->ChangesArea()->toPlainText().contains(QStringLiteral("Faster searches.")));
  EXPECT_EQ(window->ChangesTextInfo()->text(),
            U(u8"Quavero 2.6が利用可能です（現在お使いのバージョンは2.5.5.4です）。今すぐダウンロードしますか？"));
  ASSERT_EQ(service.RequestsFor(kChangesPath), 1);
  for (const testsupport::HttpRequest& request : service.server.Requests())
    if (request.Path().startsWith(kChangesPath)) {
      // The recorded path includes the query, so this also checks that the system argument is sent
      // with the request.
      EXPECT_EQ(request.Path(), kChangesPath + "?" + modVersion::SystemURLArgument.toUtf8());
    }

  // The picture goes to the folder named by the environment variable, or to the temporary folder
  // without it. Only the saving is checked, not the pixels.
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
  QDir().mkpath(folder);
  EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("software-update.png"))));
}

TEST_F(VersionCheckTest, AHugeMessageFromTheServiceIsShownCut) {
  // Four characters of three bytes each, repeated 1,048,577 times, come to 12,582,924 bytes. That
  // has to stay within the network policy's body limit, or the reply would end as a socket error
  // and no message would be shown.
  const QString huge = QStringLiteral("お知らせ").repeated(1024 * 1024 + 1);  // over 5 MB as UTF-8 JSON
  dialogs.Expect(U(u8"お知らせ"));
  FakeVersionService service;
  CheckAgainst(service, "{\"ShowMessage\": \"" + huge.toUtf8() + "\"}");
  ASSERT_EQ(dialogs.Shown().size(), 1);
  const QString shown = dialogs.Shown().at(0).message;
  // The 10 leaves room for the closing note, which is 7 characters long and comes on top of the
  // cut text.
  EXPECT_LE(shown.size(), modMsg::kMaxBoxCharacters + 10);
  EXPECT_TRUE(shown.endsWith(U(u8"…（以下省略）")));
  EXPECT_TRUE(shown.startsWith(QStringLiteral("お知らせお知らせ")));
}

TEST_F(VersionCheckTest, SwitchedOffProvidersSendNothingAtTheNextSearch) {
  testsupport::HttpFixtureServer sites;
  // Sends the built-in sites' requests to the loopback server. The extra engine has no entry in
  // kSiteHosts and is redirected through its own address preference below.
  for (const QLatin1StringView host : kSiteHosts) SiteHosts::SetTestOrigin(host, sites.Url(QString()));
  const QString utamap = QStringLiteral("/searchkasi.php"), utanet = QStringLiteral("/search/"),
                english = QStringLiteral("/"), web = QStringLiteral("/quavero/03/");
  modPrefs::x_zelvano_url = sites.Url(web);
  // Every engine finds nothing: an empty reply is a page without hits.
  for (const QString& path : {utamap, utanet, english, web}) sites.Route(path.toLatin1(), HttpReply::Page({}));
  modPrefs::search_useUtamap = modPrefs::search_useUtanet = modPrefs::search_useLyricsSearchEngine =
      modPrefs::search_useExtraEngine = true;
  modPrefs::search_autoDetect = false;

  dialogs.Expect(U(u8"一部の歌詞検索サイトが利用できなくなりました。"));
  FakeVersionService service;
  CheckAgainst(service, R"({"DisableLyricsSearchProviders": ["Utanet", "ExtraEngine"]})");
  // The notice must have come and gone before the search window is used.
  EXPECT_EQ(dialogs.Pending(), 0);

  winSearch* window = winSearch::instance();
  window->FieldTitle()->SetText(QStringLiteral("Rain"));
  // Runs one search and returns the paths it requested. Earlier requests are cleared first, so the
  // second call does not count those of the first. The wait uses EXPECT because a fatal assertion
  // cannot stand in a function that returns a value.
  const auto searchedPaths = [&] {
    sites.ClearRequests();
    QTest::mouseClick(window->SearchBtn(), Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !window->IsSearching(); }));
    QStringList paths;
    for (const testsupport::HttpRequest& request : sites.Requests())
      paths << QString::fromLatin1(request.Path().split('?').first());
    // The engines' requests may arrive in any order. Sorting puts "/search/" before
    // "/searchkasi.php", which is why utanet precedes utamap in the expected list. Repeats are
    // kept, so an engine asking twice would fail the comparison.
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  EXPECT_EQ(searchedPaths(), QStringList({english, utamap}));
  // Switched back on by hand, the same engines search again.
  modPrefs::search_useUtanet = modPrefs::search_useExtraEngine = true;
  EXPECT_EQ(searchedPaths(), QStringList({english, web, utanet, utamap}));
}

TEST_F(VersionCheckTest, ADeclinedVersionIsOfferedNoMoreButANewerOneIs) {
  modPrefs::update_dontNotifyAgain = 2600;
  {
    FakeVersionService service;
    CheckAgainst(service, R"({"LatestVersion": 2600})");
    EXPECT_TRUE(App::DebugEventBuffer.contains(
        QStringLiteral("Checkpoint: VersionChecker: Update notification ignored by user's choice")));
    EXPECT_EQ(UpdateWindow(), nullptr);
    EXPECT_EQ(modPrefs::update_dontNotifyAgain, 2600);
  }
  // Only the window is replaced. StartOver() would also reset the preferences and lose the
  // declined 2600 that the second half depends on.
  delete winMain::existing();
  FakeVersionService service;
  CheckAgainst(service, R"({"LatestVersion": 2700})");
  EXPECT_NE(UpdateWindow(), nullptr);
  // The new offer replaces the declined 2600 with the running version, just as a first offer does.
  EXPECT_EQ(modPrefs::update_dontNotifyAgain, 2554);
}

TEST_F(VersionCheckTest, FailuresAreOnlyLoggedAndTheProgramGoesOn) {
  // Short enough for the reply delayed by 5000 to run into the limit well before the wait below
  // gives up.
  VersionService::TimeLimit = 1;
  quint16 closedPort = 0;
  {
    // Listening gets a free port from the system; leaving the block closes it again, so a
    // connection to that number finds nobody there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  struct Case {
    std::function<void(FakeVersionService&, QByteArray&)> arrange;  // may change the settings
    QString logged;
  };
  // A refused connection and a reply that never starts both end as 22. A reply that exceeds the
  // size limit gives 2001, whether it is endless or one byte over, and one that keeps trickling
  // past the time limit gives 2002.
  const Case cases[] = {
      {[](FakeVersionService& s, QByteArray&) { s.server.Route(kVersionPath, HttpReply::Status(404, "gone")); },
       QStringLiteral("Error: VersionChecker: HTTP error (404)")},
      {[](FakeVersionService& s, QByteArray&) { s.server.Route(kVersionPath, HttpReply::Status(500)); },
       QStringLiteral("Error: VersionChecker: HTTP error (500)")},
      {[&](FakeVersionService&, QByteArray& ini) {
         ini = "[version]\nhost=http://127.0.0.1:" + QByteArray::number(closedPort) + "\n";
       },
       QStringLiteral("Error: VersionChecker: Socket error (22)")},
      {[](FakeVersionService& s, QByteArray&) { s.server.Route(kVersionPath, HttpReply::Page("{}").Delay(5000)); },
       QStringLiteral("Error: VersionChecker: Socket error (22)")},
      // Hostile answers end at the network policy's limits.
      {[](FakeVersionService& s, QByteArray&) {
         VersionService::TimeLimit = 60;  // 16 MB may take a while on a loaded machine
         s.server.Route(kVersionPath, HttpReply::Page({}).Streamed(QByteArray("{\"a\": 1}").repeated(30000), -1));
       },
       QStringLiteral("Error: VersionChecker: Socket error (2001)")},
      {[](FakeVersionService& s, QByteArray&) {
         VersionService::TimeLimit = 60;
         s.server.Route(kVersionPath, HttpReply::Page({}).Streamed(QByteArray("{\"a\": 1}").repeated(30000),
                                                                   NetworkPolicy::kBodyLimit + 1));
       },
       QStringLiteral("Error: VersionChecker: Socket error (2001)")},
      {[](FakeVersionService& s, QByteArray&) {
         // Set again because the two rows before it raised the limit to 60 and the rows share it.
         VersionService::TimeLimit = 1;
         s.server.Route(kVersionPath, HttpReply::Page({}).Streamed("{", -1, 100));
       },
       QStringLiteral("Error: VersionChecker: Socket error (2002)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged.toStdString());
    FakeVersionService service;
    QByteArray ini;
    c.arrange(service, ini);
    // Declared after the service so that it is destroyed first and the two overrides are undone in
    // reverse order. It stays empty unless the row supplies settings of its own.
    std::optional<testsupport::ServiceSettingsOverride> elsewhere;
    if (!ini.isEmpty()) elsewhere.emplace(ini);
    App::DebugEventBuffer.clear();
    // Opened directly, because CheckAgainst() would route an ordinary page over the failure just
    // arranged.
    winMain* w = winMain::instance();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return App::DebugEventBuffer.contains(c.logged); }, 10000))
        << App::DebugEventBuffer.join(u'\n').toStdString();
    EXPECT_EQ(App::DebugEventBuffer.filter(QStringLiteral("VersionChecker")).size(), 1);
    EXPECT_TRUE(dialogs.Shown().isEmpty());
    EXPECT_EQ(UpdateWindow(), nullptr);
    EXPECT_EQ(modPrefs::update_dontNotifyAgain, 0);
    // Nothing was sent again, and the window goes on as before.
    EXPECT_LE(service.RequestsFor(kVersionPath), 1);
    EXPECT_EQ(w->StatusLine(), QString());
    // The next row needs a new window to start another check.
    delete w;
  }
}

}  // namespace
}  // namespace updatetest
