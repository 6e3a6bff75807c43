#include "trackfile/settle/SettleBySums.h"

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
#include <vector>

#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/JournalText.h"
#include "trackfile/journal/PieceSums.h"
#include "trackfile/settle/ExaminedFiles.h"
#include "trackfile/settle/MendInPlace.h"
#include "trackfile/settle/UnderTheirTag.h"

namespace trackfile::SettleBySums {

namespace {

using ExaminedFiles::Examined;
using ExaminedFiles::Stamp;
using InPlaceWrite::State;
using JournalRecord::InPlace;
using Verdict = InPlaceWrite::Settled::Verdict;

// A folder is looked through for the track this far at most: the names it lists, the names looked at
// (their kind, size and times), and the files of a fitting size read in one settling. A search that stops
// at one of these has not shown that the track is not there.
constexpr int kNamesListed = 1 << 20;
constexpr int kNamesLookedAt = 20000;
constexpr int kFilesRead = 32;

// The pieces of a write: on a grid from the shared start, the old version's up to the end of what the
// undo file keeps, the new version's up to where the write ends.
struct Grid {
  const InPlace& w;
  qint64 Count() const { return std::max(w.sums.old.size(), w.sums.fresh.size()); }
  qint64 At(qint64 k) const { return w.prefix + k * w.sums.piece; }
  qint64 OldLength(qint64 k) const { return k < w.sums.old.size() ? std::min(w.sums.piece, w.OldEnd() - At(k)) : 0; }
  qint64 NewLength(qint64 k) const { return k < w.sums.fresh.size() ? std::min(w.sums.piece, w.NewEnd() - At(k)) : 0; }
};

// Reads runs of a file, one after the other, into `out`. With `whole`, false when one cannot be read
// whole; else `out` ends where the first run that could not be read whole ends.
using Runs = std::vector<std::pair<qint64, qint64>>;  // offset and length
bool ReadRuns(int fd, const Runs& runs, QByteArray* out, bool whole = true) {
  qint64 length = 0;
  for (const auto& run : runs) length += run.second;
  out->resize(length);
  qint64 at = 0;
  for (const auto& [offset, size] : runs) {
    qint64 got = 0;
    if (size > 0 && (fd < 0 || FileBytes::ReadAt(fd, out->data() + at, size, offset, &got) != 0 || got != size)) {
      out->resize(whole ? 0 : at + (fd < 0 ? 0 : got));
      return false;
    }
    at += size;
  }
  return true;
}

std::optional<Stamp> StampOfFd(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return ExaminedFiles::StampOf(st);
}

// The undo file and the new version at their recorded paths, trusted in nothing but the pieces that sum
// as the record says.
class Sources {
 public:
  explicit Sources(const InPlace& w)
      : w_(w),
        undo_(CopyJournal::OpenRegular(w.undo, O_RDONLY)),
        fresh_(CopyJournal::OpenRegular(w.newVersion, O_RDONLY)) {}
  ~Sources() {
    for (const int fd : {undo_, fresh_})
      if (fd >= 0) ::close(fd);
  }
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;

  // The record and these files as they stand, as one key (ExaminedFiles).
  quint64 Key() const { return ExaminedFiles::WriteKey(w_, StampOfFd(undo_), StampOfFd(fresh_)); }
  // When the undo file was last written: near when the write began to change the track.
  std::optional<qint64> UndoWritten() const {
    const std::optional<Stamp> stamp = StampOfFd(undo_);
    return stamp ? std::optional<qint64>(stamp->modifiedNs) : std::nullopt;
  }

  // The old version's piece `k`, from the undo file, or, where the size changes, from the end both versions
  // share, which the new version holds too; false when neither holds an intact copy.
  bool Old(qint64 k, QByteArray* out) {
    if (ReadRuns(undo_, OldRuns(k), out) && Sums(*out, w_.sums.old.at(k))) return true;
    const Grid g{w_};
    const bool shared = w_.oldSize != w_.newSize && g.At(k) >= w_.oldSize - w_.suffix;
    if (shared && ReadRuns(fresh_, {{g.At(k) + w_.newSize - w_.oldSize, g.OldLength(k)}}, out) &&
        Sums(*out, w_.sums.old.at(k)))
      return true;
    undoFailed_ = true;
    return false;
  }
  // The old version's bytes [at, at + length), within the bytes both versions share at their start, those
  // they share at their end while the size stays, or one piece; false where they are not intact.
  bool OldAt(qint64 at, qint64 length, QByteArray* out) {
    const Grid g{w_};
    QByteArray* whole = nullptr;
    qint64 from = 0;
    if (at + length <= w_.prefix) {
      if (!head_ && Head(&bytes_)) head_ = bytes_;
      whole = head_ ? &*head_ : nullptr;
    } else if (w_.oldSize == w_.newSize && at >= w_.OldEnd()) {
      if (!tail_ && Tail(&bytes_)) tail_ = bytes_;
      whole = tail_ ? &*tail_ : nullptr;
      from = w_.OldEnd();
    } else if (at >= w_.prefix) {
      const qint64 k = (at - w_.prefix) / w_.sums.piece;
      if (k >= w_.sums.old.size()) return false;
      if (piece_ != k) {
        piece_ = Old(k, &bytes_) ? k : -1;
        if (piece_ == k) pieceBytes_ = bytes_;
      }
      whole = piece_ == k ? &pieceBytes_ : nullptr;
      from = g.At(k);
    }
    if (!whole || at - from + length > whole->size()) return false;
    *out = whole->mid(at - from, length);
    return true;
  }
  int FreshFd() const { return fresh_; }
  // The new version's piece `k`, from the undo file's new bytes (and, past them, the old tail it ends
  // with), else from the new version.
  bool New(qint64 k, QByteArray* out) {
    const bool fromUndo = ReadRuns(undo_, NewRunsInUndo(k), out) && Sums(*out, w_.sums.fresh.at(k));
    undoFailed_ = undoFailed_ || !fromUndo;
    if (fromUndo) return true;
    const Grid g{w_};
    const bool fromFresh = ReadRuns(fresh_, {{g.At(k), g.NewLength(k)}}, out) && Sums(*out, w_.sums.fresh.at(k));
    freshFailed_ = freshFailed_ || !fromFresh;
    return fromFresh;
  }
  // What the files that should hold a version's piece `k` hold there, damaged as they may be, each as
  // far as it can be read: bytes to compare with, not to write.
  QList<QByteArray> Stored(qint64 k, bool fresh) {
    QList<QByteArray> stored;
    QByteArray bytes;
    const Grid g{w_};
    if (!fresh) {
      ReadRuns(undo_, OldRuns(k), &bytes, false);
      stored << bytes;
      return stored;
    }
    ReadRuns(undo_, NewRunsInUndo(k), &bytes, false);
    stored << bytes;
    ReadRuns(fresh_, {{g.At(k), g.NewLength(k)}}, &bytes, false);
    stored << bytes;
    return stored;
  }
  // The bytes both versions share at their start, and while the size stays at their end, from the new
  // version, where they sum as recorded.
  bool Head(QByteArray* out) {
    const bool intact = ReadRuns(fresh_, {{0, w_.prefix}}, out) && Sums(*out, w_.sums.head);
    freshFailed_ = freshFailed_ || !intact;
    return intact;
  }
  bool Tail(QByteArray* out) {
    const bool intact = ReadRuns(fresh_, {{w_.NewEnd(), w_.suffix}}, out) && Sums(*out, w_.sums.tail);
    freshFailed_ = freshFailed_ || !intact;
    return intact;
  }
  // The files that failed where a piece of them was needed.
  QStringList Failed() const {
    QStringList files;
    if (undoFailed_) files << w_.undo;
    if (freshFailed_) files << w_.newVersion;
    return files;
  }

 private:
  static bool Sums(const QByteArray& bytes, quint64 sum) {
    return PieceSums::Of(bytes.constData(), bytes.size()) == sum;
  }
  Runs OldRuns(qint64 k) const {
    const Grid g{w_};
    return {{k * w_.sums.piece, g.OldLength(k)}};
  }
  // In the undo file: the new bytes, then, past them, the old tail the new version ends with.
  Runs NewRunsInUndo(qint64 k) const {
    const Grid g{w_};
    const qint64 at = g.At(k);
    const qint64 end = at + g.NewLength(k);
    const qint64 redoEnd = w_.prefix + w_.redo;
    return {{w_.undoOld + at - w_.prefix, std::max<qint64>(std::min(end, redoEnd) - at, 0)},
            {w_.undoOld - w_.suffix + std::max<qint64>(at - redoEnd, 0), end - std::max(at, std::min(end, redoEnd))}};
  }

  const InPlace& w_;
  int undo_;
  int fresh_;
  bool undoFailed_ = false;
  bool freshFailed_ = false;
  // What OldAt read last.
  QByteArray bytes_;
  std::optional<QByteArray> head_;
  std::optional<QByteArray> tail_;
  qint64 piece_ = -1;
  QByteArray pieceBytes_;
};

enum class Fits { Yes, No, CannotTell };

// Whether the bytes of a piece the sums could not place are each the old one or the new one at its place.
// Only intact bytes of both versions show that a byte is neither; where a version's piece is damaged or
// gone, a byte that is not the other version's may be its own: it fits where the damaged files still hold
// it, and otherwise cannot be told.
Fits Compare(const QByteArray& here, qint64 k, const Grid& g, Sources* sources) {
  const qint64 lo = g.OldLength(k);
  const qint64 ln = g.NewLength(k);
  QByteArray old;
  QByteArray fresh;
  const bool oldKnown = lo == 0 || sources->Old(k, &old);
  const bool newKnown = ln == 0 || sources->New(k, &fresh);
  const QList<QByteArray> oldStored = oldKnown ? QList<QByteArray>() : sources->Stored(k, false);
  const QList<QByteArray> newStored = newKnown ? QList<QByteArray>() : sources->Stored(k, true);
  const auto held = [](const QList<QByteArray>& stored, qsizetype i, char byte) {
    return std::any_of(stored.begin(), stored.end(),
                       [&](const QByteArray& s) { return i < s.size() && s.at(i) == byte; });
  };
  bool untold = false;
  for (qsizetype i = 0; i < here.size(); ++i) {
    const char byte = here.at(i);
    const bool isOld = i < lo && (oldKnown ? old.at(i) == byte : held(oldStored, i, byte));
    const bool isNew = i < ln && (newKnown ? fresh.at(i) == byte : held(newStored, i, byte));
    if (isOld || isNew) continue;
    if ((i < lo && !oldKnown) || (i < ln && !newKnown))
      untold = true;
    else
      return Fits::No;
  }
  return untold ? Fits::CannotTell : Fits::Yes;
}

// What the track holds, its first `limit` bytes alone where it is given (what follows them the user's).
int Examine(int track, const InPlace& w, Sources* sources, Examined* out, qint64 limit = -1) {
  const Grid g{w};
  *out = Examined();
  qint64 size = FileBytes::SizeOf(track);
  if (size < 0) return errno;
  if (limit >= 0) size = std::min(size, limit);
  out->size = size;
  out->state = State::Other;
  // The write never makes a track longer than both versions; a file system that loses data may make it
  // shorter than both.
  if (size > std::max(w.oldSize, w.newSize)) return 0;
  bool untold = false;
  QByteArray here;
  if (size >= w.prefix) {
    quint64 sum = 0;
    if (const int error = PieceSums::OfRange(track, 0, w.prefix, &sum)) return error;
    if (sum != w.sums.head) return 0;
  } else if (size > 0) {
    QByteArray head;
    if (!ReadRuns(track, {{0, size}}, &here)) return EIO;
    if (!sources->Head(&head))
      untold = true;
    else if (here != head.left(size))
      return 0;
  }
  bool allNew = size == w.newSize;
  bool allOld = size == w.oldSize;
  for (qint64 k = 0; k < g.Count(); ++k) {
    const qint64 lo = g.OldLength(k);
    const qint64 ln = g.NewLength(k);
    const qint64 have = std::clamp(size - g.At(k), qint64(0), std::max(lo, ln));
    if (!ReadRuns(track, {{g.At(k), have}}, &here)) return EIO;
    const quint64 asNew = have >= ln ? PieceSums::Of(here.constData(), ln) : 0;
    const quint64 asOld = lo == ln ? asNew : have >= lo ? PieceSums::Of(here.constData(), lo) : 0;
    const bool newHeld = ln == 0 || (have >= ln && asNew == w.sums.fresh.at(k));
    const bool oldHeld = lo == 0 || (have >= lo && asOld == w.sums.old.at(k));
    const bool placed = have == 0 || (have == ln && newHeld) || (have == lo && oldHeld);
    if (!placed) {
      const Fits fits = Compare(here, k, g, sources);
      if (fits == Fits::No) return 0;
      untold = untold || fits == Fits::CannotTell;
    }
    out->newHeld << newHeld;
    out->oldHeld << oldHeld;
    allNew = allNew && newHeld;
    allOld = allOld && oldHeld;
  }
  // While the size stays, the shared end is never written: anything else there is the user's.
  if (w.oldSize == w.newSize && size >= w.newSize) {
    quint64 sum = 0;
    if (const int error = PieceSums::OfRange(track, w.NewEnd(), w.suffix, &sum)) return error;
    if (sum != w.sums.tail) return 0;
  } else if (w.oldSize == w.newSize && size > w.NewEnd()) {
    QByteArray tail;
    if (!ReadRuns(track, {{w.NewEnd(), size - w.NewEnd()}}, &here)) return EIO;
    if (!sources->Tail(&tail))
      untold = true;
    else if (here != tail.left(here.size()))
      return 0;
  }
  if (untold) {
    out->state = State::Unknown;
    out->failed = sources->Failed();
    return 0;
  }
  out->state = allNew ? State::New : allOld ? State::Old : State::Mixed;
  return 0;
}

// Writes one version over every piece of the track that does not hold it yet, from intact pieces only,
// and where the track lost its end, over what both versions share; then gives the track that version's
// size. Every piece needed is found intact before anything is written: ENOENT when one is not.
int Bring(int track, const InPlace& w, Sources* sources, const Examined& examined, bool fresh) {
  const Grid g{w};
  const QList<bool>& held = fresh ? examined.newHeld : examined.oldHeld;
  const bool head = examined.size < w.prefix;
  const bool tail = w.oldSize == w.newSize && examined.size < w.newSize;
  QByteArray piece;
  for (const bool write : {false, true}) {
    const auto put = [&](qint64 at) {
      return write ? FileBytes::WriteAt(track, piece.constData(), piece.size(), at) : 0;
    };
    if (head) {
      if (!sources->Head(&piece)) return write ? EIO : ENOENT;
      if (const int error = put(0)) return error;
    }
    for (qint64 k = 0; k < g.Count(); ++k) {
      if (held.at(k)) continue;
      if (!(fresh ? sources->New(k, &piece) : sources->Old(k, &piece))) return write ? EIO : ENOENT;
      if (const int error = put(g.At(k))) return error;
    }
    if (tail) {
      if (!sources->Tail(&piece)) return write ? EIO : ENOENT;
      if (const int error = put(w.NewEnd())) return error;
    }
  }
  if (::ftruncate(track, fresh ? w.newSize : w.oldSize) != 0) return errno;
  return FileBytes::Sync(track);
}

// A file looked at as the track might be.
struct Candidate {
  QString path;
  Stamp stamp;
  Examined examined;
  int rank = -1;  // how surely it is the track (Rank); -1: not the track
  int error = 0;  // it could not be read
};

// How surely a file is the track: the file recorded, or one that holds the bytes of a cut, surely; at the
// recorded path, one whole in either version, or one that lost its end; elsewhere in the folder a whole
// file may be another copy of the song, and is not taken.
int Rank(const Examined& e, const Stamp& stamp, const InPlace& w, bool atPath) {
  if (e.state == State::Other || e.state == State::Unknown) return -1;
  if (stamp.device == w.trackDevice && stamp.inode == w.trackInode) return 3;
  if (e.state == State::Mixed && e.size < std::min(w.oldSize, w.newSize))
    return atPath || stamp.inode == w.trackInode ? 2 : -1;
  if (e.state == State::Mixed) return 3;
  if (!atPath) return -1;
  return e.state == State::New ? 1 : 0;
}

struct Search {
  const InPlace& w;
  Sources* sources;
  quint64 key;
  int budget = kFilesRead;  // files still to be read in this settling
  bool stopped = false;     // a bound kept a file from being looked at
};

// What the file `name` in `dir` holds: remembered when it has not changed since it was read, else read
// (read only: a file in the folder is written into only once it is known to be the track).
Candidate Consider(Search* search, int dir, const QByteArray& name, const QString& path, const struct stat& st) {
  Candidate c;
  c.path = path;
  c.stamp = ExaminedFiles::StampOf(st);
  if (const std::optional<Examined> kept = ExaminedFiles::Recall(search->key, c.stamp)) {
    c.examined = *kept;
  } else if (search->budget <= 0) {
    search->stopped = true;
    return c;
  } else {
    --search->budget;
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      c.error = fd < 0 ? errno : 0;
      if (fd >= 0) ::close(fd);
      return c;
    }
    c.stamp = ExaminedFiles::StampOf(opened);
    const qint64 since = ExaminedFiles::NowNs();
    // A file that could not be read whole (its disk failing, gone) is not known to be anything.
    c.error = Examine(fd, search->w, search->sources, &c.examined);
    ::close(fd);
    if (c.error) return c;
    ExaminedFiles::Remember(search->key, c.stamp, c.examined, since);
  }
  c.rank = Rank(c.examined, c.stamp, search->w, path == search->w.track);
  return c;
}

struct Found {
  Candidate best;
  Candidate atPath;
  bool stopped = false;  // the search stopped at a bound before it had looked at every file that fits
  bool untold = false;   // a file it looked at may be the track: what would tell is damaged or gone
};

// A track moved out of its folder (into another folder of the library, both its links with it) is looked
// for by the inode the record holds, in the folders beside its own and below them on the same disk, this
// far at most; what it holds decides, as anywhere.
constexpr int kNamesAround = 20000;
constexpr int kDepthAround = 3;

Candidate Moved(Search* search, const QString& folder) {
  const QString root = QFileInfo(folder).path();
  struct stat top {};
  if (::stat(QFile::encodeName(root).constData(), &top) != 0) return {};
  QList<std::pair<QString, int>> folders{{root, 0}};
  int names = 0;
  while (!folders.isEmpty() && names < kNamesAround) {
    const auto [path, depth] = folders.takeFirst();
    const int dir = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir < 0) continue;
    const int listed = ::dup(dir);
    DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!d && listed >= 0) ::close(listed);
    QList<QByteArray> same;
    while (d && ++names < kNamesAround) {
      const dirent* e = ::readdir(d);
      if (!e) break;
      const QByteArray name(e->d_name);
      if (name == "." || name == ".." || name.startsWith(".quavero-")) continue;
      const QString child = QDir(path).filePath(QFile::decodeName(name));
      if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) {
        struct stat st {};
        if (depth < kDepthAround && ::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            st.st_dev == top.st_dev)
          folders.append({child, depth + 1});
      }
      if (quint64(e->d_ino) == search->w.trackInode) same << name;
    }
    if (d) ::closedir(d);
    for (const QByteArray& name : same) {
      struct stat st {};
      if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
          st.st_dev != top.st_dev || quint64(st.st_ino) != search->w.trackInode)
        continue;
      Candidate c = Consider(search, dir, name, QDir(path).filePath(QFile::decodeName(name)), st);
      if (c.rank == 3) {
        ::close(dir);
        return c;
      }
    }
    ::close(dir);
  }
  return {};
}

// The track, known by the bytes the write left: the file at the recorded path, else one in the recorded
// folder (renamed by a library, say), of a fitting size and this write's bytes. A file of the recorded
// inode (a rename keeps it) is looked at first, then those nearest in time to the write.
Found FindTrack(const InPlace& w, Sources* sources) {
  Found found;
  Search search{w, sources, sources->Key()};
  const QFileInfo recorded(w.track);
  const QString folder = recorded.absolutePath();
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return found;
  const QByteArray own = QFile::encodeName(recorded.fileName());
  struct stat st {};
  if (::fstatat(dir, own.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(st.st_mode)) found.atPath = Consider(&search, dir, own, w.track, st);
    found.best = found.atPath;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    found.atPath.error = errno;
  }
  const auto untold = [](const Candidate& c) {
    return c.examined.state == State::Unknown && c.error == 0 && !c.examined.failed.isEmpty();
  };
  found.untold = untold(found.atPath);
  QList<QByteArray> sameInode;
  QList<std::pair<qint64, QByteArray>> fitting;  // how far from the write in time, and the name
  const int listed = found.best.rank == 3 ? -1 : ::dup(dir);
  DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!d && listed >= 0) ::close(listed);
  const std::optional<qint64> written = sources->UndoWritten();
  int names = 0;
  int looked = 0;
  while (d) {
    const dirent* e = ::readdir(d);
    if (!e) break;
    if (++names > kNamesListed) {
      found.stopped = true;
      break;
    }
    const QByteArray name(e->d_name);
    // The write's own copies have its bytes too.
    if (name == own || name.startsWith(".quavero-") || name == "." || name == "..") continue;
    if (quint64(e->d_ino) == w.trackInode) {
      sameInode << name;
      continue;
    }
    if (++looked > kNamesLookedAt) {
      found.stopped = true;
      continue;
    }
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < std::min(w.oldSize, w.newSize) || st.st_size > std::max(w.oldSize, w.newSize))
      continue;
    const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    fitting.append({written ? std::abs(modified - *written) : 0, name});
  }
  if (d) ::closedir(d);
  std::stable_sort(fitting.begin(), fitting.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<QByteArray> order = sameInode;
  for (const auto& [distance, name] : fitting) order << name;
  for (const QByteArray& name : order) {
    if (found.best.rank == 3) break;
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    Candidate c = Consider(&search, dir, name, QDir(folder).filePath(QFile::decodeName(name)), st);
    found.untold = found.untold || untold(c);
    if (c.rank > found.best.rank) found.best = c;
  }
  found.stopped = found.stopped || search.stopped;
  ::close(dir);
  if (found.best.rank < 3) {
    Candidate moved = Moved(&search, folder);
    if (moved.rank > found.best.rank) found.best = moved;
  }
  return found;
}

// The file found, opened to be written into, when it is still the very file examined; -1 with errno when
// it cannot be opened so (a disk back read-only, say), or with ESTALE when it changed since.
int ForWriting(const Candidate& found) {
  const int fd = ::open(QFile::encodeName(found.path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat now {};
  if (::fstat(fd, &now) == 0 && ExaminedFiles::StampOf(now) == found.stamp) return fd;
  ::close(fd);
  errno = ESTALE;
  return -1;
}

// The file found, opened read only when it is still the very file examined; -1 with `settled` Unwritable
// when not.
int OpenExamined(const Candidate& found, InPlaceWrite::Settled* settled) {
  const int fd = CopyJournal::OpenRegular(found.path, O_RDONLY);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && ExaminedFiles::StampOf(st) == found.stamp) return fd;
  settled->verdict = Verdict::Unwritable;
  settled->error = fd < 0 ? errno : ESTALE;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Whether the track's first `end` bytes are the new version's (Examined for as many of them at least);
// nothing where the new bytes to tell by are not intact.
std::optional<bool> NewUpTo(int track, const InPlace& w, Sources* sources, const Examined& e, qint64 end) {
  const Grid g{w};
  if (end <= w.prefix) return true;
  QByteArray fresh;
  QByteArray here;
  for (qint64 k = 0; k < g.Count() && g.At(k) < end; ++k) {
    const qint64 n = std::min(end - g.At(k), g.NewLength(k));
    if (k < e.newHeld.size() && e.newHeld.at(k) && n == g.NewLength(k)) continue;
    if (n <= 0) return false;
    if (!sources->New(k, &fresh)) return std::nullopt;
    if (!ReadRuns(track, {{g.At(k), n}}, &here)) return std::nullopt;
    if (here != fresh.left(n)) return false;
  }
  return true;
}

// The track at its path longer than the cut could leave it: the cut's bytes, then what the user added
// after them (another song's frames, a Lyrics3v2 block and an ID3v1 tag, zeros). A cut leaves the track at
// the old version's size until the write has written past it, and at the new one's once it has written it
// all; what follows is the user's, and stays after the mended track. Where the bytes show neither, nothing
// (the track is judged on its tags); where they cannot tell how far the cut's bytes go (a growing track
// written just past the old size, or the user's bytes just what the new version has there), Changed.
std::optional<InPlaceWrite::Settled> Appended(const InPlace& w, Sources* sources, const Candidate& atPath) {
  InPlaceWrite::Settled settled;
  settled.track = atPath.path;
  const int fd = OpenExamined(atPath, &settled);
  if (fd < 0) return settled;
  const qint64 size = FileBytes::SizeOf(fd);
  std::optional<InPlaceWrite::Settled> result;
  for (const qint64 cutEnd : {w.oldSize, w.newSize}) {
    if (cutEnd >= size) continue;
    Examined e;
    if (const int error = Examine(fd, w, sources, &e, cutEnd)) {
      settled.verdict = Verdict::Unwritable;
      settled.error = error;
      result = settled;
      break;
    }
    if (e.state == State::Other || (cutEnd != w.oldSize && e.state != State::New)) continue;
    result.reset();
    if (e.state == State::Unknown) {
      settled.verdict = Verdict::Unsure;
      settled.damaged = e.failed;
      result = settled;
      break;
    }
    // Written up to the old size and on into what the user added: where that is cannot be told, unless
    // the whole new version is there (the next size).
    if (cutEnd == w.oldSize && w.newSize > w.oldSize) {
      const std::optional<bool> on = NewUpTo(fd, w, sources, e, cutEnd + 1);
      if (!on || *on) {
        settled.verdict = on ? Verdict::Changed : Verdict::Unsure;
        settled.damaged = on ? QStringList() : sources->Failed();
        result = settled;
        continue;
      }
    }
    if (e.state == State::New || e.state == State::Old) {
      // A version whole, and the user's bytes after it: nothing the cut left to mend.
      settled.verdict = e.state == State::New ? Verdict::Finished : Verdict::Whole;
      result = settled;
      break;
    }
    bool forward = true;
    bool nothing = false;  // no intact source for either version
    InPlaceWrite::Settled mended = MendInPlace::Write(w, atPath.path, fd, [&](int copy) {
      int error = FileBytes::CopyRange(fd, 0, cutEnd, copy, 0, false);
      if (error) return error;
      error = Bring(copy, w, sources, e, true);
      if (error == ENOENT) {
        forward = false;
        error = Bring(copy, w, sources, e, false);
      }
      if (error == ENOENT) nothing = true;
      if (error) return error;
      const qint64 end = forward ? w.newSize : w.oldSize;
      error = FileBytes::CopyRange(fd, cutEnd, size - cutEnd, copy, end, false);
      Examined after;
      if (!error) error = Examine(copy, w, sources, &after, end);
      bool same = false;
      if (!error) error = FileBytes::SameBytes(copy, end, fd, cutEnd, size - cutEnd, &same);
      if (!error && (!same || after.state != (forward ? State::New : State::Old))) error = EIO;
      return error;
    });
    if (nothing) {
      mended.verdict = Verdict::Damaged;
      mended.damaged = sources->Failed();
    } else if (mended.verdict == Verdict::Finished && !forward) {
      mended.verdict = Verdict::Undone;
    }
    result = mended;
    break;
  }
  ::close(fd);
  return result;
}

// The file at the recorded path holds bytes the cut never left: judged on what the user can change, its
// tags (UnderTheirTag), when it is still the file examined.
InPlaceWrite::Settled TheirsOrDamaged(const InPlace& w, Sources* sources, const Candidate& atPath) {
  InPlaceWrite::Settled settled;
  settled.track = w.track;
  const int fd = OpenExamined(atPath, &settled);
  if (fd < 0) return settled;
  quint64 head = 0;
  quint64 tail = 0;
  const int fresh = sources->FreshFd();
  const bool whole =
      fresh >= 0 && IsNewVersion(fresh, w) && PieceSums::OfRange(fresh, 0, w.prefix, &head) == 0 &&
      head == w.sums.head &&
      (w.oldSize != w.newSize || (PieceSums::OfRange(fresh, w.NewEnd(), w.suffix, &tail) == 0 && tail == w.sums.tail));
  settled = UnderTheirTag::Settle(w, fd, whole ? fresh : -1, [sources](qint64 at, qint64 length, QByteArray* out) {
    return sources->OldAt(at, length, out);
  });
  ::close(fd);
  return settled;
}

}  // namespace

InPlaceWrite::Settled Settle(const InPlace& w) {
  Sources sources(w);
  const Found found = FindTrack(w, &sources);
  const Candidate& track = found.best;
  InPlaceWrite::Settled settled;
  settled.track = track.rank >= 0 ? track.path : w.track;
  // A search that stopped at a bound has not shown that the track is not in the folder, nor has one that
  // met a file that may be it: whatever is at the recorded path does not stand for it.
  if (track.rank < 0 || (track.rank < 3 && (found.stopped || found.untold))) {
    if (found.stopped) {
      settled.verdict = Verdict::Unsearched;
    } else if (found.untold) {
      settled.verdict = Verdict::Unsure;
      settled.damaged = sources.Failed();
    } else if (found.atPath.examined.state == State::Other && !found.atPath.error) {
      // Something else at the recorded path: the user's, unless only what the user added at its end, or
      // its tags, are.
      const std::optional<InPlaceWrite::Settled> appended = Appended(w, &sources, found.atPath);
      settled = appended ? *appended : TheirsOrDamaged(w, &sources, found.atPath);
    } else if (found.atPath.error && found.atPath.error != ENOENT) {
      settled.verdict = Verdict::Unwritable;
      settled.error = found.atPath.error;
    }
    return settled;
  }
  const State state = track.examined.state;
  if (state == State::New) {
    settled.verdict = Verdict::Finished;
    return settled;
  }
  const int rw = ForWriting(track);
  if (rw < 0) {
    settled.verdict = Verdict::Unwritable;
    settled.error = errno;
    return settled;
  }
  const auto mended = [&](int error, State expected, Verdict verdict) {
    Examined after;
    if (error == 0) error = Examine(rw, w, &sources, &after);
    if (error == 0 && after.state == expected) {
      settled.verdict = verdict;
    } else {
      settled.verdict = Verdict::Unwritable;
      settled.error = error ? error : EIO;
    }
  };
  if (state == State::Old) {
    // Cut before it changed anything: finished all the same where the new version is intact.
    const int error = Bring(rw, w, &sources, track.examined, true);
    if (error == ENOENT)
      settled.verdict = Verdict::Whole;
    else
      mended(error, State::New, Verdict::Finished);
  } else {
    const int forward = Bring(rw, w, &sources, track.examined, true);
    const int back = forward == ENOENT ? Bring(rw, w, &sources, track.examined, false) : 0;
    if (forward != ENOENT) {
      mended(forward, State::New, Verdict::Finished);
    } else if (back != ENOENT) {
      mended(back, State::Old, Verdict::Undone);
    } else {
      settled.verdict = Verdict::Damaged;
      settled.damaged = sources.Failed();
    }
  }
  ::close(rw);
  return settled;
}

bool IsUndoFile(int fd, const InPlace& w) {
  const std::optional<InPlace> trailer = JournalText::ReadUndoTrailer(fd);
  return trailer && JournalText::SameWrite(*trailer, w);
}

bool IsNewVersion(int fd, const InPlace& w) {
  if (FileBytes::SizeOf(fd) != w.newSize) return false;
  const Grid g{w};
  QByteArray piece;
  for (qint64 k = 0; k < w.sums.fresh.size(); ++k)
    if (!ReadRuns(fd, {{g.At(k), g.NewLength(k)}}, &piece) ||
        PieceSums::Of(piece.constData(), piece.size()) != w.sums.fresh.at(k))
      return false;
  return true;
}

}  // namespace trackfile::SettleBySums
