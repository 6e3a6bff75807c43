// A write in place cut off by a kill, then the track left as it was, changed by the user or a program, or
// the files that can mend it damaged: the settling finishes or undoes the write from what is intact, only
// onto the bytes it left, under what the user did, or keeps what can mend the track.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "CutOffWriteFixture.h"
#include "support/AudioFixtures.h"
#include "support/QtGTest.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/InPlaceWrite.h"
#include "trackfile/tags/AudioPayload.h"
#include "trackfile/tags/Id3v2Splice.h"

namespace settletest {
namespace {

using namespace testsupport::audio;
using namespace testsupport::trackwrite;
using trackfile::WriteFailure;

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

}  // namespace
}  // namespace settletest
