// A write into a track on real files leaves it either exactly as it was or whole with the lyrics,
// whatever cuts it off: a full disk, a kill in the middle of a write in place; and the written track keeps
// what it carries besides its bytes. Some cases need the administrator (a small disk of its own, files
// of other users) and run a part of the test as an ordinary user in a child process.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstring>
#include <functional>
#include <optional>

#include "support/AudioFixtures.h"
#include "support/CutOffWrite.h"
#include "support/FuseMount.h"
#include "support/QtGTest.h"
#include "support/SmallDisk.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/FileAttributes.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/InPlaceWrite.h"
#include "trackfile/journal/ReplaceTrack.h"
#include "trackfile/tags/AudioPayload.h"
#include "trackfile/tags/Id3v2Splice.h"

namespace {

namespace journal = trackfile::CopyJournal;
using namespace testsupport::audio;
using trackfile::WriteFailure;

constexpr uid_t kOrdinaryUser = 65534;
constexpr gid_t kOrdinaryGroup = 65534;

bool Administrator() {
  return ::geteuid() == 0;
}

QString UrlOf(const QString& path) {
  return QUrl::fromLocalFile(path).toString();
}

struct stat Stat(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

// A song large enough to be written in many pieces: a tag with some padding and frames of "audio".
QByteArray Mp3(int frames) {
  return Id3Tag(3, {{"TIT2", Id3Text("Song")}, {"TPE1", Id3Text("Singer")}}, 256) + MpegAudio().repeated(frames);
}
// Bytes that repeat nowhere, so that a byte of one version is never the other's at its place by chance.
QByteArray Noise(qint64 size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = char(seed >> 24);
  }
  return bytes;
}

QByteArray BigFlac(int kilobytes) {
  return Flac({{"TITLE", "Song"}}) + QByteArray(kilobytes * 1024, '\x5a');
}

// Lyrics longer than any padding: the tag grows and everything after it moves.
const QString kLongLyrics = QStringLiteral("夜の歌 — a line of words\n").repeated(2000);

// Runs `work` in a child process, as the ordinary user when `ordinary`, with writes past `fileLimit`
// ending the child as a kill would. Answers the child's exit code, or minus the signal that ended it.
int InChild(const std::function<int()>& work, bool ordinary = false, rlim_t fileLimit = RLIM_INFINITY,
            gid_t group = kOrdinaryGroup) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ordinary) {
      const gid_t groups[] = {group};
      if (::setgroups(1, groups) != 0 || ::setresgid(kOrdinaryGroup, kOrdinaryGroup, kOrdinaryGroup) != 0 ||
          ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0)
        ::_exit(100);
    }
    if (fileLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{fileLimit, fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

using testsupport::SmallDisk;

class TrackWriteSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Reachable by the ordinary user of the child processes.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    ASSERT_EQ(trackfile::SetJournalFolder(Journal()).state, trackfile::FolderState::Ready);
  }
  void TearDown() override { trackfile::SetJournalFolder(QString()); }
  QString Journal() const { return dir_.filePath(QStringLiteral("journal")); }
  // What a journal holds besides the runs' locks.
  static QStringList JournalFiles(const QString& journal) {
    QStringList files = QDir(journal).entryList(QDir::Files | QDir::Hidden);
    files.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".lock")); });
    return files;
  }
  QStringList Left(const QString& folder) const {
    QStringList left = QDir(folder).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden);
    left += JournalFiles(Journal());
    return left;
  }
  QString Folder(const QString& name, mode_t mode = 0777) {
    EXPECT_TRUE(QDir(dir_.path()).mkpath(name));
    const QString path = dir_.filePath(name);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
  }

  QTemporaryDir dir_;
  trackfile::TagLibLyricsStore store_;
};

// A disk with no room for what the write needs: nothing is touched, the failure says the disk is full,
// and nothing is left behind. With room again the same write succeeds.
TEST_F(TrackWriteSafetyTest, AFullDiskLeavesTheTrackAsItWasAndSaysSo) {
  if (!Administrator()) GTEST_SKIP() << "a small disk of its own needs the administrator";
  const struct {
    const char* name;
    const char* file;
    QByteArray bytes;
    bool secondLink;  // written in place
  } rows[] = {
      {"mp3", "a.mp3", Mp3(800), false},
      {"mp3 with a second link", "b.mp3", Mp3(800), true},
      {"flac with a second link", "c.flac", BigFlac(2000), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString disk = Folder(QStringLiteral("disk-") + QString::fromLatin1(row.file));
    SmallDisk small(disk, "6m");
    ASSERT_TRUE(small.Mounted());
    const QString path = WriteFile(disk, QString::fromLatin1(row.file), row.bytes);
    if (row.secondLink) {
      ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".link").constData()), 0);
    }
    small.Fill(64 * 1024);
    const trackfile::WriteResult result = store_.Write(UrlOf(path), kLongLyrics);
    EXPECT_EQ(result.failure, WriteFailure::DiskFull) << result.reason.toStdString();
    EXPECT_FALSE(result.unfinished);
    EXPECT_TRUE(ReadFile(path) == row.bytes);
    EXPECT_TRUE(Left(disk).isEmpty()) << Left(disk).join(u' ').toStdString();

    small.Empty();
    const trackfile::WriteResult again = store_.Write(UrlOf(path), kLongLyrics);
    EXPECT_TRUE(again.Written()) << again.reason.toStdString();
    EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kLongLyrics);
    if (row.secondLink) {
      EXPECT_EQ(Stat(path).st_ino, Stat(path + ".link").st_ino);
    }
  }
}

// Written in place by an ordinary user (a folder it may not write): the whole new version waits in the
// journal's folder, and a disk with room for the version but not for the track's growth refuses the
// write before the track is touched.
TEST_F(TrackWriteSafetyTest, InAFolderTheUserMayNotWriteAFullDiskTouchesNothing) {
  if (!Administrator()) GTEST_SKIP() << "a small disk of its own needs the administrator";
  const QString disk = Folder(QStringLiteral("disk"));
  SmallDisk small(disk, "4m");
  ASSERT_TRUE(small.Mounted());
  const QString locked = disk + QStringLiteral("/locked");
  ASSERT_TRUE(QDir().mkpath(locked));
  const QByteArray bytes = Mp3(800);
  const QString path = WriteFile(locked, QStringLiteral("a.mp3"), bytes);
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOrdinaryUser, kOrdinaryGroup), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
  small.Fill(16 * 1024);
  const QString journalFolder = Folder(QStringLiteral("user-state"));
  const auto write = [&] {
    return InChild(
        [&] {
          trackfile::SetJournalFolder(journalFolder + QStringLiteral("/journal"));
          const trackfile::WriteResult result = store_.Write(UrlOf(path), kLongLyrics);
          return result.Written() ? 0 : 10 + int(result.failure);
        },
        true);
  };
  EXPECT_EQ(write(), 10 + int(WriteFailure::DiskFull));
  EXPECT_TRUE(ReadFile(path) == bytes);
  EXPECT_TRUE(JournalFiles(journalFolder + QStringLiteral("/journal")).isEmpty());

  small.Empty();
  const ino_t inode = Stat(path).st_ino;
  EXPECT_EQ(write(), 0);
  EXPECT_EQ(Stat(path).st_ino, inode);
  EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kLongLyrics);
}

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

// What a write in place killed in a child process left, as an ended run's: the track, its second link,
// the new version beside it, the undo file and the entry.
struct CutWrite {
  QString folder;
  QString track;
  QString link;
  QByteArray cut;  // the track as the kill left it
  trackfile::JournalRecord::InPlace write;
  QString entry;
};

// Changes one byte of a file where it is.
void ChangeByte(const QString& path, qint64 offset) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
  ASSERT_GE(fd, 0) << path.toStdString();
  char byte = 0;
  ASSERT_EQ(::pread(fd, &byte, 1, offset), 1);
  byte ^= 0x20;
  ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1);
  ::close(fd);
}

// The file's bytes in a new file put in its place: another inode, as a disk copied back has.
void NewInode(const QString& path) {
  const QByteArray bytes = ReadFile(path);
  ASSERT_TRUE(QFile::remove(path));
  WriteFile(QFileInfo(path).path(), QFileInfo(path).fileName(), bytes);
}

class CutOffWriteTest : public TrackWriteSafetyTest {
 protected:
  // Writes `newVersion` in place into a track `old` in the folder music/`name`, killing the writer once
  // the track's offset `killAt` is written, and leaves it all as an ended run's.
  void CutOff(const QString& name, const QByteArray& old, const QByteArray& newVersion, qint64 killAt, CutWrite* out,
              const QString& fileName = QStringLiteral("song.mp3")) {
    out->folder = Folder(QStringLiteral("music/") + name);
    out->track = WriteFile(out->folder, fileName, old);
    out->link = dir_.filePath(QStringLiteral("link-") + QString::number(++links_));
    ASSERT_EQ(::link(QFile::encodeName(out->track).constData(), QFile::encodeName(out->link).constData()), 0);
    ASSERT_TRUE(testsupport::CutOffWriteInPlace(out->track, newVersion, killAt));
    out->cut = ReadFile(out->track);
    ASSERT_FALSE(out->cut == old);
    for (const journal::Entry& entry : journal::EndedRunsEntries())
      if (entry.inPlace && entry.inPlace->track == out->track) {
        out->write = *entry.inPlace;
        out->entry = entry.path;
      }
    ASSERT_FALSE(out->entry.isEmpty());
    ASSERT_GT(out->write.sums.piece, 0);
  }
  // What a row left for good: removed, so that the next row starts from an empty journal.
  void Clear(const CutWrite& cut) {
    for (const QString& name : JournalFiles(Journal())) QFile::remove(QDir(Journal()).filePath(name));
    for (const QString& name : Left(cut.folder)) QFile::remove(QDir(cut.folder).filePath(name));
  }
  int links_ = 0;
};

// A write in place killed at a moment of its change of the track, then, before the next start, the
// track left as the kill left it or changed by the user or a program, and the files that can mend it
// damaged, cut, removed or copied to other inodes. The start finishes the write from whichever intact
// file holds each piece, or undoes it where only the old bytes are intact, only onto the bytes it left;
// anything else is the user's, left exactly as it is; what can mend a track that cannot be found, or
// that nothing intact is left to mend, is kept, and the user told why and which files are damaged.
TEST_F(CutOffWriteTest, AWriteInPlaceCutOffIsSettledFromWhatIsIntactOnlyOntoTheBytesItLeft) {
  const QByteArray old = Mp3(1200);  // 3 MB, in pieces of a megabyte
  const QByteArray grown = Id3Tag(3, {{"USLT", Id3Lyrics(kLongLyrics)}}, 0) + MpegAudio().repeated(1200);
  QByteArray sameSize = old;  // the lyrics fit the tag's padding: the audio is never moved
  sameSize.replace(sameSize.indexOf("Singer"), 6, "Dancer");
  const QByteArray other = Mp3(1200).replace("Song", "Tune");  // another recording, of the same size
  // Audio that repeats nowhere, where a byte of one version must not be the other's at its place.
  const QByteArray noisyOld = Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 256) + Noise(3000000, 5);
  const QByteArray noisyGrown = Id3Tag(3, {{"USLT", Id3Lyrics(kLongLyrics)}}, 0) + Noise(3000000, 5);
  const QByteArray noisyShrunk = Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 0) + Noise(3000000, 5);
  QByteArray noisySameSize = noisyOld;
  noisySameSize.replace(noisySameSize.indexOf("Song"), 4, "Tune");
  enum class After {
    Nothing,
    Untouched,     // killed before any byte of the track changed
    InsideAPiece,  // a piece written in part, as a kill within a write leaves it
    CopiedOver,
    CopiedOverLarger,
    EditedInPlace,
    FrameAdded,  // a rating frame added by a player, the tag grown: all that follows it moved
    UntouchedThenEdited,
    EditedInsideTheWrittenPiece,
    Renamed,
    RenamedToAnotherInode,
    AllToOtherInodes,  // a disk copied back: every file another inode, the same bytes
    Moved,
    FolderGone,
    LostToNothing,  // its file system lost the track's data: 0 B, as a stick pulled mid-write leaves it
    LostToHalf,
    LostToFiveSixths,  // its end lost where the track still held old bytes
    // What the user added at its end, as `cat b.mp3 >> a.mp3` and old taggers do.
    AppendedSong,     // another song's MPEG frames
    AppendedLyrics3,  // a Lyrics3v2 block and an ID3v1 tag
    AppendedZeros,    // 4 KB of zeros
    MovedBeside,      // moved into a folder beside its own, another song copied to its path
  };
  enum class Damage {
    None,
    UndoNewByte,     // a byte of the undo file's new bytes
    UndoOldByte,     // a byte of its old bytes, where the track still holds the old ones
    UndoOldByteCut,  // a byte of its old bytes, in the piece the cut fell into
    UndoCut,         // cut to half
    UndoGone,
    NewByte,  // a byte of the new version, where the track still holds the old ones
    NewCut,
    NewGone,
    EntryByte,
    EntryGone,
    NewGoneUndoTailByte,  // the new version removed, and the undo file damaged where the tail is still old
    NewGoneUndoTwoBytes,  // ... and where the track holds the new bytes
    EntrySumUndoCut,      // the entry's own sum changed, and the undo file cut: no whole record is left
    EntryCutUndoOldByte,  // the entry cut at a line end after "layout" (it reads as a bare record), and a byte
                          // of the undo file's old bytes changed where the track still holds them
    BareUndoOldByte,      // the record a bare one (no sums, no record in the undo file), and the same byte
  };
  // Mended: the audio the cut left half moved under the tag the user changed since, made whole from the
  // new version; the tag stays the user's.
  // Appended: the new version, then what the user added. Changed: the track's audio is neither version's;
  // what can mend it stays, and goes only once the user lets it go.
  enum class Then { Finished, Undone, LeftAlone, Mended, Appended, Kept, Damaged, Record, Unsure, Changed };
  const struct {
    const char* name;
    QByteArray newVersion;
    qint64 killAt;  // the track's offset at which the kill comes
    After after;
    Damage damage;
    Then then;
    bool undoNamed = true;  // with Damaged: the undo file is among the files named damaged (the new version always)
    QByteArray old = QByteArray();  // the track before the write, where it is not the row's `old`
  } rows[] = {
      {"growing, cut early", grown, 1, After::Nothing, Damage::None, Then::Finished},
      {"growing, cut at its middle", grown, old.size() / 2, After::Nothing, Damage::None, Then::Finished},
      {"shrinking", old.mid(300), 1, After::Nothing, Damage::None, Then::Finished},
      {"same size", sameSize, 0, After::Nothing, Damage::None, Then::Finished},
      {"cut inside a piece", grown, 1, After::InsideAPiece, Damage::None, Then::Finished},
      {"another recording copied over it", grown, 1, After::CopiedOver, Damage::None, Then::LeftAlone},
      {"a larger one copied over it", grown, 1, After::CopiedOverLarger, Damage::None, Then::Changed},
      {"a larger one copied over it, cut at its middle", grown, old.size() / 2, After::CopiedOverLarger, Damage::None,
       Then::Changed},
      {"its title edited in place", grown, 1, After::EditedInPlace, Damage::None, Then::Mended},
      {"a rating frame added, its tag grown", grown, 1, After::FrameAdded, Damage::None, Then::Mended},
      {"put back as it was, then its title edited in place", grown, 1, After::UntouchedThenEdited, Damage::None,
       Then::LeftAlone},
      {"edited inside the piece the cut fell into", grown, 1, After::EditedInsideTheWrittenPiece, Damage::None,
       Then::Changed},
      {"another song's frames appended", noisyGrown, old.size() / 2, After::AppendedSong, Damage::None, Then::Appended,
       true, noisyOld},
      {"another song's frames appended, cut early", noisyGrown, 1, After::AppendedSong, Damage::None, Then::Appended,
       true, noisyOld},
      {"a Lyrics3v2 block and an ID3v1 tag appended", noisyGrown, old.size() / 2, After::AppendedLyrics3, Damage::None,
       Then::Appended, true, noisyOld},
      {"4 KB of zeros appended", noisyGrown, old.size() / 2, After::AppendedZeros, Damage::None, Then::Appended, true,
       noisyOld},
      {"shrinking, 4 KB of zeros appended", noisyShrunk, old.size() / 2, After::AppendedZeros, Damage::None,
       Then::Appended, true, noisyOld},
      {"same size, another song's frames appended", noisySameSize, 0, After::AppendedSong, Damage::None, Then::Appended,
       true, noisyOld},
      {"moved beside its folder, another song at its path", grown, old.size() / 2, After::MovedBeside, Damage::None,
       Then::Finished},
      {"renamed in its folder", grown, 1, After::Renamed, Damage::None, Then::Finished},
      {"copied to another name, another inode", grown, 1, After::RenamedToAnotherInode, Damage::None, Then::Finished},
      {"every file copied back to another inode", grown, old.size() / 2, After::AllToOtherInodes, Damage::None,
       Then::Finished},
      {"moved to another folder", grown, 1, After::Moved, Damage::None, Then::Kept},
      {"its folder gone (a disk not there)", grown, 1, After::FolderGone, Damage::None, Then::Kept},
      // One file damaged or lost: the others mend the track.
      {"untouched, a byte of the undo file's new bytes changed", grown, 1, After::Untouched, Damage::UndoNewByte,
       Then::Finished},
      {"a byte of the undo file's old bytes changed", grown, old.size() / 2, After::Nothing, Damage::UndoOldByte,
       Then::Finished},
      {"the undo file's old bytes changed in the piece cut into", grown, 1, After::InsideAPiece, Damage::UndoOldByteCut,
       Then::Finished},
      {"the undo file cut to half", grown, old.size() / 2, After::Nothing, Damage::UndoCut, Then::Finished},
      {"the undo file removed", grown, old.size() / 2, After::Nothing, Damage::UndoGone, Then::Finished},
      {"a byte of the new version changed", grown, 1, After::Nothing, Damage::NewByte, Then::Finished},
      {"the new version cut", grown, old.size() / 2, After::Nothing, Damage::NewCut, Then::Finished},
      {"the new version removed", grown, old.size() / 2, After::Nothing, Damage::NewGone, Then::Finished},
      {"a byte of the entry changed", grown, old.size() / 2, After::Nothing, Damage::EntryByte, Then::Finished},
      {"the entry removed", grown, old.size() / 2, After::Nothing, Damage::EntryGone, Then::Finished},
      // Two: what is left intact decides.
      {"the new version removed, the undo file damaged in the tail still to write", grown, old.size() / 2,
       After::Nothing, Damage::NewGoneUndoTailByte, Then::Undone},
      {"the new version removed, the undo file damaged at both ends", grown, old.size() / 2, After::Nothing,
       Damage::NewGoneUndoTwoBytes, Then::Damaged},
      {"the entry's own sum changed, the undo file cut", grown, old.size() / 2, After::Nothing, Damage::EntrySumUndoCut,
       Then::Record},
      // A witness gone: what it alone could tell is not taken for the write's.
      {"another recording copied over it, the undo file removed", grown, 1, After::CopiedOver, Damage::UndoGone,
       Then::Unsure},
      {"its title edited in place, the undo file removed", grown, 1, After::EditedInPlace, Damage::UndoGone,
       Then::Unsure},
      {"its title edited in place, the new version removed", grown, 1, After::EditedInPlace, Damage::NewGone,
       Then::Unsure},
      // Shorter than both versions, its bytes the write's: mended, or kept as damaged.
      {"lost to 0 B", grown, old.size() / 2, After::LostToNothing, Damage::None, Then::Finished},
      {"lost to half", grown, old.size() / 2, After::LostToHalf, Damage::None, Then::Finished},
      {"same size, lost to half", sameSize, 0, After::LostToHalf, Damage::None, Then::Finished},
      {"lost to half, the new version removed", grown, old.size() / 2, After::LostToHalf, Damage::NewGone,
       Then::Finished},
      {"lost to 0 B, the new version removed", grown, old.size() / 2, After::LostToNothing, Damage::NewGone,
       Then::Damaged, false},
      // The undo file gone: the new version, whole, holds the old bytes of the end both versions share.
      {"lost to five sixths, the undo file removed", grown, old.size() / 2, After::LostToFiveSixths, Damage::UndoGone,
       Then::Finished},
      {"cut inside a piece, the undo file removed", grown, 1, After::InsideAPiece, Damage::UndoGone, Then::Finished},
      // A short record: the undo file's own record decides; a bare record cannot tell damage from a change.
      {"the entry cut after its layout, a byte of the undo file's old bytes changed", grown, old.size() / 2,
       After::Nothing, Damage::EntryCutUndoOldByte, Then::Finished},
      {"a bare record, a byte of the undo file's old bytes changed", grown, old.size() / 2, After::Nothing,
       Damage::BareUndoOldByte, Then::Unsure},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CutWrite cut;
    ASSERT_NO_FATAL_FAILURE(
        CutOff(QString::fromLatin1(row.name), row.old.isEmpty() ? old : row.old, row.newVersion, row.killAt, &cut));
    const trackfile::JournalRecord::InPlace& w = cut.write;
    // Where the track is written next: the end of the last piece written.
    const qint64 into = w.prefix + (qMax<qint64>(row.killAt, 1) + w.sums.piece - 1) / w.sums.piece * w.sums.piece;

    QString now = cut.track;
    QByteArray users;     // what the user made of the track, which must stay
    QByteArray appended;  // what the user added at its end
    switch (row.after) {
      case After::Nothing: break;
      case After::Untouched: {
        QFile file(cut.track);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(old), old.size());
        ASSERT_TRUE(file.resize(old.size()));
        break;
      }
      case After::InsideAPiece:
      case After::EditedInsideTheWrittenPiece: {
        // A third of the next piece written, as a kill within a write may leave it.
        const int fd = ::open(QFile::encodeName(cut.track).constData(), O_RDWR);
        const QByteArray part = row.newVersion.mid(into, w.sums.piece / 3);
        ASSERT_EQ(::pwrite(fd, part.constData(), part.size(), into), part.size());
        ::close(fd);
        if (row.after == After::EditedInsideTheWrittenPiece) ChangeByte(cut.track, into + 10);
        if (row.after == After::EditedInsideTheWrittenPiece) users = ReadFile(cut.track);
        break;
      }
      case After::CopiedOver: users = other; break;
      case After::CopiedOverLarger: users = Mp3(1500).replace(5000, 8, "recorded"); break;     // other audio
      case After::EditedInPlace: users = QByteArray(cut.cut).replace(24, 6, "Writer"); break;  // in the tag
      case After::UntouchedThenEdited: users = QByteArray(old).replace(24, 6, "Writer"); break;
      case After::FrameAdded: {
        const qint64 tag = trackfile::Id3v2Splice::TagSizeAt(cut.cut);
        users = Id3Tag(3, {{"USLT", Id3Lyrics(kLongLyrics)}, {"POPM", QByteArray("rater\0\xc4\0\0\0\x07", 11)}}, 512) +
                cut.cut.mid(tag);
        break;
      }
      case After::Renamed:
      case After::RenamedToAnotherInode:
        now = QDir(cut.folder).filePath(QStringLiteral("01 song.mp3"));
        ASSERT_TRUE(QFile::rename(cut.track, now));
        if (row.after == After::RenamedToAnotherInode) NewInode(now);
        break;
      case After::AllToOtherInodes:
        for (const QString& path : {cut.track, w.undo, w.newVersion}) NewInode(path);
        break;
      case After::Moved:
        now = Folder(QStringLiteral("moved-to")) + QStringLiteral("/song.mp3");
        ASSERT_TRUE(QFile::rename(cut.track, now));
        break;
      case After::FolderGone:
        ASSERT_TRUE(QDir(cut.folder).rename(cut.folder, cut.folder + QStringLiteral(" (unmounted)")));
        break;
      case After::LostToNothing: ASSERT_TRUE(QFile::resize(cut.track, 0)); break;
      case After::LostToHalf: ASSERT_TRUE(QFile::resize(cut.track, cut.cut.size() / 2)); break;
      case After::LostToFiveSixths: ASSERT_TRUE(QFile::resize(cut.track, cut.cut.size() * 5 / 6)); break;
      case After::AppendedSong:
      case After::AppendedLyrics3:
      case After::AppendedZeros:
        appended = row.after == After::AppendedSong ? Id3Tag(3, {{"TIT2", Id3Text("Other")}}, 0) +
                                                          MpegAudio().repeated(40).replace(300, 40, QByteArray(40, 'o'))
                   : row.after == After::AppendedZeros
                       ? QByteArray(4096, '\0')
                       : "LYRICSBEGININD0000210LYR00010words here000039LYRICS200" + Id3v1("Old", "Tagger");
        users = cut.cut + appended;
        break;
      case After::MovedBeside:
        now = Folder(QStringLiteral("music/") + QString::fromLatin1(row.name) + QStringLiteral(" (moved)")) +
              QStringLiteral("/song.mp3");
        ASSERT_TRUE(QFile::rename(cut.track, now));
        users = Mp3(1500);
        break;
    }
    if (!users.isEmpty() && row.after != After::EditedInsideTheWrittenPiece) {
      // As cp does it: the same file, truncated and written anew (and so at its end, as cat appends).
      QFile file(cut.track);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(users), users.size());
    }
    const QByteArray before = ReadFile(cut.link);
    switch (row.damage) {
      case Damage::None: break;
      case Damage::UndoNewByte: ChangeByte(w.undo, w.undoOld + w.redo / 2); break;
      case Damage::UndoOldByte: ChangeByte(w.undo, w.undoOld - 100); break;
      case Damage::UndoOldByteCut: ChangeByte(w.undo, into - w.prefix + 100); break;
      case Damage::UndoCut: ASSERT_TRUE(QFile::resize(w.undo, QFileInfo(w.undo).size() / 2)); break;
      case Damage::UndoGone: ASSERT_TRUE(QFile::remove(w.undo)); break;
      case Damage::NewByte: ChangeByte(w.newVersion, w.newSize - 100); break;
      case Damage::NewCut: ASSERT_TRUE(QFile::resize(w.newVersion, w.newSize / 2)); break;
      case Damage::NewGone: ASSERT_TRUE(QFile::remove(w.newVersion)); break;
      case Damage::EntryByte: ChangeByte(cut.entry, QFileInfo(cut.entry).size() / 3); break;
      case Damage::EntryGone: ASSERT_TRUE(QFile::remove(cut.entry)); break;
      case Damage::NewGoneUndoTailByte:
      case Damage::NewGoneUndoTwoBytes:
        ASSERT_TRUE(QFile::remove(w.newVersion));
        ChangeByte(w.undo, w.undoOld - 100);
        if (row.damage == Damage::NewGoneUndoTwoBytes) ChangeByte(w.undo, 100);
        break;
      case Damage::EntrySumUndoCut: {
        // A digit of the check line made another digit: a letter's case alone would read as the same sum.
        const int fd = ::open(QFile::encodeName(cut.entry).constData(), O_RDWR);
        const qint64 at = QFileInfo(cut.entry).size() - 5;
        char digit = 0;
        ASSERT_EQ(::pread(fd, &digit, 1, at), 1);
        digit = digit == '0' ? '1' : '0';
        ASSERT_EQ(::pwrite(fd, &digit, 1, at), 1);
        ::close(fd);
        ASSERT_TRUE(QFile::resize(w.undo, w.undoOld));
        break;
      }
      case Damage::EntryCutUndoOldByte:
      case Damage::BareUndoOldByte: {
        const QList<QByteArray> lines = ReadFile(cut.entry).split('\n');
        ASSERT_TRUE(lines.value(4).startsWith("layout "));
        WriteFile(QFileInfo(cut.entry).path(), QFileInfo(cut.entry).fileName(), lines.mid(0, 5).join('\n') + '\n');
        if (row.damage == Damage::BareUndoOldByte) {
          ASSERT_TRUE(QFile::resize(w.undo, w.undoOld + w.redo));
        }
        ChangeByte(w.undo, w.undoOld - 100);
        break;
      }
    }

    const trackfile::Leftovers settled = trackfile::RecoverLeftovers();
    switch (row.then) {
      case Then::Finished:
        EXPECT_EQ(settled.finished, QStringList{now});
        EXPECT_TRUE(ReadFile(now) == row.newVersion);
        break;
      case Then::Undone:
        EXPECT_EQ(settled.undone, QStringList{now});
        EXPECT_TRUE(ReadFile(now) == old);
        break;
      case Then::LeftAlone:
        EXPECT_EQ(settled.leftAlone, QStringList{now});
        EXPECT_TRUE(ReadFile(now) == users);
        break;
      case Then::Mended: {
        EXPECT_EQ(settled.finished, QStringList{now});
        const auto tagOf = [](const QByteArray& file) { return file.left(trackfile::Id3v2Splice::TagSizeAt(file)); };
        const QByteArray mended = ReadFile(now);
        EXPECT_TRUE(tagOf(mended) == tagOf(users));
        EXPECT_TRUE(mended.mid(tagOf(mended).size()) == row.newVersion.mid(tagOf(row.newVersion).size()));
        EXPECT_TRUE(JournalFiles(Journal()).isEmpty()) << JournalFiles(Journal()).join(u' ').toStdString();
        break;
      }
      case Then::Appended:
        EXPECT_EQ(settled.finished, QStringList{now});
        EXPECT_TRUE(ReadFile(now) == row.newVersion + appended);
        EXPECT_TRUE(JournalFiles(Journal()).isEmpty()) << JournalFiles(Journal()).join(u' ').toStdString();
        break;
      case Then::Kept:
      case Then::Damaged:
      case Then::Record:
      case Then::Unsure:
      case Then::Changed:
        ASSERT_EQ(settled.damaged.size(), 1);
        EXPECT_EQ(settled.damaged.at(0).track, cut.track);
        EXPECT_EQ(settled.damaged.at(0).why, row.then == Then::Kept      ? trackfile::Leftovers::Damaged::Why::Missing
                                             : row.then == Then::Damaged ? trackfile::Leftovers::Damaged::Why::Damaged
                                             : row.then == Then::Unsure  ? trackfile::Leftovers::Damaged::Why::Unsure
                                             : row.then == Then::Changed ? trackfile::Leftovers::Damaged::Why::Changed
                                                                         : trackfile::Leftovers::Damaged::Why::Record);
        if (row.then == Then::Changed) {
          EXPECT_EQ(settled.damaged.at(0).undo, w.undo);
          EXPECT_EQ(settled.damaged.at(0).newVersion, w.newVersion);
          EXPECT_TRUE(ReadFile(now) == users);
        }
        EXPECT_TRUE(row.damage == Damage::UndoGone || ReadFile(settled.damaged.at(0).undo).size() > 0);
        EXPECT_TRUE(settled.leftAlone.isEmpty() && settled.finished.isEmpty());
        EXPECT_TRUE(ReadFile(cut.link) == before);  // untouched meanwhile
        break;
    }
    if (row.then == Then::Damaged) {
      EXPECT_EQ(settled.damaged.at(0).files,
                (row.undoNamed ? QStringList{w.undo, w.newVersion} : QStringList{w.newVersion}));
    }
    if (row.then == Then::Unsure) {
      EXPECT_EQ(settled.damaged.at(0).files, (row.damage == Damage::UndoGone  ? QStringList{w.undo}
                                              : row.damage == Damage::NewGone ? QStringList{w.newVersion}
                                                                              : QStringList()));
    }
    if (row.then == Then::Record) {
      EXPECT_EQ(settled.damaged.at(0).files, QStringList{cut.entry});
    }
    if (row.after != After::RenamedToAnotherInode && row.after != After::AllToOtherInodes) {
      EXPECT_EQ(
          Stat(cut.link).st_ino,
          Stat(row.after == After::FolderGone ? cut.folder + QStringLiteral(" (unmounted)/song.mp3") : now).st_ino);
    }
    // Nothing is marked or dropped before the user has been told; then it is, once.
    if (row.then == Then::LeftAlone) {
      EXPECT_FALSE(Left(cut.folder).isEmpty());
    }
    trackfile::Told(settled);
    if (row.then == Then::Kept || row.then == Then::Damaged || row.then == Then::Record || row.then == Then::Unsure ||
        row.then == Then::Changed) {
      const trackfile::Leftovers again = trackfile::RecoverLeftovers();
      EXPECT_TRUE(again.damaged.isEmpty());
      EXPECT_EQ(again.keptForLater, 1);
      EXPECT_TRUE(ReadFile(w.undo).size() > 0 || row.damage == Damage::UndoGone);
    }
    if (row.then == Then::Changed) {
      // Once the user lets them go in its box, they go, and the track stays as the user made it.
      trackfile::LetGo(settled);
      EXPECT_TRUE(JournalFiles(Journal()).isEmpty()) << JournalFiles(Journal()).join(u' ').toStdString();
      EXPECT_TRUE(ReadFile(now) == users);
    }
    if (row.after == After::MovedBeside) {
      EXPECT_TRUE(ReadFile(cut.track) == users);
    }
    if (row.then == Then::Kept) {
      // Kept until the track is where it was, then settled.
      if (row.after == After::Moved) {
        ASSERT_TRUE(QFile::rename(now, cut.track));
      }
      if (row.after == After::FolderGone) {
        ASSERT_TRUE(QDir(cut.folder).rename(cut.folder + QStringLiteral(" (unmounted)"), cut.folder));
      }
      EXPECT_EQ(trackfile::RecoverLeftovers().finished, QStringList{cut.track});
      EXPECT_TRUE(ReadFile(cut.track) == row.newVersion);
    }
    if (row.then == Then::Damaged || row.then == Then::Record || row.then == Then::Unsure) {
      EXPECT_TRUE(ReadFile(now) == before);
      Clear(cut);
    }
    EXPECT_TRUE(Left(cut.folder).isEmpty()) << Left(cut.folder).join(u' ').toStdString();
    trackfile::InPlaceWrite::ObservePieces(nullptr);
  }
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

// What the track carries besides its bytes stays: extended attributes (a file manager's rating, tags and
// comment), the access list that lets another user read it, owner, group and mode, and its holes.
TEST_F(TrackWriteSafetyTest, TheWrittenTrackKeepsItsAttributesAccessListOwnerAndHoles) {
  const QString music = Folder(QStringLiteral("music"));
  const QString path = WriteFile(music, QStringLiteral("song.mp3"), Mp3(40));
  // 200 MB of nothing after the audio.
  const qint64 sparseSize = QFile(path).size() + (qint64(200) << 20);
  ASSERT_TRUE(QFile::resize(path, sparseSize));
  const QByteArray native = QFile::encodeName(path);
  for (const auto& [name, value] : {std::pair{"user.baloo.rating", "8"}, std::pair{"user.xdg.tags", "favourite,night"},
                                    std::pair{"user.xdg.comment", "from the old record"}})
    ASSERT_EQ(::setxattr(native.constData(), name, value, std::strlen(value), 0), 0) << name;
  // user::rw-, user:65534:r--, group::r--, mask::r--, other::---
  const unsigned char acl[] = {2, 0,    0,    0,    1,    0,    6,    0, 0xff, 0xff, 0xff, 0xff, 2,    0,    4,
                               0, 0xfe, 0xff, 0,    0,    4,    0,    4, 0,    0xff, 0xff, 0xff, 0xff, 0x10, 0,
                               4, 0,    0xff, 0xff, 0xff, 0xff, 0x20, 0, 0,    0,    0xff, 0xff, 0xff, 0xff};
  ASSERT_EQ(::setxattr(native.constData(), "system.posix_acl_access", acl, sizeof acl, 0), 0);
  const int before = ::open(native.constData(), O_RDONLY);
  trackfile::FileAttributes was;
  ASSERT_EQ(trackfile::ReadAttributes(before, &was), 0);
  ::close(before);
  ASSERT_EQ(was.extended.size(), 4);
  const blkcnt_t blocks = Stat(path).st_blocks;

  const trackfile::WriteResult result = store_.Write(UrlOf(path), kLongLyrics);
  ASSERT_TRUE(result.Written()) << result.reason.toStdString();
  const int after = ::open(native.constData(), O_RDONLY);
  trackfile::FileAttributes now;
  ASSERT_EQ(trackfile::ReadAttributes(after, &now), 0);
  ::close(after);
  EXPECT_TRUE(now == was);
  EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kLongLyrics);
  EXPECT_LT(Stat(path).st_blocks, blocks + 1024);  // the 200 MB stay a hole
  EXPECT_GT(Stat(path).st_size, sparseSize);
  if (Administrator()) {
    // The other user reads it as before, through the access list alone.
    EXPECT_EQ(InChild([&] { return ::access(native.constData(), R_OK) == 0 ? 0 : 1; }, true), 0);
  }
}

// An ordinary user's write into a shared library's track of another owner keeps the owner: the new
// version could not be given away, so it goes into the track where it is.
TEST_F(TrackWriteSafetyTest, AnotherUsersTrackInASharedFolderKeepsItsOwner) {
  if (!Administrator()) GTEST_SKIP() << "files of another user need the administrator";
  const gid_t shared = 4242;
  const QString library = Folder(QStringLiteral("library"));
  ASSERT_EQ(::chown(QFile::encodeName(library).constData(), 0, shared), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(library).constData(), 02775), 0);
  const QString path = WriteFile(library, QStringLiteral("song.mp3"), Mp3(40));
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, shared), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
  const ino_t inode = Stat(path).st_ino;
  const QString journalFolder = Folder(QStringLiteral("user-state"));
  const int code = InChild(
      [&] {
        trackfile::SetJournalFolder(journalFolder + QStringLiteral("/journal"));
        const trackfile::WriteResult result = store_.Write(UrlOf(path), kLongLyrics);
        return result.Written() ? 0 : 10 + int(result.failure);
      },
      true, RLIM_INFINITY, shared);
  EXPECT_EQ(code, 0);
  const struct stat st = Stat(path);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, shared);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kLongLyrics);
  EXPECT_TRUE(Left(library).isEmpty());
}

// The track changed, moved or replaced while its new version was being made: nothing takes its place,
// and the new version is removed wherever its folder went.
TEST_F(TrackWriteSafetyTest, ATrackChangedOrMovedDuringTheWriteIsLeftAlone) {
  const QByteArray bytes = Mp3(40);
  const struct {
    const char* name;
    std::function<void(const QString& folder, const QString& track)> meanwhile;
  } rows[] = {
      {"folder renamed",
       [](const QString& folder, const QString&) { ASSERT_TRUE(QDir().rename(folder, folder + "-moved")); }},
      {"track appended to",
       [](const QString&, const QString& track) {
         QFile f(track);
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write("more");
       }},
      {"another file in its place",
       [&](const QString& folder, const QString& track) {
         QFile::remove(track);
         WriteFile(folder, QStringLiteral("song.mp3"), bytes);
       }},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString folder = Folder(QStringLiteral("music%1").arg(++n));
    const QString track = WriteFile(folder, QStringLiteral("song.mp3"), bytes);
    trackfile::OpenTrack open;
    ASSERT_EQ(open.Open(track), 0);
    QString copyPath;
    const trackfile::WriteResult result = trackfile::ReplaceTrack(open, [&](int copy, const QString& path) {
      copyPath = path;
      EXPECT_EQ(trackfile::FileBytes::WriteAt(copy, "new", 3, 0), 0);
      row.meanwhile(folder, track);
      return trackfile::WriteResult();
    });
    EXPECT_EQ(result.failure, WriteFailure::Changed) << result.reason.toStdString();
    const QString now = QFileInfo::exists(folder) ? folder : folder + "-moved";
    EXPECT_TRUE(QDir(now).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(JournalFiles(Journal()).isEmpty());
    EXPECT_NE(ReadFile(QDir(now).filePath(QStringLiteral("song.mp3"))), QByteArray("new"));
  }
}

}  // namespace

// The file `bytes` (of the kind its name `fileName` says) with lyrics written by the tag library, which
// grow its tags past their padding.
QByteArray WithLyrics(const QByteArray& bytes, const QString& fileName) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir.path(), fileName, bytes);
  {
    // Closed before it is read: the tag library's writes are buffered until then.
    TagLib::FileRef file(QFile::encodeName(path).constData());
    if (file.isNull()) return QByteArray();
    TagLib::PropertyMap properties = file.file()->properties();
    properties.replace("LYRICS", TagLib::StringList(TagLib::String(kLongLyrics.toStdString(), TagLib::String::UTF8)));
    file.file()->setProperties(properties);
    if (!file.save()) return QByteArray();
  }
  return ReadFile(path);
}

// The audio between the tags of the file at `path`, of the kind its bytes show.
QByteArray AudioOf(const QString& path) {
  const trackfile::AudioKind kind = trackfile::ReadAudioFileStart(path, trackfile::AudioKind::None).kind;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  const std::optional<trackfile::AudioRange> range = trackfile::AudioBetweenTags(fd, kind);
  ::close(fd);
  return range ? ReadFile(path).mid(range->start, range->end - range->start) : QByteArray();
}

// A write in place into a track of each kind the program writes, killed half-way through moving its
// audio, then the user's act before the next start: its title changed by a tag editor (the tag library),
// 4 KB of zeros appended, another song copied over it, or the track moved (with its other link) into a
// folder beside its own and another song copied to its path. The settling mends the cut's audio under
// the user's tags or before what the user added, finds a moved track by its inode, and keeps what can
// mend a track whose audio is neither version's until the user lets it go.
TEST_F(CutOffWriteTest, ATrackOfEveryKindIsMendedUnderWhatTheUserDidOrKeepsWhatCanMendIt) {
  QTemporaryDir made;
  const QByteArray apeAudio = Noise(3 << 20, 7);
  const struct {
    const char* kind;
    const char* fileName;
    QByteArray old;
  } kinds[] = {
      {"MP3", "song.mp3",
       Encoded("mp3",
               {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("320k")},
               nullptr, {}, 80)},
      {"FLAC", "song.flac", Flac({{"TITLE", "Song"}}) + Noise(3 << 20, 1)},
      {"Ogg Vorbis", "song.ogg",
       Encoded("ogg",
               {QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-q:a"), QStringLiteral("10")},
               nullptr, {}, 150)},
      {"MP4", "song.m4a",
       Encoded("m4a", {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("320k")},
               nullptr, {}, 90)},
      {"ASF", "song.wma",
       Encoded("wma", {QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"), QStringLiteral("320k")},
               nullptr, {}, 90)},
      {"WAV", "song.wav", Encoded("wav", {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}, nullptr, {}, 40)},
      {"AIFF", "song.aiff", Encoded("aiff", {QStringLiteral("-c:a"), QStringLiteral("pcm_s16be")}, nullptr, {}, 40)},
      {"Monkey's Audio", "song.ape", MonkeysAudio() + apeAudio + ApeTag({{"Title", "Song"}})},
      {"WavPack", "song.wv", Encoded("wv", {QStringLiteral("-c:a"), QStringLiteral("wavpack")}, nullptr, {}, 60)},
  };
  enum class Act { TitleEdited, ZerosAppended, AnotherSongOver, MovedAnotherAtPath };
  const struct {
    const char* name;
    Act act;
  } acts[] = {
      {"its title changed", Act::TitleEdited},
      {"4 KB of zeros appended", Act::ZerosAppended},
      {"another song copied over it", Act::AnotherSongOver},
      {"moved beside, another song at its path", Act::MovedAnotherAtPath},
  };
  for (const auto& kind : kinds) {
    ASSERT_FALSE(kind.old.isEmpty()) << kind.kind;
    const QByteArray fresh = WithLyrics(kind.old, QString::fromLatin1(kind.fileName));
    ASSERT_FALSE(fresh.isEmpty()) << kind.kind;
    for (const auto& act : acts) {
      SCOPED_TRACE(testing::Message() << kind.kind << ", " << act.name);
      const QString name = QString::fromLatin1(kind.kind) + u' ' + QString::fromLatin1(act.name);
      CutWrite cut;
      ASSERT_NO_FATAL_FAILURE(
          CutOff(name, kind.old, fresh, kind.old.size() / 2, &cut, QString::fromLatin1(kind.fileName)));
      const QString other = WriteFile(made.path(), QString::fromLatin1(kind.fileName), kind.old);
      QString now = cut.track;
      switch (act.act) {
        case Act::TitleEdited: {
          TagLib::FileRef file(QFile::encodeName(cut.track).constData());
          ASSERT_FALSE(file.isNull());
          file.tag()->setTitle("Edited");
          ASSERT_TRUE(file.save());
          break;
        }
        case Act::ZerosAppended: {
          QFile file(cut.track);
          ASSERT_TRUE(file.open(QIODevice::Append));
          ASSERT_EQ(file.write(QByteArray(4096, '\0')), 4096);
          break;
        }
        case Act::AnotherSongOver:
        case Act::MovedAnotherAtPath: {
          if (act.act == Act::MovedAnotherAtPath) {
            now = Folder(QStringLiteral("music/") + name + QStringLiteral(" (moved)")) + u'/' +
                  QString::fromLatin1(kind.fileName);
            ASSERT_TRUE(QFile::rename(cut.track, now));
          }
          // Another recording: the song with other audio.
          QByteArray song = ReadFile(other);
          song.replace(song.size() / 2, 64, Noise(64, 99));
          QFile file(cut.track);
          ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
          ASSERT_EQ(file.write(song), song.size());
          break;
        }
      }
      const QByteArray users = ReadFile(cut.track);
      const trackfile::Leftovers settled = trackfile::RecoverLeftovers();
      SCOPED_TRACE(testing::Message() << "told " << settled.damaged.size() << " why "
                                      << (settled.damaged.isEmpty() ? -1 : int(settled.damaged.at(0).why)) << " left "
                                      << settled.leftAlone.size());
      switch (act.act) {
        case Act::TitleEdited: {
          // Mended where the cut had moved the audio; where it had not (tags at the end), the audio is whole
          // under the user's tags, which proves the track needs nothing more.
          EXPECT_EQ(settled.finished + settled.leftAlone, QStringList{now});
          trackfile::Told(settled);
          const QString written =
              WriteFile(made.path(), QStringLiteral("fresh-") + QString::fromLatin1(kind.fileName), fresh);
          EXPECT_TRUE(AudioOf(now) == AudioOf(written));
          TagLib::FileRef file(QFile::encodeName(now).constData());
          ASSERT_FALSE(file.isNull());
          EXPECT_EQ(file.tag()->title().to8Bit(true), "Edited");
          EXPECT_TRUE(JournalFiles(Journal()).isEmpty()) << JournalFiles(Journal()).join(u' ').toStdString();
          break;
        }
        case Act::ZerosAppended:
          EXPECT_EQ(settled.finished, QStringList{now});
          EXPECT_TRUE(ReadFile(now) == fresh + QByteArray(4096, '\0'));
          EXPECT_TRUE(JournalFiles(Journal()).isEmpty()) << JournalFiles(Journal()).join(u' ').toStdString();
          break;
        case Act::AnotherSongOver:
          ASSERT_EQ(settled.damaged.size(), 1);
          EXPECT_EQ(settled.damaged.at(0).why, trackfile::Leftovers::Damaged::Why::Changed);
          EXPECT_TRUE(ReadFile(now) == users);
          EXPECT_TRUE(ReadFile(cut.write.undo).size() > 0 && ReadFile(cut.write.newVersion) == fresh);
          trackfile::LetGo(settled);
          EXPECT_TRUE(JournalFiles(Journal()).isEmpty()) << JournalFiles(Journal()).join(u' ').toStdString();
          EXPECT_TRUE(ReadFile(now) == users);
          break;
        case Act::MovedAnotherAtPath:
          EXPECT_EQ(settled.finished, QStringList{now});
          EXPECT_TRUE(ReadFile(now) == fresh);
          EXPECT_TRUE(ReadFile(cut.track) == users);
          EXPECT_EQ(Stat(cut.link).st_ino, Stat(now).st_ino);
          EXPECT_TRUE(JournalFiles(Journal()).isEmpty()) << JournalFiles(Journal()).join(u' ').toStdString();
          break;
      }
      Clear(cut);
      trackfile::InPlaceWrite::ObservePieces(nullptr);
    }
  }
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
  ASSERT_EQ(journal::Rewrite(cut.entry, marked), 0);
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
