#include "trackfile/InPlaceWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

namespace trackfile::InPlaceWrite {

namespace {

namespace bytes = FileBytes;

// Room left on the disk beyond what a growing track takes, for the file system's own blocks.
constexpr qint64 kSpareSpace = 1 << 20;

// A write that changes a track now, and a quit that asks it to stop.
std::mutex gMutex;
std::condition_variable gChanged;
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

int Truncate(int fd, qint64 size) {
  return ::ftruncate(fd, size) == 0 ? 0 : errno;
}

// The new version over the track, from where the two first differ to where the write ends.
int Forward(int track, int newVersion, const Plan& plan, bytes::Progress* progress) {
  if (const int error =
          bytes::CopyRange(newVersion, plan.prefix, plan.End() - plan.prefix, track, plan.prefix, true, progress))
    return error;
  if (plan.newSize < plan.oldSize)
    if (const int error = Truncate(track, plan.newSize)) return error;
  if (const int error = bytes::Sync(track)) return error;
  bool same = false;
  if (const int error = bytes::SameBytes(track, 0, newVersion, 0, plan.newSize, &same)) return error;
  return same && bytes::SizeOf(track) == plan.newSize ? 0 : EIO;
}

// The old bytes back over the first `length` bytes the write changed, and the old size.
int Back(int track, int undo, const Plan& plan, qint64 length) {
  if (const int error = bytes::CopyRange(undo, 0, length, track, plan.prefix, true)) return error;
  if (const int error = Truncate(track, plan.oldSize)) return error;
  if (const int error = bytes::Sync(track)) return error;
  bool same = false;
  if (const int error = bytes::SameBytes(track, plan.prefix, undo, 0, length, &same)) return error;
  return same ? 0 : EIO;
}

// The disk holds what the track grows by, and keeps it for the write where the file system can.
int Reserve(int track, const Plan& plan) {
  const qint64 growth = plan.newSize - plan.oldSize;
  if (growth <= 0) return 0;
  struct statvfs vfs {};
  if (::fstatvfs(track, &vfs) == 0 && qint64(vfs.f_bavail) * qint64(vfs.f_frsize) < growth + kSpareSpace) return ENOSPC;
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
  if (gObserver) progress.piece = [&plan](qint64 done) { gObserver(plan.prefix + done); };
  outcome.error = Forward(track, newVersion, plan, &progress);
  if (outcome.error == ECANCELED) {
    const qint64 left = plan.End() - plan.prefix - progress.done;
    if (left <= progress.done) {
      bytes::Progress rest;
      outcome.error =
          Forward(track, newVersion, {plan.oldSize, plan.newSize, plan.prefix + progress.done, plan.suffix}, &rest);
      if (!outcome.error) return outcome;
    }
  }
  if (outcome.error) {
    // Only what was copied needs putting back when the copy was stopped between its pieces; after any
    // other error the whole range is, since a piece may have been written in part.
    const qint64 length = outcome.error == ECANCELED ? std::min(progress.done, plan.UndoOld()) : plan.UndoOld();
    if (Back(track, undo, plan, length) == 0) {
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ::futimens(track, times);
    } else {
      outcome.touched = true;
    }
  }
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

  // The bytes the change replaces and the ones it writes, kept where the journal can find them: with
  // them alone the next start can finish or undo the write, whatever becomes of the new version.
  const int folder = ::open(QFile::encodeName(undoFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {errno, false};
  int error = 0;
  bool unrecorded = false;
  CopyJournal::Copy undo = CopyJournal::MakeCopy(folder, QStringLiteral(".undo"), &error, &unrecorded);
  Identity undoId;
  if (!error) error = bytes::CopyRange(track, plan.prefix, plan.UndoOld(), undo.fd, 0, false);
  if (!error) error = bytes::CopyRange(newVersion, plan.prefix, plan.Redo(), undo.fd, plan.UndoOld(), false);
  if (!error) error = bytes::Sync(undo.fd);
  if (!error && !IdentityOf(undo.fd, &undoId)) error = errno;
  if (!error) error = Reserve(track, plan);
  QString entry;
  if (!error) {
    CopyJournal::InPlace record;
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

// --- settling ---

namespace {

enum class From { Unchanged, Undo, Fresh, Missing, Beyond };
struct Piece {
  From from = From::Beyond;
  qint64 at = 0;  // where the byte is in its file
};

// Where the old version's byte at `p` is to be read.
Piece OldAt(const Recorded& r, qint64 p) {
  const CopyJournal::InPlace& w = r.write;
  if (p >= w.oldSize) return {};
  if (p < w.prefix) return r.fresh >= 0 ? Piece{From::Fresh, p} : Piece{From::Unchanged};
  if (p < w.prefix + w.undoOld) return r.undo >= 0 ? Piece{From::Undo, p - w.prefix} : Piece{From::Missing};
  // The shared end, which the undo file holds only when the size changes.
  if (r.fresh >= 0) return {From::Fresh, p - w.oldSize + w.newSize};
  return {w.oldSize == w.newSize ? From::Unchanged : From::Missing};
}

Piece NewAt(const Recorded& r, qint64 p) {
  const CopyJournal::InPlace& w = r.write;
  if (p >= w.newSize) return {};
  if (p < w.prefix) return r.fresh >= 0 ? Piece{From::Fresh, p} : Piece{From::Unchanged};
  const qint64 tail = w.newSize - w.suffix;
  if (p < tail) {
    if (w.redo >= 0 && r.undo >= 0) return {From::Undo, w.undoOld + p - w.prefix};
    return r.fresh >= 0 ? Piece{From::Fresh, p} : Piece{From::Missing};
  }
  if (w.oldSize == w.newSize) return r.fresh >= 0 ? Piece{From::Fresh, p} : Piece{From::Unchanged};
  if (w.undoOld == w.oldSize - w.prefix && r.undo >= 0)
    return {From::Undo, w.oldSize - w.suffix - w.prefix + (p - tail)};
  return r.fresh >= 0 ? Piece{From::Fresh, p} : Piece{From::Missing};
}

// The next place after `p` where either version's source changes.
qint64 NextBoundary(const CopyJournal::InPlace& w, qint64 p) {
  qint64 next = std::max(w.oldSize, w.newSize);
  for (const qint64 b :
       {w.prefix, w.prefix + w.undoOld, w.oldSize - w.suffix, w.newSize - w.suffix, w.oldSize, w.newSize})
    if (b > p) next = std::min(next, b);
  return next;
}

int ReadPiece(const Recorded& r, const Piece& piece, char* out, qint64 n) {
  const int fd = piece.from == From::Undo ? r.undo : r.fresh;
  qint64 got = 0;
  if (const int error = bytes::ReadAt(fd, out, n, piece.at, &got)) return error;
  return got == n ? 0 : ENODATA;
}

// Writes one version's bytes over [from, to) of the track; ENOENT where they are gone.
int WriteVersion(int track, const Recorded& r, bool fresh, qint64 from, qint64 to) {
  QByteArray buffer(bytes::kChunk, Qt::Uninitialized);
  for (qint64 p = from; p < to;) {
    const qint64 n = std::min({to - p, bytes::kChunk, NextBoundary(r.write, p) - p});
    const Piece piece = fresh ? NewAt(r, p) : OldAt(r, p);
    if (piece.from == From::Missing || piece.from == From::Beyond) return ENOENT;
    if (piece.from != From::Unchanged) {
      if (const int error = ReadPiece(r, piece, buffer.data(), n)) return error;
      if (const int error = bytes::WriteAt(track, buffer.constData(), n, p)) return error;
    }
    p += n;
  }
  return 0;
}

}  // namespace

int Examine(int track, const Recorded& r, State* state) {
  const CopyJournal::InPlace& w = r.write;
  const qint64 size = bytes::SizeOf(track);
  if (size < 0) return errno;
  if (size < std::min(w.oldSize, w.newSize) || size > std::max(w.oldSize, w.newSize)) {
    *state = State::Other;
    return 0;
  }
  bool old = size == w.oldSize;
  bool fresh = size == w.newSize;
  bool unknown = false;  // a byte neither version vouches for, where one of them could not be read
  QByteArray here(bytes::kChunk, Qt::Uninitialized);
  QByteArray then(bytes::kChunk, Qt::Uninitialized);
  QByteArray now(bytes::kChunk, Qt::Uninitialized);
  for (qint64 p = 0; p < size;) {
    const qint64 n = std::min({size - p, bytes::kChunk, NextBoundary(w, p) - p});
    qint64 got = 0;
    if (const int error = bytes::ReadAt(track, here.data(), n, p, &got)) return error;
    if (got != n) return ENODATA;
    const Piece o = OldAt(r, p);
    const Piece f = NewAt(r, p);
    const bool readOld = o.from == From::Undo || o.from == From::Fresh;
    const bool readNew = f.from == From::Undo || f.from == From::Fresh;
    if (readOld)
      if (const int error = ReadPiece(r, o, then.data(), n)) return error;
    if (readNew)
      if (const int error = ReadPiece(r, f, now.data(), n)) return error;
    // Most pieces are wholly one version or the other.
    const bool allOld =
        o.from == From::Unchanged || (readOld && std::memcmp(here.constData(), then.constData(), n) == 0);
    const bool allNew =
        f.from == From::Unchanged || (readNew && std::memcmp(here.constData(), now.constData(), n) == 0);
    if (allOld || allNew) {
      old = old && allOld;
      fresh = fresh && allNew;
      p += n;
      continue;
    }
    for (qint64 i = 0; i < n; ++i) {
      const bool isOld = o.from == From::Unchanged || (readOld && here.at(i) == then.at(i));
      const bool isNew = f.from == From::Unchanged || (readNew && here.at(i) == now.at(i));
      old = old && isOld;
      fresh = fresh && isNew;
      if (!isOld && !isNew) {
        if (o.from == From::Missing || f.from == From::Missing) {
          unknown = true;
          continue;
        }
        *state = State::Other;
        return 0;
      }
    }
    p += n;
  }
  *state = old ? State::Old : fresh ? State::New : unknown ? State::Unknown : State::Mixed;
  return 0;
}

int Finish(int track, const Recorded& r) {
  const CopyJournal::InPlace& w = r.write;
  const qint64 end = w.oldSize == w.newSize ? w.newSize - w.suffix : w.newSize;
  if (const int error = WriteVersion(track, r, true, w.prefix, end)) return error;
  if (const int error = Truncate(track, w.newSize)) return error;
  return bytes::Sync(track);
}

int Undo(int track, const Recorded& r) {
  const CopyJournal::InPlace& w = r.write;
  const qint64 end = w.oldSize == w.newSize ? w.oldSize - w.suffix : w.oldSize;
  if (const int error = WriteVersion(track, r, false, w.prefix, end)) return error;
  if (const int error = Truncate(track, w.oldSize)) return error;
  return bytes::Sync(track);
}

}  // namespace trackfile::InPlaceWrite
