// The program and two or more players on its bus: the commands of a write reach only the player it was
// for, and a player the bus cannot start is started from its desktop entry; a write with no player
// running starts none by itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProgramFixture.h"
#include "support/LaunchablePlayer.h"
#include "trackfile/TrackFile.h"

namespace {

using apptest::kStartUpMs;
using apptest::ProgramTest;

QStringList Commands(const testsupport::FakeMprisPlayer& player) {
  QStringList sent = player.Calls();
  sent.removeAll(QStringLiteral("GetAll"));
  sent.removeAll(QStringLiteral("Get"));
  return sent;
}

// In cooperation, with the option that pauses playback around a write on. While the write waits for
// the track's file,
// another source starts playing: the player the write paused stays the one followed, it alone is
// resumed, and the other source is never touched.
TEST_F(ProgramTest, TheWritesPauseAndResumeGoToItsPlayerWhileAnotherSourcePlays) {
  WriteUserPrefs([] {
    modPrefs::itunes_autoExecSync = true;
    modPrefs::itunes_confirmBeforeApplying = false;
    modPrefs::itunes_pauseBeforeApply = true;
    modPrefs::other_disableAutoExecOnUnknownSite = false;
    modPrefs::system_iTunesSyncSearchEnable = false;  // the cooperation shows the track, searches nothing
  });
  testsupport::HttpFixtureServer site;
  ServeTheNightPage(site);
  testsupport::FakeMprisPlayer user(bus_, QStringLiteral("org.mpris.MediaPlayer2.aaa"), QStringLiteral("User Player"));
  testsupport::FakeMprisPlayer video(bus_, QStringLiteral("org.mpris.MediaPlayer2.bbb"), QStringLiteral("Video"));
  ASSERT_TRUE(user.IsUp() && video.IsUp());
  video.SetTrack(QStringLiteral("Paused"),
                 Metadata(home_.filePath(QStringLiteral("clip.mp4")), QStringLiteral("Clip")));
  const Track night = SongFile(QStringLiteral("Night"));
  user.SetTrack(QStringLiteral("Playing"), night.metadata);
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  // Followed: the track is shown once its file has been read.
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Night"; }, 30000));

  // Every open of the track waits for the holder of the lease until the test gives it up.
  const sighandler_t previous = ::signal(SIGIO, SIG_IGN);
  const int lease = ::open(QFile::encodeName(night.path).constData(), O_RDONLY);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ::fcntl(lease, F_SETLEASE, F_WRLCK) == 0; }, 10000));
  ASSERT_EQ(Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/song.html"))})
                .exitCode,
            0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return apptest::LeaseBreaking(night.path); }, 30000));
  EXPECT_EQ(user.PlaybackStatus(), QStringLiteral("Paused"));
  // The other source plays and announces it; the players are asked again while the write still waits.
  const qsizetype asked = user.Calls().count(QStringLiteral("GetAll"));
  video.SetPlaybackStatus(QStringLiteral("Playing"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return user.Calls().count(QStringLiteral("GetAll")) > asked + 2; }, 30000));
  ::close(lease);
  ::signal(SIGIO, previous);

  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        return trackfile::TagLibLyricsStore()
            .Read(QUrl::fromLocalFile(night.path).toString())
            .lyrics.startsWith(QStringLiteral("words of the night"));
      },
      30000));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Commands(user).size() == 2; }, 30000));
  EXPECT_EQ(Commands(user), QStringList({QStringLiteral("PlayPause"), QStringLiteral("PlayPause")}));
  EXPECT_EQ(user.PlaybackStatus(), QStringLiteral("Playing"));
  EXPECT_TRUE(Commands(video).isEmpty());
  EXPECT_EQ(video.PlaybackStatus(), QStringLiteral("Playing"));
}

// Cooperation switched on with no player running and none the bus can start: the player installed for
// the desktop is started from its entry, waited for, and followed.
TEST_F(ProgramTest, CooperationStartsAnInstalledPlayerFromItsDesktopEntryAndFollowsIt) {
  WriteUserPrefs([] {
    modPrefs::itunes_disconnectBeforeQuitting = false;
    modPrefs::system_iTunesSyncSearchEnable = false;  // the cooperation shows the track, searches nothing
  });
  const Track first = SongFile(QStringLiteral("First"));
  const Track second = SongFile(QStringLiteral("Second"));
  // It comes a second after its start, well inside the time the program gives a player that does not
  // look busy (its stand-in waits idly): the test's own steps to bring it onto the bus take their share
  // of that time on a busy machine.
  testsupport::LaunchablePlayer installed(
      bus_, {home_.filePath(QStringLiteral(".local/share/applications")), QStringLiteral("fakeplayer")}, 1000,
      QStringLiteral("Playing"), first.metadata);
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_EQ(installed.Launches(), 0);
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"First"; }, 30000));
  EXPECT_EQ(installed.Launches(), 1);
  ASSERT_TRUE(installed.Player());
  Play(*installed.Player(), second.metadata);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Second"; }, 30000));

  program_.terminate();
  ASSERT_TRUE(program_.waitForFinished(30000));
  EXPECT_EQ(program_.exitCode(), 0);
  // Cooperation stayed on: no box ended it.
  EXPECT_TRUE(PrefsBytes().contains("\nsystem_iTunesSync\tTrue\n"));
}

// The visible windows of the program's display whose title ends so (compared here: xdotool's own search
// does not match every language's letters).
QStringList WindowsTitled(const apptest::OwnDisplay& display, const QString& ending) {
  QStringList found;
  for (const QString& window :
       display.Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), "."})
           .split(u'\n', Qt::SkipEmptyParts))
    if (display.Tool({QStringLiteral("getwindowname"), window}).endsWith(ending)) found << window;
  return found;
}

// No player runs, cooperation is off, and the downloads go into the playing track: a download's write
// names the track not written and shows no box, and the user's own write (Ctrl+I) one box that offers
// to start a player. Neither starts a player by itself, nor tells of a start nobody asked for; the box's
// button starts the one installed.
TEST_F(ProgramTest, AWriteWithNoPlayerRunningStartsNoneAndIsToldOnce) {
  const apptest::OwnDisplay display;
  if (!display.Usable()) GTEST_SKIP() << "no Xvfb or xdotool here";
  testsupport::HttpFixtureServer site;
  WritingDownloadsIntoTracks(site);
  const QString window = StartOn(display);
  ASSERT_FALSE(window.isEmpty());
  // Named by the player's name, which no player has given yet: the word for one in the desktop's language.
  const auto boxes = [&] { return WindowsTitled(display, U(u8"が起動していません")); };
  // A start of its own would end in a box of that title too, none being installed; what has not come
  // by then does not come.
  const auto noneComes = [&](int ms) { return !testsupport::WaitUntil([&] { return boxes().size() > 1; }, ms); };

  // Nothing installed: the download is shown and its write tells nothing in a box.
  QueueTheNightPage(site);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Night"; }, 30000));
  EXPECT_FALSE(testsupport::WaitUntil([&] { return !boxes().isEmpty(); }, 3000));
  // The user's write: the one box, closed with its cancel button.
  display.Key(window, QStringLiteral("ctrl+i"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return boxes().size() == 1; }, 30000));
  EXPECT_TRUE(noneComes(3000));
  display.Key(boxes().value(0), QStringLiteral("Escape"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return boxes().isEmpty(); }, 30000));

  // A player installed: neither write starts it; the box's button does, once.
  testsupport::LaunchablePlayer installed(
      bus_, {home_.filePath(QStringLiteral(".local/share/applications")), QStringLiteral("fakeplayer")}, 200,
      QStringLiteral("Playing"), Metadata(home_.filePath(QStringLiteral("Song.mp3")), QStringLiteral("Song")));
  QueueTheNightPage(site);
  EXPECT_FALSE(testsupport::WaitUntil([&] { return installed.Launches() > 0 || !boxes().isEmpty(); }, 3000));
  display.Key(window, QStringLiteral("ctrl+i"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return boxes().size() == 1; }, 30000));
  EXPECT_FALSE(testsupport::WaitUntil([&] { return installed.Launches() > 0; }, 3000));
  display.Key(boxes().value(0), QStringLiteral("Return"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return installed.Player() != nullptr; }, 30000));
  EXPECT_EQ(installed.Launches(), 1);
  EXPECT_TRUE(boxes().isEmpty());

  program_.terminate();
  ASSERT_TRUE(program_.waitForFinished(30000));
  EXPECT_EQ(program_.exitCode(), 0);
}

}  // namespace
