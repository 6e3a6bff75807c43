#include "trackfile/InPlaceWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "trackfile/FileBytes.h"
#include "trackfile/JournalText.h"
#include "trackfile/PieceSums.h"

namespace trackfile::InPlaceWrite {

namespace {

namespace bytes = FileBytes;

// A write that changes a track now, and a quit that asks it to stop.
std::mutex gMutex;
std::condition_variable gChanged;
bool gChanging = false;
std::atomic<bool> gStop{false};
std::function<void(qint64, qint64)> gObserver;

struct Plan {
  qint64 oldSize = 0;
  qint64 newSize = 0;
  qint64 prefix = 0;
  qint64 suffix = 0;
  // Where the write ends in the track: the shared end stays where it is while the size stays; else
  // the whole tail moves.
  qint64 End() const { return oldSize == newSize ? newSize - suffix : newSize; }
  // How many old bytes from `prefix` on the write changes.
  qint64 UndoOld() const { return oldSize == newSize ? oldSize - suffix - prefix : oldSize - prefix; }
  // How many of them the undo file keeps: those between the shared ends. The rest, where the size changes,
  // is the shared end, which the new version holds at its own place.
  qint64 Kept() const { return oldSize - suffix - prefix; }
  qint64 Redo() const { return newSize - suffix - prefix; }
  qint64 Shift() const { return newSize - oldSize; }
  // A growing track is written from its end, as memmove does: whenever the write stops between two
  // chunks, each old byte it moves is still at its old place or already at its new one, so that the track
  // itself is a witness of both versions beside the new version.
  bool FromTheEnd() const { return newSize > oldSize; }
};

// The track does not hold what was just written into it: another program wrote into it meanwhile.
constexpr int kNotAsWritten = -1;

// A large write is flushed as it goes, so that no single sync has much to do (see FileBytes::CopyRange).
constexpr qint64 kFlushWindow = 16 << 20;

int Truncate(int fd, qint64 size) {
  return ::ftruncate(fd, size) == 0 ? 0 : errno;
}

// The new version's bytes over [from, to) of the track, a chunk at a time on a grid from the shared
// start, in the plan's order; `progress->done` counts the bytes written, and a stop ends it between two
// chunks with ECANCELED.
int CopyInOrder(int track, int newVersion, const Plan& plan, qint64 from, qint64 to, bytes::Progress* progress) {
  progress->done = 0;
  if (to <= from) return 0;
  const qint64 first = (from - plan.prefix) / bytes::kChunk;
  const qint64 last = (to - 1 - plan.prefix) / bytes::kChunk;
  qint64 unflushed = 0;
  for (qint64 i = 0; i <= last - first; ++i) {
    if (progress->stop && progress->stop->load()) return ECANCELED;
    const qint64 j = plan.FromTheEnd() ? last - i : first + i;
    const qint64 at = std::max(from, plan.prefix + j * bytes::kChunk);
    const qint64 end = std::min(to, plan.prefix + (j + 1) * bytes::kChunk);
    if (const int error = bytes::CopyRange(newVersion, at, end - at, track, at, true)) return error;
    progress->done += end - at;
    if (progress->piece) progress->piece(progress->done);
    if (gObserver) gObserver(at, end);
    if ((unflushed += end - at) >= kFlushWindow) {
      unflushed = 0;
      if (::fdatasync(track) != 0 && errno != EINVAL) return errno;
    }
  }
  return 0;
}

// What is left to write of [prefix, End) once `done` bytes of it are written, and what is written.
std::pair<qint64, qint64> Left(const Plan& plan, qint64 done) {
  return plan.FromTheEnd() ? std::pair{plan.prefix, plan.End() - done} : std::pair{plan.prefix + done, plan.End()};
}
std::pair<qint64, qint64> Written(const Plan& plan, qint64 done) {
  return plan.FromTheEnd() ? std::pair{plan.End() - done, plan.End()} : std::pair{plan.prefix, plan.prefix + done};
}

// The new version over the track in [from, to), then its size, checked whole.
int Forward(int track, int newVersion, const Plan& plan, qint64 from, qint64 to, bytes::Progress* progress) {
  if (const int error = CopyInOrder(track, newVersion, plan, from, to, progress)) return error;
  if (plan.newSize < plan.oldSize)
    if (const int error = Truncate(track, plan.newSize)) return error;
  if (const int error = bytes::Sync(track)) return error;
  bool same = false;
  if (const int error = bytes::SameBytes(track, 0, newVersion, 0, plan.newSize, &same)) return error;
  return same && bytes::SizeOf(track) == plan.newSize ? 0 : kNotAsWritten;
}

// Where the old bytes of [from, to) are: those between the shared ends in the undo file, the shared end
// in the new version at its place there.
struct OldRuns {
  qint64 keptFrom, keptTo, sharedFrom, sharedTo;
};
OldRuns OldIn(const Plan& plan, qint64 from, qint64 to) {
  const qint64 end = std::max(from, std::min(to, plan.prefix + plan.UndoOld()));
  const qint64 keptEnd = std::clamp(plan.prefix + plan.Kept(), from, end);
  return {from, keptEnd, keptEnd, end};
}

// The old bytes back over [from, to) of what the write changed, and the old size.
int Back(int track, int undo, int newVersion, const Plan& plan, qint64 from, qint64 to) {
  const OldRuns r = OldIn(plan, from, to);
  if (const int error =
          bytes::CopyRange(undo, r.keptFrom - plan.prefix, r.keptTo - r.keptFrom, track, r.keptFrom, true))
    return error;
  if (const int error = bytes::CopyRange(newVersion, r.sharedFrom + plan.Shift(), r.sharedTo - r.sharedFrom, track,
                                         r.sharedFrom, true))
    return error;
  if (const int error = Truncate(track, plan.oldSize)) return error;
  if (const int error = bytes::Sync(track)) return error;
  bool same = false;
  if (const int error =
          bytes::SameBytes(track, r.keptFrom, undo, r.keptFrom - plan.prefix, r.keptTo - r.keptFrom, &same))
    return error;
  if (!same) return kNotAsWritten;
  if (const int error = bytes::SameBytes(track, r.sharedFrom, newVersion, r.sharedFrom + plan.Shift(),
                                         r.sharedTo - r.sharedFrom, &same))
    return error;
  return same ? 0 : kNotAsWritten;
}

// The old bytes between the shared ends and the new ones the change writes, into the undo file, with the
// sums of both versions' pieces over all that the write changes; then the sums of what it never touches.
int KeepBytes(int track, int newVersion, int undo, const Plan& plan, PieceSums::Sums* sums) {
  sums->piece = PieceSums::PieceSize(std::max(plan.UndoOld(), plan.End() - plan.prefix));
  PieceSums::Stream old(sums->piece);
  PieceSums::Stream fresh(sums->piece);
  bytes::Progress redo;
  redo.seen = [&](const char* data, qint64 size) { fresh.Add(data, size); };
  if (const int error = bytes::CopyRange(newVersion, plan.prefix, plan.Redo(), undo, plan.Kept(), false, &redo))
    return error;
  if (const int error =
          bytes::Scan(newVersion, plan.prefix + plan.Redo(), plan.End() - plan.prefix - plan.Redo(), redo.seen))
    return error;
  bytes::Progress kept;
  kept.seen = [&](const char* data, qint64 size) { old.Add(data, size); };
  if (const int error = bytes::CopyRange(track, plan.prefix, plan.Kept(), undo, 0, false, &kept)) return error;
  if (const int error = bytes::Scan(track, plan.prefix + plan.Kept(), plan.UndoOld() - plan.Kept(), kept.seen))
    return error;
  sums->old = old.Finish();
  sums->fresh = fresh.Finish();
  if (const int error = PieceSums::OfRange(track, 0, plan.prefix, &sums->head)) return error;
  if (plan.oldSize == plan.newSize) return PieceSums::OfRange(track, plan.End(), plan.suffix, &sums->tail);
  return 0;
}

// The disk holds what the track grows by, and keeps it for the write where the file system can.
int Reserve(int track, const Plan& plan) {
  return bytes::Reserve(track, plan.oldSize, plan.newSize - plan.oldSize);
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
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gChanging = false;
  }
  gChanged.notify_all();
}

// Changes the track once everything to undo it is recorded. A quit meanwhile has the track finished or
// put back, whichever is shorter; a failure puts it back. The caller ends the change once the record is
// settled.
Outcome Change(int track, int newVersion, int undo, const Plan& plan, const struct stat& before) {
  Outcome outcome;
  bytes::Progress progress;
  progress.stop = &gStop;
  outcome.error = Forward(track, newVersion, plan, plan.prefix, plan.End(), &progress);
  outcome.changed = outcome.error == kNotAsWritten;
  const qint64 done = progress.done;
  if (outcome.error == ECANCELED && plan.End() - plan.prefix - done <= done) {
    bytes::Progress rest;
    const auto [from, to] = Left(plan, done);
    outcome.error = Forward(track, newVersion, plan, from, to, &rest);
    if (!outcome.error) return outcome;
  }
  if (outcome.error) {
    // Only what was copied needs putting back when the copy was stopped between its chunks; after any
    // other error the whole range is, since a chunk may have been written in part.
    const auto [from, to] =
        outcome.error == ECANCELED ? Written(plan, done) : std::pair{plan.prefix, plan.prefix + plan.UndoOld()};
    const int back = Back(track, undo, newVersion, plan, from, to);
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

Outcome Write(int track, const QString& trackPath, int newVersion, const QString& newPath, const QString& undoFolder) {
  struct stat before {};
  Identity fresh;
  if (::fstat(track, &before) != 0 || !IdentityOf(newVersion, &fresh)) return {errno, false};
  Plan plan{qint64(before.st_size), fresh.size, 0, 0};
  if (const int error = bytes::CommonEnds(track, plan.oldSize, newVersion, plan.newSize, &plan.prefix, &plan.suffix))
    return {error, false};

  // The old bytes between the shared ends and the new ones the change writes, kept where the journal can
  // find them, with the sums of both versions and the record itself. With the new version (which holds
  // the shared end) or with the track's own intact pieces, the next start can finish or undo the write,
  // whatever becomes of the entry.
  const int folder = ::open(QFile::encodeName(undoFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {errno, false, false, false, true};
  int error = 0;
  bool unrecorded = false;
  CopyJournal::Copy undo = CopyJournal::MakeCopy(folder, QStringLiteral(".undo"), &error, &unrecorded);
  CopyJournal::InPlace record;
  if (!error) error = KeepBytes(track, newVersion, undo.fd, plan, &record.sums);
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
    record.undoKept = plan.Kept();
    record.redo = plan.Redo();
    const QByteArray trailer = JournalText::UndoTrailer(record);
    error = bytes::WriteAt(undo.fd, trailer.constData(), trailer.size(), plan.Kept() + plan.Redo());
  }
  if (!error) error = bytes::Sync(undo.fd);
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
    outcome = Change(track, newVersion, undo.fd, plan, before);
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

void ObservePieces(std::function<void(qint64, qint64)> observer) {
  gObserver = std::move(observer);
}

bool RequestStop() {
  std::lock_guard<std::mutex> lock(gMutex);
  gStop = true;
  return gChanging;
}

bool WaitUntilNoneChanging(int stallMs) {
  std::unique_lock<std::mutex> lock(gMutex);
  for (quint64 beat = bytes::Heartbeat();;) {
    if (gChanged.wait_for(lock, std::chrono::milliseconds(stallMs), [] { return !gChanging; })) return true;
    const quint64 now = bytes::Heartbeat();
    if (now == beat) return false;
    beat = now;
  }
}

}  // namespace trackfile::InPlaceWrite
