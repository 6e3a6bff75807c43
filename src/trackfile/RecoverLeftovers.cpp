// The start settles what runs that have ended left in the journal. A write in place that was cut off
// is finished or undone only onto the very bytes it left; a track that is anything else was changed by
// someone after the cut and is theirs. Nothing that could still mend a track is removed.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "trackfile/CopyJournal.h"
#include "trackfile/InPlaceWrite.h"
#include "trackfile/TrackFile.h"

namespace trackfile {

namespace {

using CopyJournal::InPlace;

// A recorded file, opened only when it is the very one recorded; -1 otherwise.
int OpenRecorded(const QString& path, quint64 device, quint64 inode, int flags) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_dev) == device && quint64(st.st_ino) == inode)
    return fd;
  ::close(fd);
  return -1;
}

struct Found {
  int fd = -1;
  QString path;
};

// The track by its identity: at its path, else under another name in its folder (a library that renamed
// it). Not found when it has gone elsewhere, or its disk is not there.
Found FindTrack(const InPlace& w) {
  Found found;
  found.fd = OpenRecorded(w.track, w.trackDevice, w.trackInode, O_RDWR);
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
    const int fd = ::openat(dir, e->d_name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    found.fd = fd;
    found.path = QDir(folder).filePath(QFile::decodeName(e->d_name));
  }
  if (d) ::closedir(d);
  ::close(dir);
  return found;
}

enum class Settled { Done, Kept };

// Brings a cut-off write to an end when the track is what it left; says what became of it.
Settled Settle(const InPlace& w, Leftovers* out) {
  const int undo = OpenRecorded(w.undo, w.undoDevice, w.undoInode, O_RDONLY);
  int fresh = OpenRecorded(w.newVersion, w.newDevice, w.newInode, O_RDONLY);
  struct stat st {};
  if (fresh >= 0 && (::fstat(fresh, &st) != 0 || st.st_size != w.newSize)) {
    ::close(fresh);
    fresh = -1;
  }
  const InPlaceWrite::Recorded recorded{w, undo, fresh};
  Found track = FindTrack(w);
  Settled settled = Settled::Kept;
  InPlaceWrite::State state = InPlaceWrite::State::Unknown;
  if (track.fd >= 0 && InPlaceWrite::Examine(track.fd, recorded, &state) == 0) {
    switch (state) {
      case InPlaceWrite::State::Other:
        out->leftAlone << track.path;
        settled = Settled::Done;
        break;
      case InPlaceWrite::State::New:
        out->finished << track.path;
        settled = Settled::Done;
        break;
      case InPlaceWrite::State::Old:
        // Cut before it changed anything: finished all the same while its new version is there.
        if (fresh < 0) {
          settled = Settled::Done;
          break;
        }
        [[fallthrough]];
      case InPlaceWrite::State::Mixed: {
        // Finished where the new version is still there, else undone from the undo file.
        const bool forward = fresh >= 0;
        const int error = forward ? InPlaceWrite::Finish(track.fd, recorded) : InPlaceWrite::Undo(track.fd, recorded);
        InPlaceWrite::State after = InPlaceWrite::State::Unknown;
        if (!error && InPlaceWrite::Examine(track.fd, recorded, &after) == 0 &&
            after == (forward ? InPlaceWrite::State::New : InPlaceWrite::State::Old)) {
          (forward ? out->finished : out->undone) << track.path;
          settled = Settled::Done;
        }
        break;
      }
      case InPlaceWrite::State::Unknown: break;
    }
  }
  if (settled == Settled::Kept && !w.told) out->damaged.append({track.path.isEmpty() ? w.track : track.path, w.undo});
  for (const int fd : {undo, fresh, track.fd})
    if (fd >= 0) ::close(fd);
  return settled;
}

}  // namespace

Leftovers RecoverLeftovers() {
  Leftovers out;
  const QList<CopyJournal::Entry> entries = CopyJournal::EndedRunsEntries();
  QSet<QByteArray> keep;  // copies that can still mend a track
  for (const CopyJournal::Entry& entry : entries) {
    if (entry.copy) {
      if (keep.contains(entry.copy->path)) continue;
      if (CopyJournal::RemoveRecordedCopy(*entry.copy, &out.removed))
        CopyJournal::Forget(entry.path);
      else
        ++out.keptForLater;
      continue;
    }
    if (!entry.inPlace) {
      // Not a whole entry of this program's: it names nothing that can be trusted.
      CopyJournal::Forget(entry.path);
      continue;
    }
    if (Settle(*entry.inPlace, &out) == Settled::Done) {
      CopyJournal::Forget(entry.path);
      continue;
    }
    ++out.keptForLater;
    keep << QFile::encodeName(entry.inPlace->newVersion) << QFile::encodeName(entry.inPlace->undo);
    if (!entry.inPlace->told) {
      InPlace told = *entry.inPlace;
      told.told = true;
      CopyJournal::Rewrite(entry.path, told);
    }
  }
  CopyJournal::ForgetEndedRuns();
  return out;
}

}  // namespace trackfile
