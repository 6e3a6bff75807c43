// The program while a track's file does not answer (its file server stopped, as a NAS gone from the
// network does): it answers its bus calls, and every quit (a signal, the menu's key through the real
// window) gives its bus name and lock back at once and ends without waiting for the file. A new start
// has the bus door, and the track is whole once the server answers again. Tracks on other disks are
// written as ever meanwhile, and the share holds one thread however many of its files the player names.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <optional>

#include "ProgramFixture.h"
#include "support/CutOffWrite.h"
#include "support/FuseMount.h"
#include "support/SshShare.h"
#include "trackfile/TrackFile.h"

namespace {

using apptest::kStartUpMs;
using apptest::ProgramTest;
namespace audio = testsupport::audio;

bool HoldsTheLyrics(const QString& path);

class HangingFileProgramTest : public ProgramTest {
 protected:
  // A user whose downloads go into the playing track without a question, and a song on a NAS the desktop
  // mounted.
  void SetUp() override {
    ProgramTest::SetUp();
    WritingDownloadsIntoTracks(site_);
    song_ = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) +
            audio::MpegAudio().repeated(400);  // 1 MB
    ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("nas-data"))));
    audio::WriteFile(home_.filePath(QStringLiteral("nas-data")), QStringLiteral("Night.mp3"), song_);
  }
  QString Track() const { return home_.filePath(QStringLiteral("nas/Night.mp3")); }
  QString Served() const { return home_.filePath(QStringLiteral("nas-data/Night.mp3")); }
  void QueueThePage() { QueueTheNightPage(site_); }
  // The track is the old song or the song with the lyrics, whole.
  bool Whole() const {
    const QByteArray now = audio::ReadFile(Served());
    return now == song_ || (now.endsWith(audio::MpegAudio().repeated(400)) &&
                            trackfile::TagLibLyricsStore()
                                .Read(QUrl::fromLocalFile(Served()).toString())
                                .lyrics.startsWith(QStringLiteral("words of the night")));
  }
  // Plays the track, then stops the file server and has a download written into the track: the write waits
  // on the file. (Outside cooperation the program opens the track first for the write.)
  void WriteWhileTheFileHangs(testsupport::FuseMount& nas, testsupport::FakeMprisPlayer& player) {
    Play(player, Metadata(Track(), QStringLiteral("Night")));
    nas.Hang();
    QTest::qWait(1500);  // what the kernel keeps of the file's attributes runs out
    QueueThePage();
    QTest::qWait(500);
  }
  // A song of 100 MB as Night.mp3 on an sshfs share (served from ssh-data, mounted at ssh), played to the
  // program started on a display of its own. Skipped without the display or the share.
  void PlayASongOnAnSshShare() {
    display_.emplace();
    if (!display_->Usable()) GTEST_SKIP() << "no Xvfb or xdotool here";
    share_.emplace(SshServed(), home_.filePath(QStringLiteral("ssh")));
    if (!share_->Mounted()) GTEST_SKIP() << "no sshfs share here (sshd, sshfs, FUSE and the administrator)";
    sshAudio_ = audio::MpegAudio().repeated(40000);
    sshSong_ = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) + sshAudio_;
    audio::WriteFile(SshServed(), QStringLiteral("Night.mp3"), sshSong_);
    audio::WriteFile(SshServed(), QStringLiteral("Dusk.mp3"), song_);
    player_.emplace(bus_);
    ASSERT_TRUE(player_->IsUp());
    window_ = StartOn(*display_);
    ASSERT_FALSE(window_.isEmpty());
    Play(*player_, Metadata(home_.filePath(QStringLiteral("ssh/Night.mp3")), QStringLiteral("Night")));
  }
  QString SshServed() const { return home_.filePath(QStringLiteral("ssh-data")); }
  // The player names a song on this computer's disk, then another: each is fetched and holds the lyrics
  // within `withinMs`.
  void LocalSongsAreWritten(testsupport::FakeMprisPlayer& player, int withinMs) {
    const QString music = home_.filePath(QStringLiteral("music"));
    ASSERT_TRUE(QDir().mkpath(music));
    for (const QString& name : {QStringLiteral("Dawn"), QStringLiteral("Noon")}) {
      SCOPED_TRACE(name.toStdString());
      const QString local = audio::WriteFile(music, name + QStringLiteral(".mp3"), song_);
      QVariantMap metadata = Metadata(local, QStringLiteral("Night"));
      metadata.insert(QStringLiteral("mpris:trackid"), QString(QStringLiteral("/fake/") + name));
      Play(player, metadata);
      QueueThePage();
      EXPECT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(local); }, withinMs));
    }
  }
  // The box that tells of the write that does not answer closed with its key, then Ctrl+Q typed into the
  // window: the bus name goes at once and the process ends within the quit's few seconds.
  void CloseTheBoxAndQuit() {
    const QString box = display_->Window(QStringLiteral("^(Error|エラー)$"), 60000);
    ASSERT_FALSE(box.isEmpty());
    display_->Key(box, QStringLiteral("Return"));
    // Closed first: the focus a window takes while the box is still open goes back to the box, and the
    // window's keys then reach no shortcut.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !display_->Shown(box); }, 30000));
    display_->Quit(window_);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !NameOnBus(); }, 15000));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 20000));
  }

  testsupport::HttpFixtureServer site_;
  QByteArray song_;
  // The song on the share, its audio, and what plays it to the program on its display.
  std::optional<apptest::OwnDisplay> display_;
  std::optional<testsupport::SshShare> share_;
  QByteArray sshSong_, sshAudio_;
  std::optional<testsupport::FakeMprisPlayer> player_;
  QString window_;
};

// A signal while the write waits on the file: the name is given back at once and a new start takes it
// (a thread the kernel holds in the file may keep the old process from ending until the file answers);
// the track is whole once it does.
TEST_F(HangingFileProgramTest, ASignalGivesTheBusNameBackAtOnceAndANewStartHasTheDoor) {
  testsupport::FuseMount nas(home_.filePath(QStringLiteral("nas-data")), home_.filePath(QStringLiteral("nas")),
                             QStringLiteral("gvfsd-fuse"));
  if (!nas.Mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs and the administrator)";
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  WriteWhileTheFileHangs(nas, player);

  for (int call = 0; call < 3; ++call) {
    QElapsedTimer answered;
    answered.start();
    EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
    EXPECT_LT(answered.elapsed(), 10000);
  }
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !NameOnBus(); }, 10000));
  Start(second_);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  // The old run's main thread is done within the quit's few seconds; a thread in the file may be left.
  nas.Answer();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_TRUE(Whole());
  second_.kill();
  second_.waitForFinished(10000);
}

// The menu's quit key, typed into the real window while the write waits on the file, quits: the window
// takes keys while a file hangs, and the quit waits for the file no longer than a few seconds.
TEST_F(HangingFileProgramTest, CtrlQInTheWindowQuitsWhileTheFileHangs) {
  const apptest::OwnDisplay display;
  if (!display.Usable()) GTEST_SKIP() << "no Xvfb or xdotool here";
  testsupport::FuseMount nas(home_.filePath(QStringLiteral("nas-data")), home_.filePath(QStringLiteral("nas")));
  if (!nas.Mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs and the administrator)";
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QString window = StartOn(display);
  ASSERT_FALSE(window.isEmpty());
  WriteWhileTheFileHangs(nas, player);

  display.Quit(window);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !NameOnBus(); }, 15000));
  nas.Answer();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_TRUE(Whole());
}

// The program's hidden copies in a folder.
QStringList Copies(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden);
}

// Ctrl+Q typed into the window while a download is written into a track on an sshfs share whose SFTP server
// stopped as the new version was being made, and a look at another song of the share waits there too, its
// box closed first: the window and the bus name go at once,
// and the process ends within the quit's few seconds while the share still hangs: the quit calls nothing
// new into it. The new version is left to its record, which the next start, the share answering again,
// settles; the track is as it was.
TEST_F(HangingFileProgramTest, AQuitWhileAnSshShareHangsEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(PlayASongOnAnSshShare());
  if (IsSkipped()) return;
  const QString served = SshServed();
  testsupport::SshShare& share = *share_;
  QueueThePage();
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return !Copies(served).isEmpty() && QFileInfo(QDir(served).filePath(Copies(served).at(0))).size() > 0; },
      60000));
  share.Hang();
  // The player names another song of the share meanwhile: the look at its file waits on the share too.
  QVariantMap dusk = Metadata(QDir(home_.filePath(QStringLiteral("ssh"))).filePath(QStringLiteral("Dusk.mp3")),
                              QStringLiteral("Dusk"));
  dusk.insert(QStringLiteral("mpris:trackid"), QStringLiteral("/fake/dusk"));
  Play(*player_, dusk);
  ASSERT_NO_FATAL_FAILURE(CloseTheBoxAndQuit());
  share.Answer();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_TRUE(audio::ReadFile(QDir(served).filePath(QStringLiteral("Night.mp3"))) == sshSong_);

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Copies(served).isEmpty(); }, 60000))
      << Copies(served).join(u' ').toStdString();
}

// The threads of a process.
int Threads(qint64 pid) {
  return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The song with the page's lyrics, as the program reads it.
bool HoldsTheLyrics(const QString& path) {
  return trackfile::TagLibLyricsStore()
      .Read(QUrl::fromLocalFile(path).toString())
      .lyrics.startsWith(QStringLiteral("words of the night"));
}

// The same with the share stopping while the program is inside a sync of the new version's file (sshfs
// waits for the server's answer to it, and the kernel waits out a call sshfs has taken): the process still
// ends within the quit's few seconds while the share hangs, and once it answers and the next start has
// settled, the track is the old song or the new one, byte for byte.
TEST_F(HangingFileProgramTest, AQuitWhileASyncWaitsOnAnSshShareEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(PlayASongOnAnSshShare());
  if (IsSkipped()) return;
  const QString served = SshServed();
  const QString track = QDir(served).filePath(QStringLiteral("Night.mp3"));
  testsupport::SshShare& share = *share_;
  if (!share.HangInTheNextSync()) GTEST_SKIP() << "the SFTP server cannot be followed here (ptrace)";
  QueueThePage();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return share.InASync(); }, 60000));
  ASSERT_NO_FATAL_FAILURE(CloseTheBoxAndQuit());
  EXPECT_TRUE(share.InASync());  // still hanging as the program ended
  share.Answer();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Copies(served).isEmpty(); }, 60000))
      << Copies(served).join(u' ').toStdString();
  const QByteArray now = audio::ReadFile(track);
  EXPECT_TRUE(now == sshSong_ || (now.endsWith(sshAudio_) && HoldsTheLyrics(track) &&
                                  audio::MutagenLyrics(track).startsWith(QStringLiteral("words of the night"))))
      << now.size() << " bytes: " << audio::MutagenTags(track).join(u' ').toStdString();
}

// A download written into the track on the NAS, which stops answering: after its time the write is told in a
// box and leaves the queue, going on by itself. While that box stays open, the player names a song on this
// computer's disk, then another: each is fetched and written as ever, the NAS still hanging; the track on
// the NAS is whole once it answers.
TEST_F(HangingFileProgramTest, TheBoxOfAWriteIntoAShareThatHangsHoldsNoWriteIntoALocalTrack) {
  const apptest::OwnDisplay display;
  if (!display.Usable()) GTEST_SKIP() << "no Xvfb or xdotool here";
  testsupport::FuseMount nas(home_.filePath(QStringLiteral("nas-data")), home_.filePath(QStringLiteral("nas")),
                             QStringLiteral("gvfsd-fuse"));
  if (!nas.Mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs and the administrator)";
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  ASSERT_FALSE(StartOn(display).isEmpty());
  WriteWhileTheFileHangs(nas, player);
  const QString box = QStringLiteral("^(Error|エラー)$");
  ASSERT_FALSE(display.Window(box, 60000).isEmpty());

  ASSERT_NO_FATAL_FAILURE(LocalSongsAreWritten(player, 30000));
  EXPECT_FALSE(display.Window(box, 0).isEmpty());
  EXPECT_TRUE(audio::ReadFile(Served()) == song_);
  nas.Answer();
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_TRUE(Whole());
}

// The same with an sshfs share whose SFTP server stops once the new version holds 4 MB (a NAS that stops
// answering: its client alive, the request taken): the write is told and leaves the queue at its time, and
// a song on this computer's disk named meanwhile, then another, is fetched and written in the usual time.
TEST_F(HangingFileProgramTest, AWriteIntoAnSshShareThatHangsHoldsNoWriteIntoALocalTrack) {
  ASSERT_NO_FATAL_FAILURE(PlayASongOnAnSshShare());
  if (IsSkipped()) return;
  const QString served = SshServed();
  QueueThePage();
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        return !Copies(served).isEmpty() && QFileInfo(QDir(served).filePath(Copies(served).at(0))).size() >= qint64(4)
                                                                                                                 << 20;
      },
      60000));
  share_->Hang();
  const QString box = QStringLiteral("^(Error|エラー)$");
  ASSERT_FALSE(display_->Window(box, 60000).isEmpty());
  ASSERT_NO_FATAL_FAILURE(LocalSongsAreWritten(*player_, 25000));
  share_->Answer();
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
}

// An earlier run's write in place into the track on the NAS was cut off, and the NAS still does not answer
// when the program starts: the start's settling of it waits on the NAS alone. A download for the track on
// the NAS waits behind it and is told; one for a track on this computer, named next, is fetched and written
// into it as ever; a signal ends the program without waiting on the NAS; once the
// NAS answers, the next start settles its track.
TEST_F(HangingFileProgramTest, AShareThatHangsAtTheStartHoldsNoWriteIntoALocalTrack) {
  testsupport::FuseMount nas(home_.filePath(QStringLiteral("nas-data")), home_.filePath(QStringLiteral("nas")));
  if (!nas.Mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs and the administrator)";
  const QString journal = home_.filePath(QStringLiteral(".local/share/Quavero/Quavero/journal"));
  ASSERT_EQ(trackfile::SetJournalFolder(journal).state, trackfile::FolderState::Ready);
  const QByteArray withLyrics =
      audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}, {"USLT", audio::Id3Lyrics("cut off")}}, 0) +
      audio::MpegAudio().repeated(400);
  ASSERT_TRUE(testsupport::CutOffWriteInPlace(Track(), withLyrics, 64 * 1024));
  trackfile::SetJournalFolder(QString());
  const auto entries = [&] {
    return QDir(journal).entryList({QStringLiteral("*.inplace"), QStringLiteral("*.copy")}, QDir::Files);
  };
  ASSERT_FALSE(entries().isEmpty());
  const QString local = home_.filePath(QStringLiteral("music/Night.mp3"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(local).path()));
  audio::WriteFile(QFileInfo(local).path(), QStringLiteral("Night.mp3"), song_);
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());

  nas.Hang();
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  // First the track on the NAS: its write waits behind the settling there, and is told after its time.
  Play(player, Metadata(Track(), QStringLiteral("Night")));
  QTest::qWait(500);
  QueueThePage();
  QVariantMap metadata = Metadata(local, QStringLiteral("Night"));
  metadata.insert(QStringLiteral("mpris:trackid"), QStringLiteral("/fake/local"));
  Play(player, metadata);
  QTest::qWait(500);
  QueueThePage();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(local); }, 30000));
  EXPECT_FALSE(entries().isEmpty());
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !NameOnBus(); }, 10000));
  nas.Answer();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return entries().isEmpty(); }, 60000)) << entries().join(u' ').toStdString();
  EXPECT_TRUE(audio::ReadFile(Served()) == withLyrics);
}

// While the NAS does not answer, the player the program follows names one of its songs after another
// (the user skipping through an album): the program holds one thread in the NAS for all of them, not one
// for each, and answers as ever.
TEST_F(HangingFileProgramTest, TheSongsOfAShareThatHangsHoldOneThreadHoweverManyThePlayerNames) {
  CooperationSearchingThrough(site_);
  constexpr int kSongs = 20;
  for (int i = 0; i < kSongs; ++i)
    audio::WriteFile(home_.filePath(QStringLiteral("nas-data")), QStringLiteral("Song%1.mp3").arg(i), song_);
  testsupport::FuseMount nas(home_.filePath(QStringLiteral("nas-data")), home_.filePath(QStringLiteral("nas")));
  if (!nas.Mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs and the administrator)";
  const auto song = [&](int i) {
    return Metadata(home_.filePath(QStringLiteral("nas/Song%1.mp3").arg(i)), QStringLiteral("Song%1").arg(i));
  };
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  player.SetTrack(QStringLiteral("Playing"), song(0));
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  // Followed: the first song is searched for.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !site_.Requests().isEmpty(); }, 30000));
  nas.Hang();
  QTest::qWait(1500);  // what the kernel keeps of the files' attributes runs out
  Play(player, song(1));
  QTest::qWait(1000);
  const int before = Threads(program_.processId());
  for (int i = 2; i < kSongs; ++i) {
    Play(player, song(i));
    QTest::qWait(300);
  }
  QTest::qWait(1000);
  EXPECT_LE(Threads(program_.processId()) - before, 2) << before;
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  nas.Answer();
}

}  // namespace
