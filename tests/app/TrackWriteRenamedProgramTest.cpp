// The program's write into a track cut off, then the track renamed by the user, or the new version made
// beside a track to be renamed over it lost with a power cut: the next start finds what the journal
// recorded by what is on the disk, and never writes into a file that is not the track.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cstdio>
#include <list>

#include "TrackWriteProgram.h"
#include "support/CutOffWrite.h"
#include "support/LoopDisk.h"
#include "support/SmallDisk.h"
#include "trackfile/TrackFile.h"

namespace apptest {
namespace {

namespace audio = testsupport::audio;

// Sets a file's times to `seconds` since the epoch.
void SetTimes(const QString& path, qint64 seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A write in place cut off by a kill, the track then renamed in its folder and the user's copy of the old
// song put at its path. Renamed among 30,000 other files, the start finds the track and mends it. Copied
// to another name (another inode) among 40 copies of the song, more than a settling reads: the start
// writes into nothing and keeps what can mend the track (seen while no disk came or went on the machine);
// the next settling, when a disk comes or goes, reads on from where it stopped and mends it. The user's
// copy at the path is never written.
TEST_F(TrackWriteProgramTest, ATrackRenamedAmongManyFilesIsMendedAndNeverTheCopyAtItsPath) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk that comes and goes needs the administrator";
  const QByteArray old = Song(1200);  // 3 MB
  const QByteArray fresh = audio::Id3Tag(3,
                                         {{"TIT2", audio::Id3Text(QStringLiteral("Night"))},
                                          {"USLT", audio::Id3Lyrics(QStringLiteral("words of the night"))}},
                                         0) +
                           audio::MpegAudio().repeated(1200);
  const struct {
    const char* name;
    bool sameInode;
    int others;   // small files besides
    int fitting;  // copies of the old song besides
  } rows[] = {
      {"renamed, among 30,000 other files", true, 30000, 0},
      {"copied to another name, among 40 copies of the song", false, 0, 40},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString music = home_.filePath(QStringLiteral("music-") + QString::number(row.fitting));
    ASSERT_TRUE(QDir().mkpath(music));
    const QString track = audio::WriteFile(music, QStringLiteral("Night.mp3"), old);
    ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("links"))));
    const QString link = home_.filePath(QStringLiteral("links/Night-") + QString::number(row.fitting));
    ASSERT_EQ(::link(QFile::encodeName(track).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(trackfile::SetJournalFolder(home_.filePath(kJournal)).state, trackfile::FolderState::Ready);
    ASSERT_TRUE(testsupport::CutOffWriteInPlace(track, fresh, old.size() / 2));
    trackfile::SetJournalFolder(QString());
    const QString undo = QDir(home_.filePath(kJournal))
                             .entryInfoList({QStringLiteral(".quavero-*.undo")}, QDir::Files | QDir::Hidden)
                             .value(0)
                             .filePath();
    const QString renamed = QDir(music).filePath(QStringLiteral("01 Night.mp3"));
    ASSERT_TRUE(QFile::rename(track, renamed));
    if (!row.sameInode) {
      const QByteArray bytes = audio::ReadFile(renamed);
      ASSERT_TRUE(QFile::remove(renamed));
      audio::WriteFile(music, QStringLiteral("01 Night.mp3"), bytes);
    }
    const QByteArray cut = audio::ReadFile(renamed);
    audio::WriteFile(music, QStringLiteral("Night.mp3"), old);
    for (int i = 0; i < row.others; ++i) audio::WriteFile(music, QStringLiteral("f%1").arg(i), "x");
    // The copies as near in time to the write as can be, the track a day away: it is read last.
    const qint64 written = QFileInfo(undo).lastModified().toSecsSinceEpoch();
    for (int i = 0; i < row.fitting; ++i)
      SetTimes(audio::WriteFile(music, QStringLiteral("copy %1.mp3").arg(i), old), written);
    if (!row.sameInode) SetTimes(renamed, written - 86400);
    QTest::qWait(1100);

    // The program has a mount table of its own, a copy of this one's: what other programs on the machine
    // mount and unmount meanwhile (tests beside this one) sets off no settling of its, which would read on.
    // The start's settling holds the undo file while it looks for the track, and lets it go when it ends.
    apptest::FileReads undoReads(undo);
    program_.setProcessEnvironment(Environment());
    WatchWarnings(program_);
    program_.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                               QStringLiteral("private"), QStringLiteral(QV_PROGRAM_PATH)});
    ASSERT_TRUE(program_.waitForStarted(10000));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    if (row.sameInode) {
      EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 60000));
      EXPECT_TRUE(audio::ReadFile(renamed) == fresh);
    } else {
      EXPECT_TRUE(testsupport::WaitUntil([&] { return undoReads.Ended(program_.processId()); }, 60000))
          << undoReads.Seen(program_.processId());
      EXPECT_TRUE(audio::ReadFile(renamed) == cut);
      EXPECT_FALSE(JournalEntries().isEmpty());
      EXPECT_TRUE(audio::ReadFile(track) == old);
      // A disk comes and goes where the program sees it.
      const QString other = home_.filePath(QStringLiteral("other-disk"));
      ASSERT_TRUE(QDir().mkpath(other));
      ASSERT_EQ(QProcess::execute(
                    QStringLiteral("nsenter"),
                    {QStringLiteral("--target"), QString::number(program_.processId()), QStringLiteral("--mount"),
                     QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$0\" && umount \"$0\""), other}),
                0);
      EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 60000))
          << JournalEntries().join(u' ').toStdString();
      EXPECT_TRUE(audio::ReadFile(renamed) == fresh);
    }
    EXPECT_TRUE(audio::ReadFile(track) == old);
    EXPECT_TRUE(QDir(music).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
    Stop();
  }
}

// Small disks mounted in `folder` until one has the device number `number`: each takes the lowest number
// free, and the other tests on the machine free and take numbers as they go. False where it did not come
// free within the time.
bool TakeNumber(std::list<testsupport::SmallDisk>& disks, const QString& folder, dev_t number) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 30000 && disks.size() < 1000) {
    const QString at = QDir(folder).filePath(QString::number(disks.size()));
    disks.emplace_back(at, "1m");
    struct stat st {};
    if (!disks.back().Mounted() || ::stat(QFile::encodeName(at).constData(), &st) != 0) return false;
    if (st.st_dev == number) return true;
    if (st.st_dev > number) {  // not free yet: the cut disk is still being let go
      disks.pop_back();
      QTest::qWait(100);
    }
  }
  return false;
}

// The power of a track's disk cut just after the journal recorded the new version being made beside the
// track, before the disk had it: the disk comes back through another loop device (a stick in another
// port), or, btrfs, under another device number while another disk holds the one it had. The start finds
// the recorded copy gone from its folder, which is there on its disk, and lets the record go: nothing is
// kept, nothing left, the track as it was.
TEST_F(TrackWriteProgramTest, ACopyTheDiskNeverGotBeforeAPowerCutGoesWithItsRecord) {
  const QByteArray old = Song(16000);  // 40 MB
  const auto madeRecorded = [&] {
    for (const QString& entry : JournalEntries())
      if (entry.endsWith(QStringLiteral(".copy")) &&
          audio::ReadFile(QDir(home_.filePath(kJournal)).filePath(entry)).contains("\nmade "))
        return true;
    return false;
  };
  for (const char* type : {"ext4", "btrfs"}) {
    SCOPED_TRACE(type);
    const QString where = home_.filePath(QStringLiteral("stick-") + QLatin1String(type));
    testsupport::LoopDisk disk(where + QStringLiteral(".img"), where, QLatin1String(type));
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
    testsupport::FakeMprisPlayer player(bus_);
    ASSERT_TRUE(player.IsUp());
    std::list<testsupport::SmallDisk> others;
    QString track;
    bool shaped = false;
    int gotTheCopy = 0;
    // A disk that got the copy before the cut shows nothing: cut again. Any program's sync on a busy
    // machine lands it, so a few more tries than a quiet one needs.
    for (int attempt = 0; attempt < 10; ++attempt) {
      for (const QString& name : QDir(home_.filePath(kJournal)).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(QDir(home_.filePath(kJournal)).filePath(name));
      for (const QString& name : Copies(where)) QFile::remove(QDir(where).filePath(name));
      track = audio::WriteFile(where, QStringLiteral("Night.mp3"), old);
      ::sync();  // the track itself on the disk before its power goes
      StartAndPlay(player, track);
      QueueThePage();
      ASSERT_TRUE(testsupport::WaitUntil(madeRecorded, 120000));
      ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGSTOP), 0);
      struct stat was {};
      ASSERT_EQ(::stat(QFile::encodeName(where).constData(), &was), 0);
      disk.CutPower();
      ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGKILL), 0);
      ASSERT_TRUE(program_.waitForFinished(30000));
      // The number btrfs had is taken by another disk meanwhile. A new disk takes the lowest number free,
      // and the other tests on the machine free and take numbers too: disks are mounted until one has it.
      if (QByteArray(type) == "btrfs") {
        others.clear();
        ASSERT_TRUE(TakeNumber(others, home_.filePath(QStringLiteral("other")), was.st_dev));
      }
      ASSERT_TRUE(disk.Back());
      struct stat now {};
      ASSERT_EQ(::stat(QFile::encodeName(where).constData(), &now), 0);
      ASSERT_NE(now.st_dev, was.st_dev);
      gotTheCopy += !Copies(where).isEmpty();
      shaped = Copies(where).isEmpty() && madeRecorded();
      if (shaped) break;
    }
    ASSERT_TRUE(shaped) << "the disk got the copy before every cut";
    std::printf("%s: the disk got the copy before %d cuts\n", type, gotTheCopy);
    StartAndSettle();
    EXPECT_TRUE(Copies(where).isEmpty());
    EXPECT_TRUE(audio::ReadFile(track) == old);
    Stop();
  }
}

}  // namespace

}  // namespace apptest
