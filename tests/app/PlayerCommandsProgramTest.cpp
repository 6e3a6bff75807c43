// The program and two or more players on its bus: the commands of a write reach only the player it was
// for, and a player the bus cannot start is started from its desktop entry.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "ProgramFixture.h"
#include "support/LaunchablePlayer.h"
#include "trackfile/TrackFile.h"

namespace {

using apptest::kStartUpMs;
using apptest::ProgramTest;

// Someone waits for a lease on a file to be given up.
bool LeaseBreaking() {
  QFile locks(QStringLiteral("/proc/locks"));
  return locks.open(QIODevice::ReadOnly) && locks.readAll().contains("BREAKING");
}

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
  EXPECT_TRUE(testsupport::WaitUntil([] { return LeaseBreaking(); }, 30000));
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

}  // namespace
