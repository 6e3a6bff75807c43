#include "trackfile/journal/InPlaceWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/JournalText.h"
#include "trackfile/journal/PieceSums.h"

namespace trackfile::InPlaceWrite {

namespace {

// Room left on the disk beyond what a growing track takes, for the file system's own blocks.
constexpr qint64 kSpareSpace = 1 << 20;

// A write that changes a track now, and a quit that asks it to stop.
std::mutex gMutex;
bool gChanging = false;
std::atomic<bool> gStop{false};
std::function<void(qint64)> gObserver;

struct Plan {
  qint64 oldSize = 0;
  qint64 newSize = 0;
  qint64 prefix = 0;
  qint64 suffix = 0;
  // Where the write ends in the track: the shared end stays where it is while the size stays; else
  // the whole tail moves.
  qint64 End() const { return oldSize == newSize ? newSize - suffix : newSize; }
  // How many old bytes from `prefix` on the write changes, and so the undo file keeps.
  qint64 UndoOld() const { return oldSize == newSize ? oldSize - suffix - prefix : oldSize - prefix; }
  qint64 Redo() const { return newSize - suffix - prefix; }
};

// The track does not hold what was just written into it: another program wrote into it meanwhile.
constexpr int kNotAsWritten = -1;

int Truncate(int fd, qint64 size) {
  return ::ftruncate(fd, size) == 0 ? 0 : errno;
}

// The new version over the track, from where the two first differ to where the write ends.
int Forward(int track, int newVersion, const Plan& plan, FileBytes::Progress* progress) {
  if (const int error =
          FileBytes::CopyRange(newVersion, plan.prefix, plan.End() - plan.prefix, track, plan.prefix, true, progress))
    return error;
  if (plan.newSize < plan.oldSize)
    if (const int error = Truncate(track, plan.newSize)) return error;
  return FileBytes::Sync(track);
}

// The sum of all a stream of one piece took.
quint64 WholeSum(PieceSums::Stream& stream) {
  const QList<quint64> sums = stream.Finish();
  return sums.isEmpty() ? PieceSums::Of(nullptr, 0) : sums.first();
}

// Whether the track, read back once it is synced, is the new version: every byte of it, each piece by the
// sum the record holds for it (the shared start, the pieces the write wrote, the shared end). The sums were
// taken of the very bytes the new version was found to hold, so the new version is not read again.
int TrackHoldsNewVersion(int track, const Plan& plan, const PieceSums::Sums& sums) {
  if (FileBytes::SizeOf(track) != plan.newSize) return kNotAsWritten;
  PieceSums::Stream head(std::numeric_limits<qint64>::max());
  PieceSums::Stream fresh(sums.piece);
  PieceSums::Stream tail(std::numeric_limits<qint64>::max());
  QByteArray buffer(FileBytes::kChunk, Qt::Uninitialized);
  for (qint64 pos = 0; pos < plan.newSize;) {
    qint64 got = 0;
    if (const int error =
            FileBytes::ReadPiece(track, buffer.data(), std::min(plan.newSize - pos, FileBytes::kChunk), pos, &got))
      return error;
    if (got == 0) return kNotAsWritten;
    // The chunk's share of each part: [0, prefix), [prefix, End), [End, newSize).
    const char* data = buffer.constData();
    const qint64 toHead = std::clamp(plan.prefix - pos, qint64(0), got);
    const qint64 toFresh = std::clamp(plan.End() - pos, qint64(0), got) - toHead;
    head.Add(data, toHead);
    fresh.Add(data + toHead, toFresh);
    tail.Add(data + toHead + toFresh, got - toHead - toFresh);
    pos += got;
  }
  const bool same = WholeSum(head) == sums.head && fresh.Finish() == sums.fresh &&
                    (plan.oldSize != plan.newSize || WholeSum(tail) == sums.tail);
  return same ? 0 : kNotAsWritten;
}

// The old bytes back over the first `length` bytes the write changed, and the old size.
int Back(int track, int undo, const Plan& plan, qint64 length) {
  if (const int error = FileBytes::CopyRange(undo, 0, length, track, plan.prefix, true)) return error;
  if (const int error = Truncate(track, plan.oldSize)) return error;
  if (const int error = FileBytes::Sync(track)) return error;
  bool same = false;
  if (const int error = FileBytes::SameBytes(track, plan.prefix, undo, 0, length, &same)) return error;
  return same ? 0 : kNotAsWritten;
}

// The bytes the change replaces and the ones it writes, into the undo file, with the sums of both
// versions' pieces taken as they pass; then the sum of the shared end, which the write never touches,
// unless the check of the new version took it (`tailSum`; the shared start's was taken as the two were
// compared).
int KeepBytes(int track, int newVersion, int undo, const Plan& plan, const std::optional<quint64>& tailSum,
              PieceSums::Sums* sums) {
  sums->piece = PieceSums::PieceSize(std::max(plan.UndoOld(), plan.End() - plan.prefix));
  PieceSums::Stream old(sums->piece);
  PieceSums::Stream fresh(sums->piece);
  FileBytes::Progress redo;
  redo.seen = [&](const char* data, qint64 size) { fresh.Add(data, size); };
  // The new bytes first: where the size changes, the new version ends with the old one's tail, which the
  // old bytes bring last.
  if (const int error = FileBytes::CopyRange(newVersion, plan.prefix, plan.Redo(), undo, plan.UndoOld(), false, &redo))
    return error;
  const qint64 tail = plan.oldSize == plan.newSize ? plan.oldSize : plan.oldSize - plan.suffix;
  qint64 at = plan.prefix;
  FileBytes::Progress kept;
  kept.seen = [&](const char* data, qint64 size) {
    old.Add(data, size);
    const qint64 skip = std::clamp(tail - at, qint64(0), size);
    if (skip < size) fresh.Add(data ? data + skip : nullptr, size - skip);
    at += size;
  };
  if (const int error = FileBytes::CopyRange(track, plan.prefix, plan.UndoOld(), undo, 0, false, &kept)) return error;
  sums->old = old.Finish();
  sums->fresh = fresh.Finish();
  if (plan.oldSize != plan.newSize) return 0;
  if (tailSum) {
    sums->tail = *tailSum;
    return 0;
  }
  return PieceSums::OfRange(track, plan.End(), plan.suffix, &sums->tail);
}

// Whether the file system writes every rewritten byte to new blocks, the old ones freed only as the write
// goes on or once it ends: btrfs, ZFS, bcachefs.
bool CopiesOnWrite(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (quint64(fs.f_type)) {
    case 0x9123683E:  // btrfs
    case 0x2FC12FC1:  // ZFS
    case 0xCA451A4E:  // bcachefs
      return true;
    default: return false;
  }
}

// The room the write takes on the track's disk once the undo file is on it: what the track grows by; on a
// disk that copies on write, every byte the write rewrites, twice: the write itself, and a second pass
// over them, which puts them back after a failure, or finishes them at the next start after a cut.
qint64 RoomToChange(const Plan& plan, bool copiesOnWrite) {
  if (copiesOnWrite) return 2 * (plan.End() - plan.prefix);
  return std::max<qint64>(0, plan.newSize - plan.oldSize);
}

qint64 FreeOn(int fd) {
  struct statvfs vfs {};
  if (::fstatvfs(fd, &vfs) != 0) return std::numeric_limits<qint64>::max();
  return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

// Room enough, with some to spare for the file system's own blocks.
bool Holds(qint64 free, qint64 needed) {
  return needed <= 0 || free >= needed + kSpareSpace + needed / 64;
}

// Before the undo file is made: the room for it (its old and new bytes, beside its record) and for the
// change, on each disk it goes to. A step the disk cannot hold is not begun. 0, or ENOSPC with `undoDisk`
// telling which disk lacks the room.
int RoomFor(int track, int undoFolder, const Plan& plan, bool* undoDisk) {
  const qint64 undo = plan.UndoOld() + plan.Redo() + 4096;
  const qint64 change = RoomToChange(plan, CopiesOnWrite(track));
  struct stat trackSt {};
  struct stat undoSt {};
  const bool sameDisk =
      ::fstat(track, &trackSt) == 0 && ::fstat(undoFolder, &undoSt) == 0 && trackSt.st_dev == undoSt.st_dev;
  *undoDisk = !sameDisk;
  if (sameDisk) return Holds(FreeOn(track), undo + change) ? 0 : ENOSPC;
  if (!Holds(FreeOn(undoFolder), undo)) return ENOSPC;
  *undoDisk = false;
  return Holds(FreeOn(track), change) ? 0 : ENOSPC;
}

// The disk holds what the change takes, and keeps what the track grows by for the write where the file
// system can.
int Reserve(int track, const Plan& plan) {
  if (!Holds(FreeOn(track), RoomToChange(plan, CopiesOnWrite(track)))) return ENOSPC;
  const qint64 growth = plan.newSize - plan.oldSize;
  if (growth <= 0) return 0;
  if (::fallocate(track, FALLOC_FL_KEEP_SIZE, plan.oldSize, growth) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
    return errno;
  return 0;
}

struct Identity {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
};

bool IdentityOf(int fd, Identity* out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *out = {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size)};
  return true;
}

// The track is about to be changed; false when a quit asked first.
bool BeginChanging() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gStop) return false;
  gChanging = true;
  return true;
}

void EndChanging() {
  std::lock_guard<std::mutex> lock(gMutex);
  gChanging = false;
}

// Changes the track once everything to undo it is recorded. A quit meanwhile has the track finished or
// put back, whichever is shorter; a failure puts it back. The caller ends the change once the record is
// settled.
Outcome Change(int track, int newVersion, int undo, const Plan& plan, const PieceSums::Sums& sums,
               const struct stat& before) {
  Outcome outcome;
  FileBytes::Progress progress;
  progress.stop = &gStop;
  if (gObserver) progress.piece = [&plan](qint64 done) { gObserver(plan.prefix + done); };
  outcome.error = Forward(track, newVersion, plan, &progress);
  if (outcome.error == ECANCELED) {
    const qint64 left = plan.End() - plan.prefix - progress.done;
    if (left <= progress.done) {
      FileBytes::Progress rest;
      outcome.error =
          Forward(track, newVersion, {plan.oldSize, plan.newSize, plan.prefix + progress.done, plan.suffix}, &rest);
    }
  }
  if (!outcome.error) outcome.error = TrackHoldsNewVersion(track, plan, sums);
  outcome.changed = outcome.error == kNotAsWritten;
  if (outcome.error) {
    // Only what was copied needs putting back when the copy was stopped between its pieces; after any
    // other error the whole range is, since a piece may have been written in part.
    const qint64 length = outcome.error == ECANCELED ? std::min(progress.done, plan.UndoOld()) : plan.UndoOld();
    const int back = Back(track, undo, plan, length);
    if (back == 0) {
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ::futimens(track, times);
    } else {
      outcome.touched = true;
      outcome.changed = outcome.changed || back == kNotAsWritten;
    }
  }
  if (outcome.error == kNotAsWritten) outcome.error = EIO;
  return outcome;
}

}  // namespace

// Steps 4b and 5 of a write (ReplaceTrack.h): FileBytes::CommonEnds (the shared start's sum taken as it is
// compared; the shared end the audio's comparison found the same not compared again), KeepBytes (the undo
// file, PieceSums::Stream), JournalText::UndoTrailer, FileBytes::Sync, Reserve,
// CopyJournal::RecordInPlace; then Change: Forward (FileBytes::CopyRange into the track), or Back from
// the undo file on a failure; then TrackHoldsNewVersion.
Outcome Write(int track, const QString& trackPath, int newVersion, const QString& newPath, const QString& undoFolder,
              const SameEnd& sameEnd) {
  struct stat before {};
  Identity fresh;
  if (::fstat(track, &before) != 0 || !IdentityOf(newVersion, &fresh)) return {errno, false};
  Plan plan{qint64(before.st_size), fresh.size, 0, 0};
  JournalRecord::InPlace record;
  // The shared start's sum is taken as it is compared.
  PieceSums::Stream head(std::numeric_limits<qint64>::max());
  if (const int error =
          FileBytes::CommonEnds(track, plan.oldSize, newVersion, plan.newSize, &plan.prefix, &plan.suffix,
                                sameEnd.length, [&head](const char* data, qint64 size) { head.Add(data, size); }))
    return {error, false};
  record.sums.head = WholeSum(head);
  // Where the check summed the shared end, the part of it the write leaves alone is just that.
  std::optional<quint64> tail;
  if (sameEnd.sum && plan.oldSize == plan.newSize && plan.suffix >= sameEnd.length) {
    plan.suffix = sameEnd.length;
    tail = sameEnd.sum;
  }

  // The bytes the change replaces and the ones it writes, kept where the journal can find them, with the
  // sums of both versions and the record itself: with them alone the next start can finish or undo the
  // write, whatever becomes of the new version or of the entry.
  const int folder = ::open(QFile::encodeName(undoFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {errno, false, false, false, true};
  bool undoDisk = false;
  if (const int error = RoomFor(track, folder, plan, &undoDisk)) {
    ::close(folder);
    return {error, false, false, false, undoDisk};
  }
  int error = 0;
  bool unrecorded = false;
  CopyJournal::Copy undo = CopyJournal::MakeCopy(folder, QStringLiteral(".undo"), &error, &unrecorded);
  if (!error) error = KeepBytes(track, newVersion, undo.fd, plan, tail, &record.sums);
  Identity undoId;
  if (!error && !IdentityOf(undo.fd, &undoId)) error = errno;
  if (!error) {
    record.track = trackPath;
    record.trackDevice = quint64(before.st_dev);
    record.trackInode = quint64(before.st_ino);
    record.oldSize = plan.oldSize;
    record.newSize = plan.newSize;
    record.prefix = plan.prefix;
    record.suffix = plan.suffix;
    record.newVersion = newPath;
    record.newDevice = fresh.device;
    record.newInode = fresh.inode;
    record.undo = undo.path;
    record.undoDevice = undoId.device;
    record.undoInode = undoId.inode;
    record.undoOld = plan.UndoOld();
    record.redo = plan.Redo();
    const QByteArray trailer = JournalText::UndoTrailer(record);
    error = FileBytes::WriteAt(undo.fd, trailer.constData(), trailer.size(), plan.UndoOld() + plan.Redo());
  }
  if (!error) error = FileBytes::Sync(undo.fd);
  // Up to here every failure is the undo file's, in the undo folder.
  const bool inUndoFolder = error != 0 && !unrecorded;
  if (!error) error = Reserve(track, plan);
  QString entry;
  if (!error) {
    error = CopyJournal::RecordInPlace(record, &entry);
    unrecorded = error != 0;
  }
  Outcome outcome;
  bool changing = false;
  if (!error && !(changing = BeginChanging())) error = ECANCELED;
  if (!error) {
    // Once the track changes, a quit has it finished or undone, never left part-way: nothing else stops it.
    const std::atomic<bool>* stop = FileBytes::StopCopiesWhen(nullptr);
    outcome = Change(track, newVersion, undo.fd, plan, record.sums, before);
    FileBytes::StopCopiesWhen(stop);
  } else {
    outcome.error = error;
    outcome.unrecorded = unrecorded;
    outcome.inUndoFolder = inUndoFolder;
  }
  // The record goes once the track is whole, the new version or the old; else the next start settles it.
  if (!outcome.touched) {
    CopyJournal::Forget(entry);
    CopyJournal::RemoveCopy(folder, &undo);
  } else if (undo.fd >= 0) {
    ::close(undo.fd);
  }
  if (changing) EndChanging();
  ::close(folder);
  return outcome;
}

void ObservePieces(std::function<void(qint64)> observer) {
  gObserver = std::move(observer);
}

void RequestStop() {
  std::lock_guard<std::mutex> lock(gMutex);
  gStop = true;
}

const std::atomic<bool>& Stopping() {
  return gStop;
}

bool Changing() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gChanging;
}

}  // namespace trackfile::InPlaceWrite
