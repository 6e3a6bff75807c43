#include "trackfile/SettleBySums.h"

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

#include "trackfile/FileBytes.h"
#include "trackfile/JournalText.h"
#include "trackfile/PieceSums.h"

namespace trackfile::SettleBySums {

namespace {

namespace bytes = FileBytes;
using CopyJournal::InPlace;
using InPlaceWrite::State;
using Verdict = InPlaceWrite::Settled::Verdict;

// A folder is looked through for the track this far at most: its names, and the files of a fitting size
// whose bytes are read.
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

int OpenFile(const QString& path, int flags) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads runs of a file, one after the other, into `out`; false when one cannot be read whole.
bool ReadRuns(int fd, std::initializer_list<std::pair<qint64, qint64>> runs, QByteArray* out) {
  qint64 length = 0;
  for (const auto& run : runs) length += run.second;
  out->resize(length);
  qint64 at = 0;
  for (const auto& [offset, size] : runs) {
    qint64 got = 0;
    if (size > 0 && (fd < 0 || bytes::ReadAt(fd, out->data() + at, size, offset, &got) != 0 || got != size))
      return false;
    at += size;
  }
  return true;
}

// The undo file and the new version at their recorded paths, trusted in nothing but the pieces that sum
// as the record says.
class Sources {
 public:
  explicit Sources(const InPlace& w)
      : w_(w), undo_(OpenFile(w.undo, O_RDONLY)), fresh_(OpenFile(w.newVersion, O_RDONLY)) {}
  ~Sources() {
    for (const int fd : {undo_, fresh_})
      if (fd >= 0) ::close(fd);
  }
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;

  // The old version's piece `k`, from the undo file; false when it holds no intact copy.
  bool Old(qint64 k, QByteArray* out) {
    const Grid g{w_};
    const bool intact = ReadRuns(undo_, {{k * w_.sums.piece, g.OldLength(k)}}, out) &&
                        PieceSums::Of(out->constData(), out->size()) == w_.sums.old.at(k);
    undoFailed_ = undoFailed_ || !intact;
    return intact;
  }
  // The new version's piece `k`, from the undo file's new bytes (and, past them, the old tail it ends
  // with), else from the new version.
  bool New(qint64 k, QByteArray* out) {
    const Grid g{w_};
    const qint64 at = g.At(k);
    const qint64 end = at + g.NewLength(k);
    const qint64 redoEnd = w_.prefix + w_.redo;
    const qint64 beforeTail = std::min(end, redoEnd) - at;
    const bool fromUndo =
        ReadRuns(
            undo_,
            {{w_.undoOld + at - w_.prefix, std::max<qint64>(beforeTail, 0)},
             {w_.undoOld - w_.suffix + std::max<qint64>(at - redoEnd, 0), end - std::max(at, std::min(end, redoEnd))}},
            out) &&
        Holds(*out, k);
    undoFailed_ = undoFailed_ || !fromUndo;
    if (fromUndo) return true;
    const bool fromFresh = ReadRuns(fresh_, {{at, end - at}}, out) && Holds(*out, k);
    freshFailed_ = freshFailed_ || !fromFresh;
    return fromFresh;
  }
  // The files that failed where a piece of them was needed.
  QStringList Failed() const {
    QStringList files;
    if (undoFailed_) files << w_.undo;
    if (freshFailed_) files << w_.newVersion;
    return files;
  }

 private:
  bool Holds(const QByteArray& piece, qint64 k) const {
    return PieceSums::Of(piece.constData(), piece.size()) == w_.sums.fresh.at(k);
  }
  const InPlace& w_;
  int undo_;
  int fresh_;
  bool undoFailed_ = false;
  bool freshFailed_ = false;
};

// What the track holds, piece by piece: where each version is whole already.
struct Examined {
  State state = State::Unknown;
  QList<bool> newHeld;
  QList<bool> oldHeld;
};

// Whether the bytes of a piece the sums could not place are each the old one or the new one, told by
// intact bytes of both versions; a byte that neither intact version holds is the user's.
bool Possible(const QByteArray& here, qint64 k, const Grid& g, Sources* sources) {
  const qint64 lo = g.OldLength(k);
  const qint64 ln = g.NewLength(k);
  QByteArray old;
  QByteArray fresh;
  const bool gotOld = lo > 0 && sources->Old(k, &old);
  const bool gotNew = ln > 0 && sources->New(k, &fresh);
  for (qsizetype i = 0; i < here.size(); ++i) {
    if ((i < lo && gotOld && here.at(i) == old.at(i)) || (i < ln && gotNew && here.at(i) == fresh.at(i))) continue;
    // Neither, where a version's bytes are not all known: no witness says it is not the write's.
    if ((i < lo && !gotOld) || (i < ln && !gotNew)) continue;
    return false;
  }
  return true;
}

int Examine(int track, const InPlace& w, Sources* sources, Examined* out) {
  const Grid g{w};
  *out = Examined();
  const qint64 size = bytes::SizeOf(track);
  if (size < 0) return errno;
  out->state = State::Other;
  if (size < std::min(w.oldSize, w.newSize) || size > std::max(w.oldSize, w.newSize)) return 0;
  quint64 sum = 0;
  if (const int error = PieceSums::OfRange(track, 0, w.prefix, &sum)) return error;
  if (sum != w.sums.head) return 0;
  bool allNew = size == w.newSize;
  bool allOld = size == w.oldSize;
  QByteArray here;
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
    if (!placed && !Possible(here, k, g, sources)) return 0;
    out->newHeld << newHeld;
    out->oldHeld << oldHeld;
    allNew = allNew && newHeld;
    allOld = allOld && oldHeld;
  }
  // While the size stays, the shared end is never written: anything else there is the user's.
  if (w.oldSize == w.newSize) {
    if (const int error = PieceSums::OfRange(track, w.NewEnd(), w.suffix, &sum)) return error;
    if (sum != w.sums.tail) return 0;
  }
  out->state = allNew ? State::New : allOld ? State::Old : State::Mixed;
  return 0;
}

// Writes one version over every piece of the track that does not hold it yet, from intact pieces only,
// then gives the track that version's size. Every piece needed is found intact before anything is
// written: ENOENT when one is not.
int Bring(int track, const InPlace& w, Sources* sources, const Examined& examined, bool fresh) {
  const Grid g{w};
  const QList<bool>& held = fresh ? examined.newHeld : examined.oldHeld;
  QByteArray piece;
  for (const bool write : {false, true}) {
    for (qint64 k = 0; k < g.Count(); ++k) {
      if (held.at(k)) continue;
      if (!(fresh ? sources->New(k, &piece) : sources->Old(k, &piece))) return write ? EIO : ENOENT;
      if (write)
        if (const int error = bytes::WriteAt(track, piece.constData(), piece.size(), g.At(k))) return error;
    }
  }
  if (::ftruncate(track, fresh ? w.newSize : w.oldSize) != 0) return errno;
  return bytes::Sync(track);
}

struct Found {
  int fd = -1;
  QString path;
  Examined examined;
  int rank = -1;        // how surely it is the track (Rank)
  bool others = false;  // the file at the recorded path holds what the write cannot have left
};

// How surely a file is the track: one that holds the bytes of a cut, or is the file recorded, surely; at
// the recorded path, one whole in either version; elsewhere in the folder such a file may be another copy
// of the song, and is not taken.
int Rank(const Examined& e, const struct stat& st, const InPlace& w, bool atPath) {
  if (e.state == State::Other || e.state == State::Unknown) return -1;
  if (e.state == State::Mixed || (quint64(st.st_dev) == w.trackDevice && quint64(st.st_ino) == w.trackInode)) return 3;
  if (!atPath) return -1;
  return e.state == State::New ? 1 : 0;
}

// Takes the file `name` in `dir` as the track when it ranks above what was found; answers what it holds
// (Unknown when it cannot be read).
State Consider(int dir, const QByteArray& name, const QString& path, const InPlace& w, Sources* sources, Found* best) {
  // Read only: a file in the folder is written into only once it is known to be the track.
  const int fd = ::openat(dir, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return State::Unknown;
  struct stat st {};
  Examined e;
  int rank = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A file that could not be read whole (its disk failing, gone) is not known to be anything.
    if (Examine(fd, w, sources, &e) == 0)
      rank = Rank(e, st, w, path == w.track);
    else
      e.state = State::Unknown;
  }
  if (rank > best->rank) {
    if (best->fd >= 0) ::close(best->fd);
    *best = {fd, path, e, rank, best->others};
  } else {
    ::close(fd);
  }
  return e.state;
}

// The track, known by the bytes the write left: the file at the recorded path, else one in the recorded
// folder (renamed by a library, say), of a fitting size and this write's bytes.
Found FindTrack(const InPlace& w, Sources* sources) {
  Found best;
  const QFileInfo recorded(w.track);
  const QString folder = recorded.absolutePath();
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return best;
  const QByteArray own = QFile::encodeName(recorded.fileName());
  best.others = Consider(dir, own, w.track, w, sources, &best) == State::Other;
  struct stat st {};
  const int listed = best.rank == 3 ? -1 : ::dup(dir);
  DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!d && listed >= 0) ::close(listed);
  int names = 0;
  int read = 0;
  while (d && best.rank < 3 && ++names <= kNamesLookedAt && read < kFilesRead) {
    const dirent* e = ::readdir(d);
    if (!e) break;
    const QByteArray name(e->d_name);
    // The write's own copies have its bytes too.
    if (name == own || name.startsWith(".quavero-") || name == "." || name == "..") continue;
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < std::min(w.oldSize, w.newSize) || st.st_size > std::max(w.oldSize, w.newSize))
      continue;
    ++read;
    Consider(dir, name, QDir(folder).filePath(QFile::decodeName(name)), w, sources, &best);
  }
  if (d) ::closedir(d);
  ::close(dir);
  return best;
}

// The file found, opened again to be written into, when it is still the very file examined; -1 when not.
int ForWriting(const Found& found) {
  const int fd = ::open(QFile::encodeName(found.path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat examined {};
  struct stat now {};
  if (fd >= 0 && ::fstat(found.fd, &examined) == 0 && ::fstat(fd, &now) == 0 && examined.st_dev == now.st_dev &&
      examined.st_ino == now.st_ino)
    return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

InPlaceWrite::Settled Settle(const InPlace& w) {
  Sources sources(w);
  Found track = FindTrack(w, &sources);
  InPlaceWrite::Settled settled;
  settled.track = track.fd >= 0 ? track.path : w.track;
  if (track.fd < 0) {
    // Something else at the recorded path, and nothing of the write's in its folder: the user's file.
    if (track.others) settled.verdict = Verdict::LeftAlone;
    return settled;
  }
  const State state = track.examined.state;
  // Not writable now: kept for later.
  const int rw = state == State::New ? -1 : ForWriting(track);
  const auto done = [&](State expected, Verdict verdict) {
    Examined after;
    if (Examine(rw, w, &sources, &after) == 0 && after.state == expected) settled.verdict = verdict;
  };
  if (state == State::New) {
    settled.verdict = Verdict::Finished;
  } else if (rw >= 0 && state == State::Old) {
    // Cut before it changed anything: finished all the same where the new version is intact.
    const int error = Bring(rw, w, &sources, track.examined, true);
    if (error == 0) done(State::New, Verdict::Finished);
    if (error == ENOENT) settled.verdict = Verdict::Whole;
  } else if (rw >= 0 && state == State::Mixed) {
    int error = Bring(rw, w, &sources, track.examined, true);
    if (error == 0) {
      done(State::New, Verdict::Finished);
    } else if (error == ENOENT && (error = Bring(rw, w, &sources, track.examined, false)) == 0) {
      done(State::Old, Verdict::Undone);
    } else if (error == ENOENT) {
      settled.verdict = Verdict::Damaged;
      settled.damaged = sources.Failed();
    }
  }
  for (const int fd : {rw, track.fd})
    if (fd >= 0) ::close(fd);
  return settled;
}

bool IsUndoFile(int fd, const InPlace& w) {
  const std::optional<InPlace> trailer = JournalText::ReadUndoTrailer(fd);
  return trailer && JournalText::SameWrite(*trailer, w);
}

bool IsNewVersion(int fd, const InPlace& w) {
  if (bytes::SizeOf(fd) != w.newSize) return false;
  const Grid g{w};
  QByteArray piece;
  for (qint64 k = 0; k < w.sums.fresh.size(); ++k)
    if (!ReadRuns(fd, {{g.At(k), g.NewLength(k)}}, &piece) ||
        PieceSums::Of(piece.constData(), piece.size()) != w.sums.fresh.at(k))
      return false;
  return true;
}

}  // namespace trackfile::SettleBySums
