// Settling a write in place of a bare record, which holds no sums: its files are known by the identity the
// record gives them, and the track's bytes are compared with theirs.

#include "trackfile/settle/SettleByBytes.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <optional>

#include "trackfile/journal/FileBytes.h"
#include "trackfile/settle/ExaminedFiles.h"
#include "trackfile/settle/UnderTheirTag.h"

namespace trackfile::SettleByBytes {

namespace {

using JournalRecord::InPlace;

// The files of the record, open (-1 for one that is gone or is not the file recorded), and how long the
// track is now: what it lost at its end (a file system that lost its data) is not there to keep.
struct Recorded {
  const InPlace& write;
  int undo = -1;
  int fresh = -1;
  qint64 trackSize = 0;
};

int Truncate(int fd, qint64 size) {
  return ::ftruncate(fd, size) == 0 ? 0 : errno;
}

enum class From { Unchanged, Undo, Fresh, Missing, Beyond };
struct Piece {
  From from = From::Beyond;
  qint64 at = 0;  // where the byte is in its file
};

// Bytes the track still holds, where only the track holds them; missing where it lost them.
Piece Kept(const Recorded& r, qint64 p) {
  return {p < r.trackSize ? From::Unchanged : From::Missing};
}

// Where the old version's byte at `p` is to be read.
Piece OldAt(const Recorded& r, qint64 p) {
  const JournalRecord::InPlace& w = r.write;
  if (p >= w.oldSize) return {};
  if (p < w.prefix) return r.fresh >= 0 ? Piece{From::Fresh, p} : Kept(r, p);
  if (p < w.prefix + w.undoOld) return r.undo >= 0 ? Piece{From::Undo, p - w.prefix} : Piece{From::Missing};
  // The shared end, which the undo file holds only when the size changes.
  if (r.fresh >= 0) return {From::Fresh, p - w.oldSize + w.newSize};
  return w.oldSize == w.newSize ? Kept(r, p) : Piece{From::Missing};
}

Piece NewAt(const Recorded& r, qint64 p) {
  const JournalRecord::InPlace& w = r.write;
  if (p >= w.newSize) return {};
  if (p < w.prefix) return r.fresh >= 0 ? Piece{From::Fresh, p} : Kept(r, p);
  const qint64 tail = w.newSize - w.suffix;
  if (p < tail) {
    if (w.redo >= 0 && r.undo >= 0) return {From::Undo, w.undoOld + p - w.prefix};
    return r.fresh >= 0 ? Piece{From::Fresh, p} : Piece{From::Missing};
  }
  if (w.oldSize == w.newSize) return r.fresh >= 0 ? Piece{From::Fresh, p} : Kept(r, p);
  if (w.undoOld == w.oldSize - w.prefix && r.undo >= 0)
    return {From::Undo, w.oldSize - w.suffix - w.prefix + (p - tail)};
  return r.fresh >= 0 ? Piece{From::Fresh, p} : Piece{From::Missing};
}

// The next place after `p` where either version's source changes.
qint64 NextBoundary(const Recorded& r, qint64 p) {
  const JournalRecord::InPlace& w = r.write;
  qint64 next = std::max(w.oldSize, w.newSize);
  for (const qint64 b :
       {w.prefix, w.prefix + w.undoOld, w.oldSize - w.suffix, w.newSize - w.suffix, w.oldSize, w.newSize, r.trackSize})
    if (b > p) next = std::min(next, b);
  return next;
}

int ReadPiece(const Recorded& r, const Piece& piece, char* out, qint64 n) {
  const int fd = piece.from == From::Undo ? r.undo : r.fresh;
  qint64 got = 0;
  if (const int error = FileBytes::ReadAt(fd, out, n, piece.at, &got)) return error;
  return got == n ? 0 : ENODATA;
}

// Writes one version's bytes over [from, to) of the track; ENOENT, with nothing written, where some of
// them are gone.
int WriteVersion(int track, const Recorded& r, bool fresh, qint64 from, qint64 to) {
  for (qint64 p = from; p < to;) {
    const Piece piece = fresh ? NewAt(r, p) : OldAt(r, p);
    if (piece.from == From::Missing || piece.from == From::Beyond) return ENOENT;
    p += std::min(to - p, NextBoundary(r, p) - p);
  }
  QByteArray buffer(FileBytes::kChunk, Qt::Uninitialized);
  for (qint64 p = from; p < to;) {
    const qint64 n = std::min({to - p, FileBytes::kChunk, NextBoundary(r, p) - p});
    const Piece piece = fresh ? NewAt(r, p) : OldAt(r, p);
    if (piece.from == From::Missing || piece.from == From::Beyond) return ENOENT;
    if (piece.from != From::Unchanged) {
      if (const int error = ReadPiece(r, piece, buffer.data(), n)) return error;
      if (const int error = FileBytes::WriteAt(track, buffer.constData(), n, p)) return error;
    }
    p += n;
  }
  return 0;
}

int Examine(int track, const Recorded& r, InPlaceWrite::State* state) {
  const JournalRecord::InPlace& w = r.write;
  const qint64 size = FileBytes::SizeOf(track);
  if (size < 0) return errno;
  // The write never makes a track longer than both versions; a file system that loses data may make it
  // shorter than both.
  if (size > std::max(w.oldSize, w.newSize)) {
    *state = InPlaceWrite::State::Other;
    return 0;
  }
  bool old = size == w.oldSize;
  bool fresh = size == w.newSize;
  bool unknown = false;  // a byte neither version vouches for, where one of them could not be read
  bool neither = false;  // a byte that both files say is neither version's
  QByteArray here(FileBytes::kChunk, Qt::Uninitialized);
  QByteArray then(FileBytes::kChunk, Qt::Uninitialized);
  QByteArray now(FileBytes::kChunk, Qt::Uninitialized);
  const Recorded whole{r.write, r.undo, r.fresh, size};
  for (qint64 p = 0; p < size;) {
    const qint64 n = std::min({size - p, FileBytes::kChunk, NextBoundary(whole, p) - p});
    qint64 got = 0;
    if (const int error = FileBytes::ReadAt(track, here.data(), n, p, &got)) return error;
    if (got != n) return ENODATA;
    const Piece o = OldAt(whole, p);
    const Piece f = NewAt(whole, p);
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
        if (o.from == From::Missing || f.from == From::Missing)
          unknown = true;
        else
          neither = true;
      }
    }
    p += n;
  }
  // Without sums a damaged byte of the undo file or the new version looks just as a change of the user's
  // does: neither can be told.
  *state = old                  ? InPlaceWrite::State::Old
           : fresh              ? InPlaceWrite::State::New
           : unknown || neither ? InPlaceWrite::State::Unknown
                                : InPlaceWrite::State::Mixed;
  return 0;
}

// The track made one version whole: from where the versions first differ to where the write ends, and
// over what both share where the track lost its end.
int Bring(int track, const Recorded& r, bool fresh) {
  const JournalRecord::InPlace& w = r.write;
  const qint64 size = fresh ? w.newSize : w.oldSize;
  const qint64 from = r.trackSize < w.prefix ? 0 : w.prefix;
  const qint64 to = w.oldSize == w.newSize && r.trackSize >= w.newSize ? size - w.suffix : size;
  if (const int error = WriteVersion(track, r, fresh, from, to)) return error;
  if (const int error = Truncate(track, size)) return error;
  return FileBytes::Sync(track);
}

// A recorded file, opened only when it is the very one recorded; -1 otherwise.
int OpenRecorded(const QString& path, quint64 device, quint64 inode, int flags) {
  const int fd = CopyJournal::OpenRegular(path, flags);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && quint64(st.st_dev) == device && quint64(st.st_ino) == inode) return fd;
  ::close(fd);
  return -1;
}

struct Found {
  int fd = -1;
  QString path;
};

// The track by its identity: at its path, else under another name in its folder (a library that renamed
// it). Not found when it has gone elsewhere, or its disk is not there. Opened to be read.
Found FindTrack(const InPlace& w) {
  Found found;
  found.fd = OpenRecorded(w.track, w.trackDevice, w.trackInode, O_RDONLY);
  if (found.fd >= 0) {
    found.path = w.track;
    return found;
  }
  const QString folder = QFileInfo(w.track).absolutePath();
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return found;
  const int listed = ::dup(dir);
  DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!d && listed >= 0) ::close(listed);
  while (d && found.fd < 0) {
    const dirent* e = ::readdir(d);
    if (!e) break;
    // Every name is looked at: a folder's listing may not give the inode a file has (overlays).
    struct stat st {};
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        quint64(st.st_dev) != w.trackDevice || quint64(st.st_ino) != w.trackInode)
      continue;
    const int fd = ::openat(dir, e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    found.fd = fd;
    found.path = QDir(folder).filePath(QFile::decodeName(e->d_name));
  }
  if (d) ::closedir(d);
  ::close(dir);
  return found;
}

std::optional<ExaminedFiles::Stamp> StampOfFd(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return ExaminedFiles::StampOf(st);
}

}  // namespace

InPlaceWrite::Settled Settle(const InPlace& w) {
  using InPlaceWrite::State;
  using Verdict = InPlaceWrite::Settled::Verdict;
  const int undo = OpenRecorded(w.undo, w.undoDevice, w.undoInode, O_RDONLY);
  int fresh = OpenRecorded(w.newVersion, w.newDevice, w.newInode, O_RDONLY);
  struct stat st {};
  if (fresh >= 0 && (::fstat(fresh, &st) != 0 || st.st_size != w.newSize)) {
    ::close(fresh);
    fresh = -1;
  }
  const Found track = FindTrack(w);
  InPlaceWrite::Settled settled;
  settled.track = track.path.isEmpty() ? w.track : track.path;
  const std::optional<ExaminedFiles::Stamp> stamp = StampOfFd(track.fd);
  const Recorded recorded{w, undo, fresh, stamp ? stamp->size : 0};
  // What the track was found to hold, while it and the files stay as they were.
  const quint64 key = ExaminedFiles::WriteKey(w, StampOfFd(undo), StampOfFd(fresh));
  ExaminedFiles::Examined examined;
  int error = track.fd < 0 ? ENOENT : 0;
  if (const auto kept = stamp ? ExaminedFiles::Recall(key, *stamp) : std::nullopt) {
    examined = *kept;
  } else if (track.fd >= 0) {
    const qint64 since = ExaminedFiles::NowNs();
    error = Examine(track.fd, recorded, &examined.state);
    if (!error) ExaminedFiles::Remember(key, *stamp, examined, since);
  }
  const State state = examined.state;
  const auto missing = [&] {
    QStringList files;
    if (undo < 0) files << w.undo;
    if (fresh < 0) files << w.newVersion;
    return files;
  };
  int rw = -1;
  if (error) {
    if (track.fd >= 0) {
      settled.verdict = Verdict::Unwritable;
      settled.error = error;
    }
  } else if (state == State::Other) {
    // The user's only where it holds a version's whole audio; else what can mend it stays.
    settled.verdict = fresh >= 0 && UnderTheirTag::HoldsWholeAudio(track.fd, fresh, w.newVersion) ? Verdict::LeftAlone
                                                                                                  : Verdict::Changed;
  } else if (state == State::Unknown) {
    settled.verdict = Verdict::Unsure;
    settled.damaged = missing();
  } else if (state == State::New) {
    settled.verdict = Verdict::Finished;
  } else if (state == State::Old && fresh < 0) {
    // Cut before it changed anything, and nothing to finish it with.
    settled.verdict = Verdict::Whole;
  } else if ((rw = ::open(QFile::encodeName(settled.track).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)) <
                 0 ||
             !(StampOfFd(rw) == stamp)) {
    settled.verdict = Verdict::Unwritable;
    settled.error = rw < 0 ? errno : ESTALE;
  } else {
    // Finished where the new version is still there (also one cut before it changed anything), else
    // undone from the undo file.
    const bool forward = fresh >= 0;
    error = Bring(rw, recorded, forward);
    State after = State::Unknown;
    if (error == ENOENT) {
      settled.verdict = Verdict::Damaged;
      settled.damaged = missing();
    } else if (!error && (error = Examine(rw, Recorded{w, undo, fresh, FileBytes::SizeOf(rw)}, &after)) == 0 &&
               after == (forward ? State::New : State::Old)) {
      settled.verdict = forward ? Verdict::Finished : Verdict::Undone;
    } else {
      settled.verdict = Verdict::Unwritable;
      settled.error = error ? error : EIO;
    }
  }
  for (const int fd : {undo, fresh, track.fd, rw})
    if (fd >= 0) ::close(fd);
  return settled;
}

}  // namespace trackfile::SettleByBytes
