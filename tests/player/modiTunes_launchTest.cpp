// Launching a player from its desktop entry: the user's own first, the user told at once of one that
// quits as it starts or never comes onto the bus, and the next one started in its place; the player
// followed last remembered for the next run.

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "PlayerTest.h"
#include "platform/DesktopPlayers.h"
#include "platform/StateFile.h"
#include "support/ApplicationsFolder.h"
#include "support/LaunchablePlayer.h"

namespace {

class LaunchTest : public PlayerTest {
 protected:
  // An executable script in the test's folder, named as the program it stands for.
  QString Program(const QString& name, const QByteArray& body) {
    const QString path = programs_.filePath(name);
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body);
    script.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  // The process id a script wrote into `file`; 0 before it did.
  static pid_t PidIn(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? static_cast<pid_t>(f.readAll().trimmed().toLongLong()) : 0;
  }
  static bool Followed(const QString& title) { return modiTunes::Status && modiTunes::Status->Title == title; }

  QTemporaryDir programs_;
};

// A player that ends as it starts (as VLC does when started as root) is told at once, before any time
// limit, with its own words; the next installed player is started in its place once the box is read, and
// followed, but not remembered for the next run, which tries the first choice again. The one that failed
// is not offered again within that launch; the user's next request tries it again.
TEST_F(LaunchTest, APlayerThatQuitsAsItStartsIsToldAtOnceWithItsWordsAndTheNextOneIsStarted) {
  testsupport::ApplicationsFolder apps;
  // It declares MPRIS: it ranks first.
  apps.Write("refuser",
             "Exec=" + Program("refuser", "echo 'refuser is not supposed to be run as root. Sorry.' >&2\nexit 1\n") +
                 "\nImplements=org.mpris.MediaPlayer2;\n");
  testsupport::LaunchablePlayer next(bus_, {apps.Path(), QStringLiteral("fakeplayer")}, 200, "Playing",
                                     Track("Song", "Singer"));
  modiTunes::Timings.launchLimitMs = modiTunes::Timings.launchLimitMaxMs = 60000;  // a word that waited fails
  QStringList launching;
  modiTunes::SearchWindow.launching = [&](const QString& player) { launching << player; };
  QStringList lines;
  modiTunes::SearchWindow.tell = [&](const QString& line) { lines << line; };
  Start();
  dialogs_.Expect(U(u8"refuserは起動してすぐに終了しました（終了コード 1）。"));
  modiTunes::Listen(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 10000));
  // While its box was open the line no longer said it was starting, and nothing else had started.
  EXPECT_EQ(lines, QStringList{U(u8"refuser を起動できませんでした")});
  const testsupport::ShownDialog told = dialogs_.Shown().value(0);
  EXPECT_EQ(told.title, U(u8"refuserを起動できませんでした"));
  EXPECT_EQ(told.explanation, U(u8"refuserの出力：\nrefuser is not supposed to be run as root. Sorry.\n\n"
                                u8"代わりにfakeplayerを起動します。"));
  ASSERT_TRUE(QTest::qWaitFor([] { return Followed(QStringLiteral("Song")); }, 15000));
  EXPECT_EQ(next.Launches(), 1);
  EXPECT_EQ(launching, QStringList({"refuser", "fakeplayer"}));
  // The substitute is not remembered.
  ASSERT_TRUE(QTest::qWaitFor([] { return !platform::StateFile::Writing(); }, 10000));
  QFile state(platform::StateFile::Path());
  EXPECT_FALSE(state.open(QIODevice::ReadOnly) && state.readAll().contains("fakeplayer"));

  // Gone, and its entry too: the user asks again, and the one that failed is tried again (its box may
  // have named what the user has mended since); it fails again, and none is left to start.
  next.Quit();
  QFile::remove(apps.Path() + QStringLiteral("/fakeplayer.desktop"));
  ASSERT_TRUE(QTest::qWaitFor([] { return !modiTunes::iTunesExecuted; }, 10000));
  dialogs_.Expect(U(u8"refuserは起動してすぐに終了しました（終了コード 1）。"));
  modiTunes::Execute();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 10000));
  EXPECT_EQ(launching, QStringList({"refuser", "fakeplayer", "refuser"}));
}

// A player that runs but never comes onto the bus is told once it has had its few seconds and is no
// longer busy starting, with what it needs to speak MPRIS where that is known (mpv needs mpv-mpris);
// the program ends it, as it is of no use. Asked for again meanwhile, nothing more is started.
TEST_F(LaunchTest, APlayerThatNeverComesIsToldOnceItHasStartedAndIsEnded) {
  testsupport::ApplicationsFolder apps;
  const QString pidFile = programs_.filePath("mpv.pid");
  const QString started = programs_.filePath("started");
  // Busy for a while as a player starting cold, then waiting for the user.
  apps.Write("mpv", "Exec=" +
                        Program("mpv", "echo $$ > " + QFile::encodeName(pidFile) +
                                           "\ni=0; while [ $i -lt 200000 ]; do i=$((i+1)); done\ntouch " +
                                           QFile::encodeName(started) + "\nexec sleep 60\n") +
                        " --player-operation-mode=pseudo-gui -- %U\nCategories=AudioVideo;Audio;Player;\n");
  modiTunes::Timings.launchLimitMs = 200;
  Start();
  dialogs_.Expect(U(u8"mpvは起動していますが、MPRISに対応していないため連携できません。"));
  modiTunes::Listen(true);
  modiTunes::Execute();
  modiTunes::Execute();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 30000));
  EXPECT_TRUE(QFile::exists(started));  // told once it had started, not while it was busy starting
  EXPECT_EQ(dialogs_.Shown().size(), 1);
  EXPECT_EQ(dialogs_.Shown().value(0).explanation,
            U(u8"mpvをMPRISに対応させるには、パッケージ“mpv-mpris”をインストールしてください。"));
  EXPECT_FALSE(modiTunes::Launching());
  const pid_t pid = PidIn(pidFile);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(pid, 0) != 0; }, 10000));
  ::kill(-pid, SIGKILL);
}

// The user's own application for audio is started before the players that rank first; the player
// followed last is remembered for the next run and started before both.
TEST_F(LaunchTest, TheUsersOwnPlayerIsStartedAndThePlayerFollowedLastBeforeIt) {
  testsupport::ApplicationsFolder apps;
  QTemporaryDir out;
  // Ranks first: it declares MPRIS.
  apps.Write("aaa-first", "Exec=touch " + out.filePath("first") + "\nImplements=org.mpris.MediaPlayer2;\n");
  testsupport::LaunchablePlayer mine(bus_, {apps.Path(), QStringLiteral("mine")}, 100, "Playing",
                                     Track("Mine", "Singer"), QStringLiteral("org.mpris.MediaPlayer2.mine"));
  const auto defaults = platform::DesktopPlayers::OverrideDefaults(QStringList{"tag-editor", "mine"});
  // A damaged state file, as a full disk or a crash of another writer leaves it: its junk is not kept.
  QDir().mkpath(QFileInfo(platform::StateFile::Path()).path());
  {
    QFile file(platform::StateFile::Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromHex("0000") + "\x07\xff\tjunk\n<<<<\tmore junk\nplayer_bus_name\n");
  }
  Start();
  modiTunes::Listen(true);
  ASSERT_TRUE(QTest::qWaitFor([] { return Followed(QStringLiteral("Mine")); }, 15000));
  EXPECT_EQ(mine.Launches(), 1);
  EXPECT_FALSE(QFile::exists(out.filePath("first")));
  // Followed: remembered in the state file.
  ASSERT_TRUE(QTest::qWaitFor([] { return !platform::StateFile::Writing(); }, 10000));
  QFile state(platform::StateFile::Path());
  ASSERT_TRUE(state.open(QIODevice::ReadOnly));
  const QByteArray remembered = state.readAll();
  EXPECT_TRUE(remembered.contains("player_desktop_entry\tmine\n")) << remembered.constData();
  EXPECT_TRUE(remembered.contains("player_bus_name\torg.mpris.MediaPlayer2.mine\n")) << remembered.constData();
  EXPECT_FALSE(remembered.contains("junk")) << remembered.constData();
  modiTunes::Listen(false);
  mine.Quit();

  // The next run: the player remembered comes before the user's own application.
  testsupport::LaunchablePlayer last(bus_, {apps.Path(), QStringLiteral("last")}, 100, "Playing",
                                     Track("Last", "Singer"), QStringLiteral("org.mpris.MediaPlayer2.last"));
  modiTunes::Reset();
  {
    QFile file(platform::StateFile::Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("player_bus_name\torg.mpris.MediaPlayer2.last\nplayer_desktop_entry\tlast\n");
  }
  Start();
  QTest::qWait(100);  // the state file is read in the background
  modiTunes::Listen(true);
  ASSERT_TRUE(QTest::qWaitFor([] { return Followed(QStringLiteral("Last")); }, 15000));
  EXPECT_EQ(last.Launches(), 1);
  EXPECT_EQ(mine.Launches(), 1);
  platform::DesktopPlayers::OverrideDefaults(defaults);
}

}  // namespace

namespace {
// A player whose entry cannot be run is told with the start's own reason in the box, and the next one
// is started in its place.
TEST_F(LaunchTest, APlayerThatCannotBeStartedIsToldWithTheReason) {
  testsupport::ApplicationsFolder apps;
  // A program that is there but cannot run: the interpreter it names is not.
  const QString broken = Program("broken", "exit 0\n");
  QFile script(broken);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/nonexistent/interpreter\n");
  script.close();
  apps.Write("broken", QStringLiteral("Exec=") + broken + QStringLiteral("\nImplements=org.mpris.MediaPlayer2;\n"));
  testsupport::LaunchablePlayer next(bus_, {apps.Path(), QStringLiteral("fakeplayer")}, 200, "Playing",
                                     Track("Song", "Singer"));
  Start();
  dialogs_.Expect(U(u8" を起動できませんでした。"));
  modiTunes::Listen(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 10000));
  const QString explanation = dialogs_.Shown().value(0).message.section(u'\n', 2);
  EXPECT_TRUE(explanation.startsWith(U(u8"アプリケーションが取得できません。（詳細："))) << explanation.toStdString();
  EXPECT_TRUE(explanation.contains(QStringLiteral("it could not be started: "))) << explanation.toStdString();
  EXPECT_TRUE(explanation.endsWith(U(u8"代わりにfakeplayerを起動します。"))) << explanation.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([] { return Followed(QStringLiteral("Song")); }, 15000));
}
}  // namespace
