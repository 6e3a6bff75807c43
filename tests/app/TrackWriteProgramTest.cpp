// The program writing lyrics into a user's track, as a download ends: on a full disk, with something else
// where its journal goes, beside a second run on the same data folder; the written track keeps what it
// carries besides its bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "TrackWriteProgram.h"
#include "support/LoopDisk.h"
#include "support/SmallDisk.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileAttributes.h"
#include "trackfile/tags/AudioPayload.h"

namespace apptest {
namespace {

namespace audio = testsupport::audio;

// An Ogg FLAC as ffmpeg makes it, its comment the last metadata block, takes the download's lyrics with
// its audio as it was and the comment still marked last, so that a decoder finds where the audio starts.
TEST_F(TrackWriteProgramTest, AnOggFlacWhoseCommentEndsTheMetadataTakesTheLyrics) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = audio::OggFlacCommentLast({{QStringLiteral("TITLE"), QStringLiteral("Night")}});
  const QString track = audio::WriteFile(home_.path(), QStringLiteral("Night.oga"), old);
  const QString original = audio::WriteFile(home_.path(), QStringLiteral("original"), old);
  StartAndPlay(player, track);
  QueueThePage();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(track); }, 30000));
  const int before = ::open(QFile::encodeName(original).constData(), O_RDONLY | O_CLOEXEC);
  const int after = ::open(QFile::encodeName(track).constData(), O_RDONLY | O_CLOEXEC);
  QString why;
  EXPECT_EQ(trackfile::CompareAudioPayload(before, after, trackfile::AudioKind::Ogg, &why),
            trackfile::PayloadMatch::Same)
      << why.toStdString();
  ::close(before);
  ::close(after);
  EXPECT_EQ(audio::OggPackets(audio::ReadFile(track)).value(1).left(1), QByteArray("\x84"));
  Stop();
}

// Two runs of one user that share the data folder but not the runtime folder (two sessions, say): the
// second's start leaves alone what the first is writing, and the first's write ends as it should.
TEST_F(TrackWriteProgramTest, ASecondRunOnTheSameDataFolderLeavesTheFirstsWriteAlone) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(60000);  // 150 MB
  const QString track = LinkedTrack(old);
  const QString music = QFileInfo(track).path();
  StartAndPlay(player, track);
  QueueThePage();
  const auto copies = [&] {
    return QDir(music).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).size();
  };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return copies() > 0; }, 300000));

  testsupport::PrivateBus otherBus;
  ASSERT_TRUE(otherBus.IsUp());
  const QString otherRun = home_.filePath(QStringLiteral("other-run"));
  ASSERT_TRUE(QDir().mkpath(otherRun));
  QFile::setPermissions(otherRun, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment env = Environment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRun);
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), otherBus.Address());
  StartIn(second_, env);
  const auto secondStarted = [&] {
    return otherBus.Connection()
               .call(
                   QDBusMessage::createMethodCall(apptest::kName, QStringLiteral("/app/quavero/Quavero"),
                                                  QStringLiteral("app.quavero.Quavero1"), QStringLiteral("GetVersion")),
                   QDBus::Block, 5000)
               .type() == QDBusMessage::ReplyMessage;
  };
  ASSERT_TRUE(testsupport::WaitUntil(secondStarted, kStartUpMs));
  const bool writingMeanwhile = copies() > 0;

  EXPECT_TRUE(testsupport::WaitUntil([&] { return WholeWithTheLyrics(track, old); }, 300000));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return copies() == 0 && JournalEntries().isEmpty(); }, 60000));
  EXPECT_TRUE(writingMeanwhile);
  second_.kill();
  second_.waitForFinished(10000);
  Stop();
}

// A disk with no room for the new version: the track stays as it was and nothing is left on the disk;
// the box that says so waits while the program answers.
TEST_F(TrackWriteProgramTest, AFullDiskLeavesTheTrackAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "a small disk of its own needs the administrator";
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QString disk = home_.filePath(QStringLiteral("disk"));
  testsupport::SmallDisk small(disk, "2m");
  ASSERT_TRUE(small.Mounted());
  const QByteArray old = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) +
                         audio::MpegAudio().repeated(400);  // 1 MB
  const QString track = audio::WriteFile(disk, QStringLiteral("Night.mp3"), old);
  small.Fill();
  StartAndPlay(player, track);
  QueueThePage();
  QTest::qWait(2000);
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  EXPECT_TRUE(audio::ReadFile(track) == old);
  EXPECT_TRUE(QDir(disk).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(JournalEntries().isEmpty());
  Stop();
}

// Something else where the journal goes (a link to a folder of the user's, a FIFO) is moved aside whole
// with a notice, and a fresh journal made; nothing of the user's is removed.
TEST_F(TrackWriteProgramTest, SomethingElseWhereTheJournalGoesIsMovedAsideWithANotice) {
  const QString journal = home_.filePath(kJournal);
  const QString notes = home_.filePath(QStringLiteral("notes"));
  ASSERT_TRUE(QDir().mkpath(notes) && QDir().mkpath(QFileInfo(journal).path()));
  const QString userFile = audio::WriteFile(notes, QStringLiteral("notes.copy"), "copy 2f\nmade 1 2\n");
  for (const char* kind : {"link", "fifo"}) {
    SCOPED_TRACE(kind);
    QDir(journal).removeRecursively();
    QFile::remove(journal);
    if (QByteArray(kind) == "link")
      ASSERT_TRUE(QFile::link(notes, journal));
    else
      ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    Start(program_);
    // The notice waits for the user; the calls are answered meanwhile.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return NameOnBus(); }, kStartUpMs));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return QFileInfo(journal).isDir() && !QFileInfo(journal).isSymLink(); },
                                       kStartUpMs));
    const QStringList aside = QFileInfo(journal).dir().entryList({QStringLiteral("journal.*")},
                                                                 QDir::AllEntries | QDir::System | QDir::Hidden);
    EXPECT_EQ(aside.size(), 1);
    EXPECT_EQ(Send(QStringLiteral("GetVersion")).err.contains(QStringLiteral("NotStarted")), true);
    Stop();
    EXPECT_TRUE(audio::ReadFile(userFile) == "copy 2f\nmade 1 2\n");
    for (const QString& name : aside) QFile::remove(QFileInfo(journal).dir().filePath(name));
  }
  // With the journal its own again, the program starts without a word.
  Start(program_);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
}

// What the track carries besides its bytes stays through a download's write: its extended attributes
// (a file manager's rating and tags), its access list, and its holes.
TEST_F(TrackWriteProgramTest, TheWrittenTrackKeepsItsAttributesAndHoles) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old =
      audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) + audio::MpegAudio().repeated(40);
  const QString track = audio::WriteFile(home_.path(), QStringLiteral("Night.mp3"), old);
  const qint64 sparse = old.size() + (qint64(100) << 20);  // 100 MB of nothing after the audio
  ASSERT_TRUE(QFile::resize(track, sparse));
  const QByteArray native = QFile::encodeName(track);
  ASSERT_EQ(::setxattr(native.constData(), "user.baloo.rating", "8", 1, 0), 0);
  ASSERT_EQ(::setxattr(native.constData(), "user.xdg.tags", "night", 5, 0), 0);
  // user::rw-, user:65534:r--, group::r--, mask::r--, other::---
  const unsigned char acl[] = {2, 0,    0,    0,    1,    0,    6,    0, 0xff, 0xff, 0xff, 0xff, 2,    0,    4,
                               0, 0xfe, 0xff, 0,    0,    4,    0,    4, 0,    0xff, 0xff, 0xff, 0xff, 0x10, 0,
                               4, 0,    0xff, 0xff, 0xff, 0xff, 0x20, 0, 0,    0,    0xff, 0xff, 0xff, 0xff};
  ASSERT_EQ(::setxattr(native.constData(), "system.posix_acl_access", acl, sizeof acl, 0), 0);
  const auto attributes = [&] {
    const int fd = ::open(native.constData(), O_RDONLY);
    trackfile::FileAttributes out;
    EXPECT_EQ(trackfile::ReadAttributes(fd, &out), 0);
    ::close(fd);
    return out;
  };
  const trackfile::FileAttributes before = attributes();
  struct stat was {};
  ASSERT_EQ(::stat(native.constData(), &was), 0);

  StartAndPlay(player, track);
  QueueThePage();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(track); }, 30000));
  EXPECT_TRUE(attributes() == before);
  struct stat now {};
  ASSERT_EQ(::stat(native.constData(), &now), 0);
  EXPECT_LT(now.st_blocks, was.st_blocks + 1024);  // the 100 MB stay a hole
  EXPECT_GT(now.st_size, sparse);
}

}  // namespace

// A write in place on a nearly full btrfs disk that also holds the program's data folder (home and music
// on one disk): 420 MB, a 100 MB track with a second link, 300 MB free. A disk that copies on write puts
// every rewritten byte in new blocks, and the undo file takes its room as well: the write is refused
// before a step the disk cannot hold begins. The track stays as it was under both its names, ffmpeg
// decoding it without an error, while the program runs, after a quit and at the next start; nothing is
// left in the journal or beside the track, and the program answers.
TEST_F(TrackWriteProgramTest, AWriteInPlaceANearlyFullCopyOnWriteDiskCannotHoldLeavesTheTrackAsItWas) {
  const QString data = home_.filePath(QStringLiteral(".local/share"));
  testsupport::LoopDisk disk(home_.filePath(QStringLiteral("home.img")), data, QStringLiteral("btrfs"), 420);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
  const QByteArray audio = EncodedMpeg(home_.path(), 21);  // 100 MB
  if (audio.isEmpty()) GTEST_SKIP() << "no ffmpeg here";
  const QByteArray old = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) + audio;
  const QString music = QDir(data).filePath(QStringLiteral("music"));
  const QString track = LinkedTrack(old, music);
  const QString link = QDir(music).filePath(QStringLiteral("Night (linked).mp3"));
  // All but 300 MB of the disk taken: room for the new version and the undo file, not for the change.
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(QFile::encodeName(data).constData(), &vfs), 0);
  const qint64 filler = qint64(vfs.f_bavail) * qint64(vfs.f_frsize) - (qint64(300) << 20);
  ASSERT_GT(filler, 0);
  const int fd = ::open(QFile::encodeName(QDir(data).filePath(QStringLiteral("filler"))).constData(),
                        O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fallocate(fd, 0, 0, filler), 0);
  ::fsync(fd);
  ::close(fd);
  const auto asItWas = [&] {
    struct stat a {};
    struct stat b {};
    return audio::ReadFile(track) == old && ::stat(QFile::encodeName(track).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(link).constData(), &b) == 0 && a.st_ino == b.st_ino &&
           DecodeErrors(track).isEmpty();
  };
  const auto nothingLeft = [&] {
    return JournalEntries().isEmpty() && JournalFiles().filter(QStringLiteral(".undo")).isEmpty() &&
           Copies(music).isEmpty() && Copies(home_.filePath(kJournal)).isEmpty();
  };

  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  StartAndPlay(player, track);
  apptest::FileReads uses(track);
  QueueThePage();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return uses.Ended(program_.processId()) && nothingLeft(); }, 120000))
      << uses.Seen(program_.processId()) << " " << JournalFiles().join(u' ').toStdString();
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  EXPECT_TRUE(asItWas());
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_TRUE(asItWas());
  StartAndSettle();
  EXPECT_TRUE(asItWas());
  EXPECT_TRUE(nothingLeft()) << JournalFiles().join(u' ').toStdString();
  Stop();
}

}  // namespace apptest
