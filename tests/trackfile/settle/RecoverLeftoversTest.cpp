// What the settling keeps of an ended run's write and when it lets it go: a track that cannot be read or
// written now, one told again for another reason, a search of a folder stopped at its bound, an entry
// marked the user's, a partial copy on a lost share.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "CutOffWriteFixture.h"
#include "support/AudioFixtures.h"
#include "support/CutOffWrite.h"
#include "support/FuseMount.h"
#include "support/QtGTest.h"
#include "support/SmallDisk.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/ReplaceTrack.h"

namespace settletest {
namespace {

using namespace testsupport::audio;
using namespace testsupport::trackwrite;
using trackfile::WriteFailure;

using testsupport::SmallDisk;

class TrackWriteSafetyTest : public TrackWriteFixture {};

// A write into a track on a share that is lost while the new version is filled: the partial copy on the
// share cannot be removed then, and stays recorded, this run's settling leaving it while the share is
// lost and while it is not mounted at all (its mount point an empty folder); once the share is back, the
// settling removes it and its record.
TEST_F(TrackWriteSafetyTest, APartialCopyOnALostShareStaysRecordedUntilItIsRemoved) {
  if (!Administrator()) GTEST_SKIP() << "a FUSE mount needs the administrator";
  const QString backing = Folder(QStringLiteral("served"));
  testsupport::FuseMount share(backing, dir_.filePath(QStringLiteral("share")));
  if (!share.Mounted()) GTEST_SKIP() << "no FUSE (bindfs) here";
  WriteFile(backing, QStringLiteral("song.mp3"), Mp3(40));
  trackfile::OpenTrack open;
  ASSERT_EQ(open.Open(dir_.filePath(QStringLiteral("share/song.mp3"))), 0);
  QString copy;
  const trackfile::WriteResult result = trackfile::ReplaceTrack(open, [&](int fd, const QString& path) {
    copy = path;
    EXPECT_EQ(trackfile::FileBytes::WriteAt(fd, "the start", 9, 0), 0);
    share.Cut();
    return trackfile::FailedWith(ENOTCONN, QStringLiteral("the new version could not be filled"));
  });
  EXPECT_FALSE(result.Written());
  const QString left = QDir(backing).filePath(QFileInfo(copy).fileName());
  EXPECT_TRUE(ReadFile(left) == "the start");
  EXPECT_EQ(JournalFiles(Journal()).size(), 1);
  EXPECT_EQ(trackfile::RecoverLeftovers(true).keptForLater, 1);
  EXPECT_EQ(JournalFiles(Journal()).size(), 1);
  share.Away();
  EXPECT_EQ(trackfile::RecoverLeftovers(true).keptForLater, 1);
  EXPECT_EQ(JournalFiles(Journal()).size(), 1);

  ASSERT_TRUE(share.Back());
  EXPECT_EQ(trackfile::RecoverLeftovers(true).removed, QStringList{copy});
  EXPECT_FALSE(QFileInfo::exists(left));
  EXPECT_TRUE(JournalFiles(Journal()).isEmpty());
}

// A track whose disk fails its reads as the cut-off write is settled (a bad sector, a disk unplugged): it
// is kept for later, not taken for one the user changed, and what can mend it stays once the user is told.
TEST_F(CutOffWriteTest, ATrackThatCannotBeReadIsKeptWithWhatCanMendIt) {
  const QByteArray old = Mp3(1200);
  const QByteArray grown = Id3Tag(3, {{"USLT", Id3Lyrics(kLongLyrics)}}, 0) + MpegAudio().repeated(1200);
  CutWrite cut;
  ASSERT_NO_FATAL_FAILURE(CutOff(QStringLiteral("unreadable"), old, grown, old.size() / 2, &cut));
  // The first read of the track, that of the bytes before the change, fails as a failing disk's does.
  const qint64 head = cut.write.prefix;
  ASSERT_GT(head, 0);
  const int code = InChild([&] {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pread64, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(head), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[3])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{sizeof filter / sizeof *filter, filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      return 100;
    const trackfile::Leftovers settled = trackfile::RecoverLeftovers();
    trackfile::Told(settled);
    return settled.leftAlone.isEmpty() && settled.finished.isEmpty() && settled.keptForLater == 1 ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(QFileInfo::exists(cut.write.undo) && QFileInfo::exists(cut.write.newVersion));
  EXPECT_EQ(trackfile::RecoverLeftovers().finished, QStringList{cut.track});
  EXPECT_TRUE(ReadFile(cut.track) == grown);
}

// A track kept because it could not be found is told again when it comes back but cannot be mended;
// a track deleted after the kill lets its undo file and new version go when the user says so; an older
// run's entry, without sums, is still settled by its bytes.
TEST_F(CutOffWriteTest, AKeptTrackIsToldAgainForAnotherReasonAndLetGoWhenDeleted) {
  const QByteArray old = Mp3(1200);
  const QByteArray grown = Id3Tag(3, {{"USLT", Id3Lyrics(kLongLyrics)}}, 0) + MpegAudio().repeated(1200);
  using Why = trackfile::Leftovers::Damaged::Why;

  CutWrite moved;
  ASSERT_NO_FATAL_FAILURE(CutOff(QStringLiteral("moved"), old, grown, old.size() / 2, &moved));
  const QString aside = dir_.filePath(QStringLiteral("aside.mp3"));
  ASSERT_TRUE(QFile::rename(moved.track, aside));
  trackfile::Leftovers settled = trackfile::RecoverLeftovers();
  ASSERT_EQ(settled.damaged.size(), 1);
  EXPECT_EQ(settled.damaged.at(0).why, Why::Missing);
  trackfile::Told(settled);
  // Back, but meanwhile what could mend it was lost: told anew, with the files.
  ASSERT_TRUE(QFile::rename(aside, moved.track));
  ASSERT_TRUE(QFile::remove(moved.write.newVersion));
  ASSERT_TRUE(QFile::resize(moved.write.undo, moved.write.undoOld / 2));
  settled = trackfile::RecoverLeftovers();
  ASSERT_EQ(settled.damaged.size(), 1);
  EXPECT_EQ(settled.damaged.at(0).why, Why::Damaged);
  EXPECT_EQ(settled.damaged.at(0).files, (QStringList{moved.write.undo, moved.write.newVersion}));
  trackfile::Told(settled);
  EXPECT_TRUE(trackfile::RecoverLeftovers().damaged.isEmpty());
  Clear(moved);

  CutWrite deleted;
  ASSERT_NO_FATAL_FAILURE(CutOff(QStringLiteral("deleted"), old, grown, old.size() / 2, &deleted));
  ASSERT_TRUE(QFile::remove(deleted.track));
  ASSERT_TRUE(QFile::remove(deleted.link));
  // The new version, as its disk came back under other numbers.
  NewInode(deleted.write.newVersion);
  settled = trackfile::RecoverLeftovers();
  ASSERT_EQ(settled.damaged.size(), 1);
  EXPECT_EQ(settled.damaged.at(0).newVersion, deleted.write.newVersion);
  EXPECT_TRUE(QFileInfo::exists(deleted.write.undo) && QFileInfo::exists(deleted.write.newVersion));
  trackfile::LetGo(settled);
  EXPECT_FALSE(QFileInfo::exists(deleted.write.undo) || QFileInfo::exists(deleted.write.newVersion));
  EXPECT_TRUE(Left(deleted.folder).isEmpty()) << Left(deleted.folder).join(u' ').toStdString();

  // Deleted in a folder whose disk is not there as the user lets it go: the undo file goes at once, the
  // new version beside the track once its folder is back.
  CutWrite away;
  ASSERT_NO_FATAL_FAILURE(CutOff(QStringLiteral("away"), old, grown, old.size() / 2, &away));
  ASSERT_TRUE(QFile::remove(away.track));
  ASSERT_TRUE(QFile::remove(away.link));
  const QString elsewhere = away.folder + QStringLiteral(".elsewhere");
  ASSERT_TRUE(QDir().rename(away.folder, elsewhere));
  settled = trackfile::RecoverLeftovers();
  ASSERT_EQ(settled.damaged.size(), 1);
  trackfile::LetGo(settled);
  EXPECT_FALSE(QFileInfo::exists(away.write.undo));
  ASSERT_TRUE(QDir().rename(elsewhere, away.folder));
  trackfile::RecoverLeftovers();
  EXPECT_TRUE(Left(away.folder).isEmpty()) << Left(away.folder).join(u' ').toStdString();
}

// Sets a file's times to `seconds` since the epoch.
void SetTimes(const QString& path, qint64 seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The track renamed after the kill, and the user's byte-identical copy of the old song put at its path.
// Renamed (the same inode) among 30,000 other files, the track is found and mended, the copy left as it is.
// Copied to another name (another inode) among more copies of a fitting size than one settling reads, it is
// not shown to be gone: nothing is written, what can mend it is kept and the user told; the copies read are
// remembered while they stay as they were, so the next settling reads on and finds it.
TEST_F(CutOffWriteTest, ASearchStoppedAtItsBoundWritesNothingAndGoesOnWhereItStopped) {
  const QByteArray old = Mp3(1200);
  const QByteArray grown = Id3Tag(3, {{"USLT", Id3Lyrics(kLongLyrics)}}, 0) + MpegAudio().repeated(1200);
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
    CutWrite cut;
    ASSERT_NO_FATAL_FAILURE(CutOff(QString::fromLatin1(row.name), old, grown, old.size() / 2, &cut));
    const QString renamed = QDir(cut.folder).filePath(QStringLiteral("01 song.mp3"));
    ASSERT_TRUE(QFile::rename(cut.track, renamed));
    if (!row.sameInode) NewInode(renamed);
    WriteFile(cut.folder, QStringLiteral("song.mp3"), old);
    for (int i = 0; i < row.others; ++i) WriteFile(cut.folder, QStringLiteral("f%1").arg(i), "x");
    // The copies as near in time to the write as can be, the track a day away: it is read last.
    const qint64 written = QFileInfo(cut.write.undo).lastModified().toSecsSinceEpoch();
    for (int i = 0; i < row.fitting; ++i)
      SetTimes(WriteFile(cut.folder, QStringLiteral("copy %1.mp3").arg(i), old), written);
    if (!row.sameInode) SetTimes(renamed, written - 86400);
    // What is read is remembered only once it has not changed for a second.
    if (row.fitting > 0) QTest::qWait(1100);

    trackfile::Leftovers settled = trackfile::RecoverLeftovers();
    EXPECT_TRUE(ReadFile(cut.track) == old);  // the user's copy, never written
    if (row.sameInode) {
      EXPECT_EQ(settled.finished, QStringList{renamed});
      EXPECT_TRUE(ReadFile(renamed) == grown);
      EXPECT_TRUE(Left(cut.folder).isEmpty());
      continue;
    }
    ASSERT_EQ(settled.damaged.size(), 1);
    EXPECT_EQ(settled.damaged.at(0).why, trackfile::Leftovers::Damaged::Why::Unsearched);
    EXPECT_TRUE(settled.finished.isEmpty() && settled.leftAlone.isEmpty());
    EXPECT_TRUE(ReadFile(renamed) == cut.cut);
    trackfile::Told(settled);
    settled = trackfile::RecoverLeftovers();
    EXPECT_EQ(settled.finished, QStringList{renamed});
    EXPECT_TRUE(ReadFile(renamed) == grown);
    EXPECT_TRUE(ReadFile(cut.track) == old);
    EXPECT_TRUE(Left(cut.folder).isEmpty()) << Left(cut.folder).join(u' ').toStdString();
  }
}

// A track told as not found that comes back on a disk that cannot be written now (read-only, as a pulled
// stick's file system comes back) is told again, for that cause, and once only; once the disk can be
// written, the track is mended.
TEST_F(CutOffWriteTest, ATrackBackOnADiskThatCannotBeWrittenIsToldAgainForThatCause) {
  if (!Administrator()) GTEST_SKIP() << "a disk of its own needs the administrator";
  const QByteArray old = Mp3(1200);
  const QByteArray grown = Id3Tag(3, {{"USLT", Id3Lyrics(kLongLyrics)}}, 0) + MpegAudio().repeated(1200);
  using Why = trackfile::Leftovers::Damaged::Why;
  const QString stick = dir_.filePath(QStringLiteral("stick"));
  SmallDisk disk(stick, "64m");
  ASSERT_TRUE(disk.Mounted());
  const QString track = WriteFile(stick, QStringLiteral("song.mp3"), old);
  // A second link, in another folder: the track is written in place.
  ASSERT_TRUE(QDir().mkpath(stick + QStringLiteral("/links")));
  ASSERT_EQ(::link(QFile::encodeName(track).constData(), QFile::encodeName(stick + "/links/song.mp3").constData()), 0);
  ASSERT_TRUE(testsupport::CutOffWriteInPlace(track, grown, old.size() / 2));
  const QByteArray cut = ReadFile(track);
  const QString aside = stick + QStringLiteral("/elsewhere/song.mp3");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(aside).path()) && QFile::rename(track, aside));
  trackfile::Leftovers settled = trackfile::RecoverLeftovers();
  ASSERT_EQ(settled.damaged.size(), 1);
  EXPECT_EQ(settled.damaged.at(0).why, Why::Missing);
  trackfile::Told(settled);

  ASSERT_TRUE(QFile::rename(aside, track));
  const auto remount = [&](unsigned long flags) {
    return ::mount("tmpfs", QFile::encodeName(stick).constData(), "tmpfs", MS_REMOUNT | flags, "size=64m") == 0;
  };
  ASSERT_TRUE(remount(MS_RDONLY));
  settled = trackfile::RecoverLeftovers();
  ASSERT_EQ(settled.damaged.size(), 1);
  EXPECT_EQ(settled.damaged.at(0).why, Why::Unwritable);
  EXPECT_EQ(settled.damaged.at(0).error, EROFS);
  EXPECT_TRUE(ReadFile(track) == cut);
  trackfile::Told(settled);
  EXPECT_TRUE(trackfile::RecoverLeftovers().damaged.isEmpty());

  ASSERT_TRUE(remount(0));
  EXPECT_EQ(trackfile::RecoverLeftovers().finished, QStringList{track});
  EXPECT_TRUE(ReadFile(track) == grown);
  EXPECT_TRUE(JournalFiles(Journal()).isEmpty()) << JournalFiles(Journal()).join(u' ').toStdString();
}

// An entry an earlier run marked as the user's track on no proof (another song copied over it): a start
// looks again and keeps what can mend it, told, instead of letting it go once the box is closed.
TEST_F(CutOffWriteTest, AnEntryMarkedTheUsersOnNoProofKeepsWhatCanMendIt) {
  const QByteArray old = Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 256) + Noise(3000000, 3);
  const QByteArray grown = Id3Tag(3, {{"USLT", Id3Lyrics(kLongLyrics)}}, 0) + Noise(3000000, 3);
  CutWrite cut;
  ASSERT_NO_FATAL_FAILURE(CutOff(QStringLiteral("marked"), old, grown, old.size() / 2, &cut));
  trackfile::JournalRecord::InPlace marked = cut.write;
  marked.found = trackfile::JournalRecord::kTheirs;
  ASSERT_EQ(trackfile::CopyJournal::Rewrite(cut.entry, marked), 0);
  const QByteArray another = Id3Tag(3, {{"TIT2", Id3Text("Other")}}, 0) + Noise(2000000, 4);
  WriteFile(cut.folder, QStringLiteral("song.mp3"), another);

  const trackfile::Leftovers settled = trackfile::RecoverLeftovers();
  EXPECT_TRUE(settled.leftAlone.isEmpty());
  ASSERT_EQ(settled.damaged.size(), 1);
  EXPECT_EQ(settled.damaged.at(0).why, trackfile::Leftovers::Damaged::Why::Changed);
  trackfile::Told(settled);
  EXPECT_TRUE(QFileInfo::exists(cut.write.undo) && QFileInfo::exists(cut.write.newVersion));
  EXPECT_TRUE(ReadFile(cut.track) == another);
  Clear(cut);
}

}  // namespace
}  // namespace settletest
