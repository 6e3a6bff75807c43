// The program itself, run as a user would start it: in a temporary home, under the offscreen platform,
// on a private session bus. Its bus suite is called with dbus-send and through the installed player
// scripts; a second instance quits; the preferences are written at quit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <memory>
#include <vector>

#include "ProgramFixture.h"
#include "SuiteCalls.h"
#include "app/App.h"
#include "prefs/modPrefs.h"
#include "support/AudioFixtures.h"
#include "support/DialogScript.h"
#include "support/FakeBusService.h"
#include "support/FakeMprisPlayer.h"
#include "support/Fixtures.h"
#include "support/HttpFixtureServer.h"
#include "support/MappedPages.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"
#include "util/modVersion.h"

namespace {

using apptest::kEveryMethod;
using apptest::kName;
using apptest::kStartUpMs;
using apptest::ProgramTest;
using apptest::Result;

TEST_F(ProgramTest, WhileTheStartUpWaitsTheNameIsTakenAndEveryCallIsAnsweredNotStarted) {
  QFile::remove(PrefsFile());
  // The reset question holds the start-up (a real dialog nobody answers) after the lock is taken.
  Start(program_, {QStringLiteral("--reset-preferences")});
  ASSERT_TRUE(testsupport::WaitUntil([&] { return NameOnBus(); }, kStartUpMs));
  for (const auto& [method, arguments] : kEveryMethod) {
    const Result r = Send(method, arguments);
    EXPECT_NE(r.exitCode, 0) << method.toStdString();
    EXPECT_TRUE(r.err.contains(apptest::SuiteError(QStringLiteral("NotStarted")))) << r.err.toStdString();
  }
  EXPECT_FALSE(Started());
  EXPECT_FALSE(QFileInfo::exists(PrefsFile()));
}

TEST_F(ProgramTest, TheRunningProgramAnswersItsSuiteAndTheInstalledScripts) {
  testsupport::HttpFixtureServer site;
  site.Route("/song.html", testsupport::HttpReply::Page(
                               U(u8"<html><head><title>夜の歌</title></head><body>一行目の歌詞<br>二行目の歌詞"
                                 u8"</body></html>")
                                   .toUtf8()));

  // The player scripts, installed by the installer into this home's data folder.
  const QByteArray savedData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral(".local/share")).toUtf8());
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"のインストール"), U(u8"インストール")).Expect(U(u8"のインストールが完了しました。"));
    App::_iTunesScripts_Action();
  }
  const QString scripts =
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/scripts/Quavero/");
  qputenv("XDG_DATA_HOME", savedData);
  const auto script = [&](const QString& name, const QStringList& arguments = {}) {
    return Run(scripts + name, arguments);
  };

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_TRUE(QFileInfo::exists(PrefsFile()));
  // The web engine is for the sign-in window alone: the running program has not mapped it.
  QFile maps(QStringLiteral("/proc/%1/maps").arg(program_.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  EXPECT_FALSE(mapped.contains("libQt6WebEngine"));
  // Nor has it loaded the image plug-ins: its pictures are its own SVG files.
  EXPECT_FALSE(mapped.contains("imageformats/")) << mapped.toStdString();
  // Nor a bold face of a font: nothing the start-up shows is bold.
  EXPECT_FALSE(mapped.contains("Bold.tt")) << mapped.toStdString();

  // A second instance quits on its own, without a dialog (not even the reset question it was asked
  // for), and writes no preferences.
  QFile::remove(PrefsFile());
  Start(second_, {QStringLiteral("--reset-preferences")});
  EXPECT_TRUE(testsupport::WaitUntil([&] { return second_.state() == QProcess::NotRunning; }, kStartUpMs));
  EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second_.exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(PrefsFile()));

  // Each method with dbus-send.
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).out, QStringLiteral("double 2.554"));
  EXPECT_EQ(Send(QStringLiteral("IsLyricsReady")).out, QStringLiteral("boolean false"));
  const Result notReady = Send(QStringLiteral("GetLyricsText"), kEveryMethod[4].second);
  EXPECT_TRUE(notReady.err.contains(apptest::SuiteError(QStringLiteral("LyricsNotReady"))))
      << notReady.err.toStdString();
  const Result fileAddress = Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:file:///etc/passwd")});
  EXPECT_NE(fileAddress.exitCode, 0);
  EXPECT_TRUE(fileAddress.err.contains(apptest::SuiteError(QStringLiteral("BadAddress"))));
  const Result longAddress =
      Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(u'/' + QString(40000, u'a'))});
  EXPECT_TRUE(longAddress.err.contains(apptest::SuiteError(QStringLiteral("BadAddress"))))
      << longAddress.err.toStdString();

  // The search window takes a search and the cooperation switch.
  for (int i : {1, 2}) {
    const Result r = Send(kEveryMethod[i].first, kEveryMethod[i].second);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  }

  // The same through the installed scripts, with a download that runs to its end.
  EXPECT_EQ(script(QStringLiteral("quavero-version.sh")).out, QStringLiteral("2.554"));
  EXPECT_EQ(script(QStringLiteral("quavero-ready.sh")).out, QStringLiteral("false"));
  EXPECT_NE(script(QStringLiteral("quavero-download.sh"), {QStringLiteral("file:///etc/passwd")}).exitCode, 0);
  EXPECT_EQ(script(QStringLiteral("quavero-search.sh"), {U(u8"夜の歌")}).exitCode, 0);
  EXPECT_EQ(script(QStringLiteral("quavero-cooperation.sh"), {QStringLiteral("off")}).exitCode, 0);
  const Result queued = script(QStringLiteral("quavero-download.sh"), {site.Url(QStringLiteral("/song.html"))});
  EXPECT_EQ(queued.exitCode, 0) << queued.err.toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return script(QStringLiteral("quavero-ready.sh")).out == u"true"; }, 30000));
  EXPECT_EQ(script(QStringLiteral("quavero-lyrics.sh"), {QStringLiteral("title")}).out, U(u8"夜の歌"));
  const QString lyrics = script(QStringLiteral("quavero-lyrics.sh"), {QStringLiteral("lyrics")}).out;
  EXPECT_TRUE(lyrics.contains(U(u8"一行目の歌詞")) && lyrics.contains(U(u8"二行目の歌詞"))) << lyrics.toStdString();

  // Asked to end (as a session that ends does), the program quits and writes its preferences.
  program_.terminate();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_TRUE(QFileInfo::exists(PrefsFile()));
}

TEST_F(ProgramTest, TheVersionServiceIsAskedAtEachStartAndADeclinedOfferIsKept) {
  testsupport::HttpFixtureServer service;
  const QByteArray versionPath = "/quavero/version/04/";
  const QByteArray changesPath = "/quavero/changes/";
  service.Route(versionPath, testsupport::HttpReply::Page(R"({"LatestVersion": 2600, "DisplayLatestVersion": "2.6"})",
                                                          "application/json"));
  service.Route(changesPath, testsupport::HttpReply::Page("<html><body>Quavero 2.6</body></html>"));
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  QFile ini(servicesFile_);
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[version]\nhost=" + service.Url(QString()).toUtf8() + "\n");
  ini.close();
  const auto requestsFor = [&](const QByteArray& path) {
    qsizetype count = 0;
    for (const testsupport::HttpRequest& request : service.Requests()) count += request.Path().startsWith(path);
    return count;
  };
  const auto quit = [&] {
    program_.terminate();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program_.exitCode(), 0);
  };

  // The first start asks once and offers the newer version with its change log; the running version
  // is kept as the declined one, since the window was not closed with its box ticked.
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return requestsFor(changesPath) == 1; }, kStartUpMs));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_EQ(requestsFor(versionPath), 1);
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).out, QStringLiteral("double 2.554"));
  quit();
  QFile prefs(PrefsFile());
  ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
  QByteArray stored = prefs.readAll();
  prefs.close();
  EXPECT_TRUE(stored.contains("\nupdate_dontNotifyAgain\t2554\n"));

  // With that version declined, the next start asks again and offers nothing.
  stored.replace("\nupdate_dontNotifyAgain\t2554\n", "\nupdate_dontNotifyAgain\t2600\n");
  ASSERT_TRUE(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
  prefs.write(stored);
  prefs.close();
  service.ClearRequests();
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return requestsFor(versionPath) == 1; }, kStartUpMs));
  QTest::qWait(1000);
  EXPECT_EQ(requestsFor(changesPath), 0);
  quit();

  // A service that fails leaves the program working.
  service.Route(versionPath, testsupport::HttpReply::Status(500));
  service.ClearRequests();
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return requestsFor(versionPath) == 1; }, kStartUpMs));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).out, QStringLiteral("double 2.554"));
  quit();
}

TEST_F(ProgramTest, ASignalQuitsWithoutAskingWithDownloadsWaitingAnErrorBoxOpenOrASearchRunning) {
  testsupport::HttpFixtureServer site;
  site.Route("/slow.html", testsupport::HttpReply::Page("<html><body>late</body></html>").Delay(120000));
  site.Route("/gone.html", testsupport::HttpReply::Status(404));
  // The search window's anime-song engine is the only one on; its answer never comes.
  site.Route("/quavero/2.3/search", testsupport::HttpReply::Page("").Delay(120000));
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  testsupport::audio::WriteFile(home_.path(), QStringLiteral("services.ini"),
                                "[maker]\nanime_song_search=" + site.Url(QString()).toUtf8() + "\n");
  {
    QFile prefs(PrefsFile());
    ASSERT_TRUE(prefs.open(QIODevice::Append));
    prefs.write("search_useMirel\tTrue\nsearch_useExtraEngine\tFalse\n");
  }
  const auto requested = [&](const QByteArray& path) {
    for (const testsupport::HttpRequest& r : site.Requests())
      if (r.Path().startsWith(path)) return true;
    return false;
  };
  struct Case {
    int signal;
    bool errorBoxOpen;  // a failed download's modal error box waits for an answer nobody gives
    bool searching;     // the search window is open and its search runs
  };
  for (const Case c : {Case{SIGTERM, false, false}, Case{SIGINT, true, false}, Case{SIGHUP, true, false},
                       Case{SIGTERM, false, true}}) {
    SCOPED_TRACE(c.signal);
    site.ClearRequests();
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    if (c.errorBoxOpen) {
      EXPECT_EQ(
          Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/gone.html"))})
              .exitCode,
          0);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return requested("/gone.html"); }, 30000));
      QTest::qWait(1500);
    }
    // Two downloads wait; without the error box one of them runs (its page never comes).
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(
          Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/slow.html"))})
              .exitCode,
          0);
    if (!c.errorBoxOpen) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return requested("/slow.html"); }, 30000));
    }
    if (c.searching) {
      EXPECT_EQ(Send(QStringLiteral("Search"), {QStringLiteral("string:Rain"), QStringLiteral("string:ABC"),
                                                QStringLiteral("string:"), QStringLiteral("string:")})
                    .exitCode,
                0);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return requested("/quavero/2.3/search"); }, 30000));
    }

    QFile::remove(PrefsFile());
    ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), c.signal), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(PrefsFile()));
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(10000);
    }
  }
}

// Something at the preferences path that is no regular file, or too large, holds neither the start nor
// the memory: it is kept aside and the program comes up from the defaults (the agreement waits).
TEST_F(ProgramTest, APreferencesPathThatIsAFifoOrALinkToADeviceHoldsNothing) {
  for (const char* kind : {"fifo", "link"}) {
    SCOPED_TRACE(kind);
    const QDir config = QFileInfo(PrefsFile()).dir();
    for (const QString& name : config.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      ASSERT_TRUE(QFile::remove(config.filePath(name)));
    if (QByteArray(kind) == "fifo")
      ASSERT_EQ(::mkfifo(QFile::encodeName(PrefsFile()).constData(), 0600), 0);
    else
      ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), PrefsFile()));
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return NameOnBus(); }, kStartUpMs));
    // The notice waits for the user; calls are answered meanwhile.
    const Result refused = Send(QStringLiteral("GetVersion"));
    EXPECT_TRUE(refused.err.contains(apptest::SuiteError(QStringLiteral("NotStarted")))) << refused.err.toStdString();
    const QStringList names = config.entryList({QStringLiteral("preferences.quavero.*")},
                                               QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    ASSERT_EQ(names.size(), 1) << names.join(u' ').toStdString();
    const QFileInfo aside(config.filePath(names.at(0)));
    if (QByteArray(kind) == "link")
      EXPECT_EQ(aside.symLinkTarget(), QStringLiteral("/dev/zero"));
    else
      EXPECT_TRUE(!aside.isFile() && !aside.isDir() && aside.exists());
    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(PrefsBytes().contains("\nsystem_licence\tFalse\n"));
  }
}

TEST_F(ProgramTest, AWordOfAMillionLettersIsShownWhileTheProgramAnswersAndItsTextLeavesWhole) {
  WriteUserPrefs([] {});
  testsupport::HttpFixtureServer site;
  const QByteArray word = QByteArray("x").repeated(1024 * 1024) + "END";
  site.Route("/word.html", testsupport::HttpReply::Page("<html><head><title>Word</title></head><body><div>" + word +
                                                        "</div></body></html>"));
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  const auto answered = [&] {
    const QDBusMessage reply = bus_.Connection().call(
        QDBusMessage::createMethodCall(kName, QStringLiteral("/app/quavero/Quavero"),
                                       QStringLiteral("app.quavero.Quavero1"), QStringLiteral("GetVersion")),
        QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
  };
  ASSERT_EQ(Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/word.html"))})
                .exitCode,
            0);
  // Calls made while the word arrives and is laid out in both views are answered.
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        EXPECT_TRUE(answered());
        return Send(QStringLiteral("IsLyricsReady")).out == u"boolean true";
      },
      60000));
  EXPECT_TRUE(answered());
  const Result text =
      Send(QStringLiteral("GetLyricsText"), {QStringLiteral("boolean:false"), QStringLiteral("boolean:false"),
                                             QStringLiteral("boolean:true"), QStringLiteral("boolean:false")});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.out, QString::fromLatin1(word)) << text.out.size();
  // The view's text, as the outputs take it.
  const Result view =
      Send(QStringLiteral("GetLyricsText"), {QStringLiteral("boolean:false"), QStringLiteral("boolean:false"),
                                             QStringLiteral("boolean:false"), QStringLiteral("boolean:false")});
  EXPECT_TRUE(view.out.endsWith(QString::fromLatin1("\n" + word))) << view.out.right(40).toStdString();
}

// Once the start-up has ended, the program's own code that only the start ran goes back to the system,
// and what a download runs comes again from the file.
TEST_F(ProgramTest, TheCodeOnlyTheStartRanGoesBackAndADownloadRunsAfterIt) {
  WriteUserPrefs([] {});
  testsupport::HttpFixtureServer site;
  site.Route("/song.html",
             testsupport::HttpReply::Page(
                 U(u8"<html><head><title>夜の歌</title></head><body>一行目の歌詞</body></html>").toUtf8()));
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  const QByteArray file = QFile::encodeName(QFileInfo(QStringLiteral(QV_PROGRAM_PATH)).canonicalFilePath());
  const auto pages = [&] {
    const auto mapped =
        testsupport::MappedPagesOf([&file](const QByteArray& path) { return path == file; }, program_.processId());
    return mapped.count("r-xp") ? mapped.at("r-xp") : testsupport::MappedPages{};
  };
  const auto code = [&] { return pages().residentKb; };
  // The start ran code all over the file; the windows' idle work runs little of it.
  constexpr qint64 kIdleCodePercent = 50;
  const qint64 size = pages().sizeKb;
  qint64 least = code();
  ASSERT_GT(least, 0);
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        least = std::min(least, code());
        return least * 100 < size * kIdleCodePercent;
      },
      30000))
      << least << " kB of " << size;

  ASSERT_EQ(Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/song.html"))})
                .exitCode,
            0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == U(u8"夜の歌"); }, 30000));
  EXPECT_GT(code(), least);
}

TEST_F(ProgramTest, PlayersThatNeverAnswerHoldNothingUpAndThePlayingOneIsFound) {
  testsupport::HttpFixtureServer site;
  CooperationSearchingThrough(site);
  site.Route("/quavero/2.3/search", [&](const testsupport::HttpRequest&) {
    return testsupport::HttpReply::Page("<TITLE>Rain</TITLE><ARTIST>" + U("歌：").toUtf8() + "ABC</ARTIST><URL>" +
                                        site.Url(QStringLiteral("/Rain.html")).toUtf8() + "</URL><!-- Result -->");
  });
  site.Route("/Rain.html", testsupport::HttpReply::Page(
                               "<html><head><title>Rain</title></head><body><div>words of Rain</div></body></html>"));
  // Three players hung for good, sorted before the one that plays.
  std::vector<std::unique_ptr<testsupport::FakeBusService>> silent;
  for (const char* name : {"org.mpris.MediaPlayer2.a1", "org.mpris.MediaPlayer2.a2", "org.mpris.MediaPlayer2.a3"}) {
    silent.push_back(std::make_unique<testsupport::FakeBusService>(
        bus_, QString::fromLatin1(name), QStringLiteral("/org/mpris/MediaPlayer2"),
        testsupport::FakeBusService::Silent(), testsupport::FakeBusService::Process::OwnProcess));
    ASSERT_TRUE(silent.back()->IsUp());
  }
  testsupport::FakeMprisPlayer player(bus_, QStringLiteral("org.mpris.MediaPlayer2.zz"));
  ASSERT_TRUE(player.IsUp());
  const Track rain = SongFile(QStringLiteral("Rain"), QStringLiteral("ABC"));
  player.SetTrack(QStringLiteral("Playing"), rain.metadata);

  Start(program_);
  // The program has asked the hung players, which will never answer, and answers its own callers all
  // the same: the version, and cooperation switched on.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        for (const auto& s : silent)
          if (s->Calls().isEmpty()) return false;
        return true;
      },
      kStartUpMs));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);

  // The playing player is found, and its track gets its lyrics.
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        return trackfile::TagLibLyricsStore()
            .Read(rain.metadata.value(QStringLiteral("xesam:url")).toString())
            .lyrics.startsWith(QStringLiteral("words of Rain"));
      },
      30000));

  // A signal ends it at once.
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
}

TEST_F(ProgramTest, AnOlderFilesProxyPasswordStaysInTheFileWhileNoCredentialStoreAnswers) {
  // The private bus has no Secret Service: the password is held for the run only, so the file keeps it.
  const QByteArray line = "\nconnection_proxyPassword\t" + QByteArray("hunter2").toBase64() + "\n";
  {
    QFile f(PrefsFile());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("connection_proxyUsername\tbob" + line);
  }
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(PrefsBytes().contains(line));
    EXPECT_TRUE(PrefsBytes().contains("\nconnection_proxyUsername\tbob\n"));
  }
}

TEST_F(ProgramTest, TheAgreementAndTheTutorialHoldTheStartUpAndAQuitThereKeepsThemDue) {
  const qint64 running = modVersion::IVersion();
  struct Case {
    const char* what;
    bool licence;
    qint64 version;
    bool firstRun;
    QList<QByteArray> afterQuit;  // lines of the file written at quit
  };
  const Case cases[] = {
      {"first start: the agreement", false, running, true, {"\nsystem_licence\tFalse\n"}},
      {"a new version: the agreement again",
       true,
       running - 1,
       false,
       {"\nsystem_licence\tFalse\n", "\nsystem_version\t" + QByteArray::number(running - 1) + "\n"}},
      {"the tutorial", true, running, true, {"\nsystem_licence\tTrue\n", "\nsystem_firstRun\tTrue\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePrefs(c.licence, c.version, c.firstRun);
    Start(program_);
    // The window waits for the user: the program holds its lock and its bus name, and a call gets
    // NotStarted, so that the bus cannot start a second instance for it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return NameOnBus(); }, kStartUpMs));
    EXPECT_TRUE(QFileInfo::exists(home_.filePath(QStringLiteral("run/Quavero.lock"))));
    QTest::qWait(1000);
    const Result refused = Send(QStringLiteral("GetVersion"));
    EXPECT_TRUE(refused.err.contains(apptest::SuiteError(QStringLiteral("NotStarted")))) << refused.err.toStdString();
    EXPECT_EQ(program_.state(), QProcess::Running);
    // Ended there, the program quits normally and the window stays due.
    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    for (const QByteArray& line : c.afterQuit) EXPECT_TRUE(PrefsBytes().contains(line)) << line.toStdString();
  }
  // Accepted for this version, tutorial done: the program comes up.
  WritePrefs(true, running, false);
  Start(program_);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
}

// A script run while the program is not running has the bus start it, waits for its start-up to end,
// and is carried out; where the terms of use wait for the user, it says why nothing was done, and a
// program that ends meanwhile is not started again for it.
TEST_F(ProgramTest, AScriptStartsTheProgramAndItsRequestIsCarriedOutOnceTheStartUpHasEnded) {
  const QDir build = QFileInfo(QStringLiteral(QV_PROGRAM_PATH)).dir();
  QFile activation(build.filePath(QStringLiteral("app.quavero.Quavero.service")));
  ASSERT_TRUE(activation.open(QIODevice::ReadOnly));
  const QString installed = QString::fromUtf8(activation.readAll());
  EXPECT_TRUE(installed.contains(QStringLiteral("Name=app.quavero.Quavero\n")));
  EXPECT_TRUE(installed.contains(QStringLiteral("/bin/quavero\n")));
  testsupport::HttpFixtureServer site;
  site.Route("/song.html", testsupport::HttpReply::Page(
                               "<html><head><title>Dawn</title></head><body>words of the dawn</body></html>"));
  const QString scripts = build.filePath(QStringLiteral("share/quavero/Music Scripts/Quavero/"));
  QProcessEnvironment env = Environment();
  env.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
  const auto script = [&](const QString& name, const QStringList& arguments) {
    return apptest::RunToEnd(scripts + name, arguments, env);
  };
  const auto pid = [&]() -> qint64 {
    const QDBusReply<uint> owner = bus_.Connection().interface()->servicePid(kName);
    return owner.isValid() ? owner.value() : -1;
  };
  const auto end = [&](qint64 process) {
    ASSERT_EQ(::kill(static_cast<pid_t>(process), SIGTERM), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ::kill(static_cast<pid_t>(process), 0) != 0; }, 30000));
  };

  // The bus starts the program for the first call, as the installed file lets it, in this test's home.
  QString command = QStringLiteral("exec env LANG=ja_JP.UTF-8");
  for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"})
    command += u' ' + QString::fromLatin1(name) + u'=' + env.value(QString::fromLatin1(name));
  bus_.AddActivatableService(kName, command + u' ' + QStringLiteral(QV_PROGRAM_PATH));
  const Result queued = script(QStringLiteral("quavero-download.sh"), {site.Url(QStringLiteral("/song.html"))});
  EXPECT_EQ(queued.exitCode, 0) << queued.err.toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Dawn"; }, 30000));
  EXPECT_EQ(script(QStringLiteral("quavero-version.sh"), {}).out, QStringLiteral("2.554"));
  end(pid());

  // The terms of use are due and nobody answers them: the script waits for its limit and says why
  // nothing was done; a caller that does not wait is answered NotStarted at once, with the reason.
  WritePrefs(false, modVersion::IVersion(), false);
  env.insert(QStringLiteral("QUAVERO_WAIT"), QStringLiteral("3"));
  const Result waited = script(QStringLiteral("quavero-version.sh"), {});
  EXPECT_EQ(waited.exitCode, 1);
  EXPECT_EQ(waited.err, U(u8"Quaveroの起動が3秒以内に終わらなかったため、何も行いませんでした。"
                          u8"Quaveroは利用規約への同意を待っています。"));
  const Result refused = Send(QStringLiteral("GetVersion"));
  EXPECT_TRUE(refused.err.contains(apptest::SuiteError(QStringLiteral("NotStarted")) +
                                   U(u8": Quaveroは利用規約への同意を待っています。")))
      << refused.err.toStdString();

  // The program ends while a script waits for it (as when the terms are declined): the script says so
  // and has no second program started.
  env.insert(QStringLiteral("QUAVERO_WAIT"), QStringLiteral("60"));
  QProcess waiting;
  waiting.setProcessEnvironment(env);
  waiting.start(scripts + QStringLiteral("quavero-search.sh"), {QStringLiteral("Dawn")});
  ASSERT_TRUE(waiting.waitForStarted(10000));
  QTest::qWait(1500);
  end(pid());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return waiting.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(waiting.exitCode(), 1);
  EXPECT_EQ(QString::fromUtf8(waiting.readAllStandardError()).trimmed(),
            U(u8"Quaveroが起動を終える前に終了したため、何も行いませんでした。"));
  QTest::qWait(1000);
  EXPECT_FALSE(NameOnBus());
}

// A script's search starts the program through the bus: the search is carried out as the start-up ends,
// before the windows are made, and its one hit is downloaded and shown as a search in a running program
// shows it.
TEST_F(ProgramTest, AScriptsSearchStartsTheProgramAndItsHitIsShown) {
  testsupport::HttpFixtureServer site;
  WriteUserPrefs([&site] {
    modPrefs::search_useMirel = true;  // the anime-song engine is the fixture server
    modPrefs::search_useExtraEngine = false;
    modPrefs::other_disableAutoExecOnUnknownSite = false;
  });
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  testsupport::audio::WriteFile(home_.path(), QStringLiteral("services.ini"),
                                "[maker]\nanime_song_search=" + site.Url(QString()).toUtf8() + "\n");
  site.Route("/quavero/2.3/search",
             testsupport::HttpReply::Page("<TITLE>Rain</TITLE><ARTIST>" + U("歌：").toUtf8() + "ABC</ARTIST><URL>" +
                                          site.Url(QStringLiteral("/rain.html")).toUtf8() + "</URL><!-- Result -->"));
  site.Route("/rain.html", testsupport::HttpReply::Page(
                               "<html><head><title>Rain</title></head><body><div>rain falls</div></body></html>"));
  const QProcessEnvironment env = Environment();
  QString command = QStringLiteral("exec env");
  for (const char* name :
       {"HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "QUAVERO_SERVICES"})
    command += u' ' + QString::fromLatin1(name) + u'=' + env.value(QString::fromLatin1(name));
  bus_.AddActivatableService(kName, command + u' ' + QStringLiteral(QV_PROGRAM_PATH));

  const Result asked = Send(QStringLiteral("Search"), {QStringLiteral("string:Rain"), QStringLiteral("string:ABC"),
                                                       QStringLiteral("string:"), QStringLiteral("string:")});
  EXPECT_EQ(asked.exitCode, 0) << asked.err.toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Rain"; }, kStartUpMs));
  EXPECT_EQ(site.Requests().size(), 2);
  const QDBusReply<uint> owner = bus_.Connection().interface()->servicePid(kName);
  ASSERT_TRUE(owner.isValid());
  const auto process = static_cast<pid_t>(owner.value());
  ASSERT_EQ(::kill(process, SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !NameOnBus(); }, 30000));
  // The name goes before the program has saved and ended: its home is removed only after it is gone.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ::kill(process, 0) != 0; }, 30000));
}

}  // namespace
