// The program writing lyrics into a track on a share: its server gone, killed or hanging on the track
// while the write is under way. The track stays whole, what the write left goes once the share is back,
// and the program goes on answering.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>

#include "TrackWriteProgram.h"
#include "support/FuseMount.h"
#include "support/SshShare.h"

namespace apptest {
namespace {

namespace audio = testsupport::audio;

// A share that goes away while a track on it is written in place (its server gone: the write fails, and
// the track cannot be put back) and comes back while the program runs, with the track as the cut left it
// or with its data lost to 0 B (a stick pulled mid-write and plugged in again): the track is mended then,
// without a new start, and nothing is left behind.
TEST_F(TrackWriteProgramTest, AWriteWhoseShareWentAwayIsMendedWhenItComesBackWhileTheProgramRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "a FUSE mount needs the administrator";
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "its data lost to 0 B" : "as the cut left it");
    const QString backing = home_.filePath(QStringLiteral("served"));
    const QString music = home_.filePath(QStringLiteral("share"));
    testsupport::FuseMount share(backing, music);
    if (!share.Mounted()) GTEST_SKIP() << "no FUSE (bindfs) here";
    testsupport::FakeMprisPlayer player(bus_);
    ASSERT_TRUE(player.IsUp());
    const QByteArray old = Song(40000);  // 100 MB, written through FUSE
    LinkedTrack(old, backing);
    const QString track = QDir(music).filePath(QStringLiteral("Night.mp3"));
    StartAndPlay(player, track);
    QueueThePage();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return InPlaceRecorded(); }, 300000));
    share.Cut();
    // The write fails on the lost share and leaves its record; the program goes on answering.
    QTest::qWait(2000);
    EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
    EXPECT_TRUE(InPlaceRecorded());
    const QString served = QDir(backing).filePath(QStringLiteral("Night.mp3"));
    EXPECT_FALSE(WholeWithTheLyrics(served, old));
    if (lost) {
      ASSERT_TRUE(QFile::resize(served, 0));
    }

    ASSERT_TRUE(share.Remount());
    // The mend moves the 100 MB through FUSE again: as long as the write may take.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 300000))
        << JournalEntries().join(u' ').toStdString();
    EXPECT_TRUE(WholeWithTheLyrics(track, old));
    EXPECT_TRUE(QDir(backing).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(program_.state(), QProcess::Running);
    Stop();
  }
}

// A write by the copy way into a track on a share whose server dies while the copy is made, the share
// then unmounted (its mount point an empty folder) and mounted again, and the program started again: the
// partial copy stays recorded while the share is away and goes once it is back; nothing is left.
TEST_F(TrackWriteProgramTest, ACopyLeftOnAShareWhoseServerDiedGoesOnceTheShareIsBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "a FUSE mount needs the administrator";
  const QString backing = home_.filePath(QStringLiteral("served"));
  const QString music = home_.filePath(QStringLiteral("share"));
  testsupport::FuseMount share(backing, music);
  if (!share.Mounted()) GTEST_SKIP() << "no FUSE (bindfs) here";
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  ASSERT_NO_FATAL_FAILURE(WriteUntilTheCopyIsBeingMade(player, backing, music, Song(40000)));  // 100 MB
  share.Cut();
  QTest::qWait(2000);
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  EXPECT_EQ(Copies(backing).size(), 1);
  EXPECT_EQ(JournalEntries().size(), 1);
  // Unmounted while the program runs: the journal is settled again, and the record stays.
  share.Away();
  QTest::qWait(2000);
  EXPECT_EQ(JournalEntries().size(), 1);
  Stop();

  ASSERT_TRUE(share.Back());
  ASSERT_NO_FATAL_FAILURE(StartUntilNothingIsLeftIn(backing));
  Stop();
}

// A write by the copy way into a track on an sshfs share whose SFTP server is killed while the copy is
// made (the share lost with it: every call on what was opened there fails): the track stays as it was,
// and once the share is mounted again and the program started again, the partial copy is gone from the
// share with its record, the share's new mount numbering its files anew.
TEST_F(TrackWriteProgramTest, ACopyLeftOnAnSshfsShareWhoseServerWasKilledGoesOnceTheShareIsBack) {
  const QString backing = home_.filePath(QStringLiteral("served"));
  const QString music = home_.filePath(QStringLiteral("share"));
  testsupport::SshShare share(backing, music);
  if (!share.Mounted()) GTEST_SKIP() << share.Why().toStdString();
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(16000);  // 40 MB
  ASSERT_NO_FATAL_FAILURE(WriteUntilTheCopyIsBeingMade(player, backing, music, old));
  share.KillSftpServer();
  QTest::qWait(3000);
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  EXPECT_EQ(Copies(backing).size(), 1);
  EXPECT_TRUE(audio::ReadFile(QDir(backing).filePath(QStringLiteral("Night.mp3"))) == old);
  Stop();

  ASSERT_TRUE(share.Back());
  ASSERT_NO_FATAL_FAILURE(StartUntilNothingIsLeftIn(backing));
  Stop();
}

// A file server that hangs on the track (a lease nobody gives up) holds neither the program's answers nor
// a quit: the signal ends it at once with the preferences written, and the track is as it was.
TEST_F(TrackWriteProgramTest, WhileTheTracksFileHangsTheProgramAnswersAndASignalEndsIt) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QString track =
      audio::WriteFile(home_.path(), QStringLiteral("Night.mp3"),
                       audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 64) + audio::MpegAudio());
  const QByteArray before = audio::ReadFile(track);
  StartAndPlay(player, track);
  // Every open of the track waits for the holder of the lease, which never answers.
  const sighandler_t previous = ::signal(SIGIO, SIG_IGN);
  const int lease = ::open(QFile::encodeName(track).constData(), O_RDONLY);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ::fcntl(lease, F_SETLEASE, F_WRLCK) == 0; }, 10000));
  QueueThePage();
  // An open of the track waits for the lease to be given up.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return apptest::LeaseBreaking(track); }, 30000));

  for (int call = 0; call < 5; ++call) {
    QElapsedTimer answered;
    answered.start();
    EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
    EXPECT_LT(answered.elapsed(), 10000);
  }
  QFile::remove(PrefsFile());
  QElapsedTimer ended;
  ended.start();
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_LT(ended.elapsed(), 30000);  // the lease holds an open for 45 s
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_TRUE(QFileInfo::exists(PrefsFile()));
  ::close(lease);
  ::signal(SIGIO, previous);
  EXPECT_TRUE(audio::ReadFile(track) == before);

  // The next start finds nothing to settle and writes the next download as usual.
  StartAndPlay(player, track);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 30000));
  QueueThePage();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return WholeWithTheLyrics(track, before); }, 30000));
}

}  // namespace

}  // namespace apptest
