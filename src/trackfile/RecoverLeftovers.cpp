// Settling what writes into tracks left in the journal: at the start, what ended runs left; while the
// program runs, after a disk comes and goes, this run's own too. A write in place that was cut off is
// finished or undone only onto the very bytes it left; a track that is anything else was changed by
// someone after the cut and is theirs, and what a settling found of it holds for every later one. Nothing
// that could still mend a track is removed, a record and the files it names go together (the record
// marked done first), and nothing is marked told before the user has seen it (Told).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <mutex>
#include <optional>

#include "trackfile/CopyJournal.h"
#include "trackfile/JournalText.h"
#include "trackfile/LeftoversByFileSystem.h"
#include "trackfile/MountTable.h"
#include "trackfile/SettleByBytes.h"
#include "trackfile/SettleBySums.h"
#include "trackfile/TrackFile.h"
#include "trackfile/TrackWork.h"

namespace trackfile {

namespace {

using CopyJournal::InPlace;
using JournalRecord::kDone;
using JournalRecord::kTheirs;
using Damaged = Leftovers::Damaged;
using Verdict = InPlaceWrite::Settled::Verdict;

// Entries whose notice waits for its box: settled again meanwhile, never told twice. Each with the file
// system settled (0: all at once).
std::mutex gMutex;
QHash<QString, FileSystem> gWaiting;

bool Waiting(const QString& entry) {
  const std::lock_guard<std::mutex> lock(gMutex);
  return gWaiting.contains(entry);
}

// The key an entry is marked told by, for each kind of notice: a later notice of another kind is told.
QString KeyOf(Damaged::Why why) {
  switch (why) {
    case Damaged::Why::Missing: return QStringLiteral("missing");
    case Damaged::Why::Unwritable: return QStringLiteral("unwritable");
    case Damaged::Why::Unsearched: return QStringLiteral("unsearched");
    case Damaged::Why::Unsure: return QStringLiteral("unsure");
    case Damaged::Why::Damaged: return QStringLiteral("damaged");
    case Damaged::Why::Record: return QStringLiteral("record");
  }
  return QString();
}

// Each copy the journal records, with the entries that record it.
using CopyEntries = QHash<QByteArray, QStringList>;
CopyEntries CopiesOf(const QList<CopyJournal::Entry>& entries) {
  CopyEntries copies;
  for (const CopyJournal::Entry& entry : entries)
    if (entry.copy) copies[entry.copy->path] << entry.path;
  return copies;
}

// Why a track that could not be settled now is kept, as the user is told.
Damaged::Why WhyOf(Verdict verdict) {
  switch (verdict) {
    case Verdict::Unwritable: return Damaged::Why::Unwritable;
    case Verdict::Unsearched: return Damaged::Why::Unsearched;
    case Verdict::Unsure: return Damaged::Why::Unsure;
    case Verdict::Damaged: return Damaged::Why::Damaged;
    default: return Damaged::Why::Missing;
  }
}

// A recorded write settled by the sums a summed record holds, or, a bare record, by its bytes.
InPlaceWrite::Settled SettleWrite(const InPlace& w) {
  return w.Summed() ? SettleBySums::Settle(w) : SettleByBytes::Settle(w);
}

// The record an undo file at `path` ends with, when it is whole.
std::optional<InPlace> TrailerAt(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const int fd = CopyJournal::OpenRegular(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::optional<InPlace> trailer = JournalText::ReadUndoTrailer(fd);
  ::close(fd);
  return trailer;
}

// What is left of a summed record that lost its tail at a line end reads as a bare record: the record its
// undo file ends with, when that is this write's, settles it whatever the entry says.
std::optional<InPlace> SummedFromUndo(const InPlace& w) {
  if (w.Summed()) return std::nullopt;
  std::optional<InPlace> trailer = TrailerAt(w.undo);
  if (!trailer || trailer->undo != w.undo || trailer->track != w.track) return std::nullopt;
  trailer->found = w.found;
  trailer->told = w.told;
  return trailer;
}

// Removes the undo file and the new version of a write done with, where each is the very file recorded
// or, on a disk that came back under other numbers, holds what the record says; and their records. A file
// in the journal's folder that is neither goes out of it (`movedAside`). True once neither of them is left
// (what else stands at their paths is not theirs to remove).
bool RemoveFiles(const InPlace& w, const CopyEntries& copies, QStringList* removed, QStringList* movedAside) {
  const auto same = [](int fd, quint64 device, quint64 inode) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
  };
  const bool sums = w.sums.piece > 0;
  const bool undoGone = CopyJournal::RemoveCopyAt(
      w.undo, [&](int fd) { return same(fd, w.undoDevice, w.undoInode) || (sums && SettleBySums::IsUndoFile(fd, w)); },
      removed, movedAside);
  const bool freshGone = CopyJournal::RemoveCopyAt(
      w.newVersion,
      [&](int fd) { return same(fd, w.newDevice, w.newInode) || (sums && SettleBySums::IsNewVersion(fd, w)); }, removed,
      movedAside);
  // Nothing at the path, of any kind (a link to a file elsewhere is something).
  const auto absent = [](const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
  };
  for (const auto& [path, gone] : {std::pair{w.undo, undoGone}, std::pair{w.newVersion, freshGone}})
    if (gone && absent(path))
      for (const QString& entry : copies.value(QFile::encodeName(path))) CopyJournal::Forget(entry);
  return undoGone && freshGone;
}

// The write is done with: its entry is marked so first, so that a cut while its files go leaves a record
// that only has them removed, never one that settles the track again; the entry goes once they have.
void LetFilesGo(const QString& entry, InPlace w, const CopyEntries& copies, QStringList* removed,
                QStringList* movedAside = nullptr) {
  if (!entry.isEmpty() && w.found != kDone) {
    w.found = kDone;
    if (CopyJournal::Rewrite(entry, w) != 0) return;
  }
  if (RemoveFiles(w, copies, removed, movedAside)) CopyJournal::Forget(entry);
}

// Writes that went to their end into tracks that could not be read back, by address, with their lyrics.
std::mutex gUnconfirmedMutex;
QList<std::pair<QString, QString>> gUnconfirmed;

// Each of those tracks on `only` now (all, without it) that can be read is told with the lyrics or without;
// the rest wait. Another disk's are left to its own settling: it may hang.
void Recheck(Leftovers* out, std::optional<FileSystem> only) {
  QList<std::pair<QString, QString>> writes;
  {
    const std::lock_guard<std::mutex> lock(gUnconfirmedMutex);
    writes.swap(gUnconfirmed);
  }
  const MountTable::Snapshot mounts;
  QList<std::pair<QString, QString>> waiting;
  for (const auto& [url, lyrics] : writes) {
    if (only && mounts.DeviceAt(QUrl(url).toLocalFile()) != *only) {
      waiting << std::pair{url, lyrics};
      continue;
    }
    const TrackFileLyrics now = TagLibLyricsStore().Read(url);
    if (now.because == NoLyricsBecause::Missing || now.because == NoLyricsBecause::Unreadable) {
      waiting << std::pair{url, lyrics};
      continue;
    }
    (now.canCarry && now.lyrics == lyrics ? out->landed : out->notLanded) << QUrl(url).toLocalFile();
  }
  const std::lock_guard<std::mutex> lock(gUnconfirmedMutex);
  for (const auto& write : waiting)
    if (std::none_of(gUnconfirmed.begin(), gUnconfirmed.end(), [&](const auto& w) { return w.first == write.first; }))
      gUnconfirmed << write;
}

struct Pass {
  bool thisRun = false;
  Leftovers out;
  CopyEntries copies;
  QSet<QByteArray> keep;  // copies that can still mend a track, or wait for the user to be told
  QSet<QString> settledUndos;

  void Keep(const InPlace& w) { keep << QFile::encodeName(w.newVersion) << QFile::encodeName(w.undo); }

  // Settles one recorded write; `entry` empty for one read off its undo file, whose entry was lost.
  void Settle(QString entry, InPlace w, bool orphan) {
    TrackWork::WorkingOn(w.track);
    settledUndos << w.undo;
    if (const std::optional<InPlace> summed = SummedFromUndo(w)) {
      w = *summed;
      if (!entry.isEmpty()) CopyJournal::Rewrite(entry, w);
    }
    if (w.found == kDone) {
      LetFilesGo(entry, w, copies, &out.removed, &out.movedAside);
      return;
    }
    // Found to be the user's by an earlier settling: left so, whatever became of a witness since.
    if (w.found == kTheirs) {
      Keep(w);
      if (!Waiting(entry)) {
        out.leftAlone << w.track;
        out.leftAloneEntries << entry;
      }
      return;
    }
    // A track found but that nothing intact can mend is looked at again at the next start, not each time
    // a disk comes or goes.
    if (thisRun && w.told == KeyOf(Damaged::Why::Damaged)) {
      Keep(w);
      ++out.keptForLater;
      return;
    }
    const InPlaceWrite::Settled settled = SettleWrite(w);
    if (settled.Done() && settled.verdict != Verdict::LeftAlone) {
      if (settled.verdict == Verdict::Finished) out.finished << settled.track;
      if (settled.verdict == Verdict::Undone) out.undone << settled.track;
      LetFilesGo(entry, w, copies, &out.removed, &out.movedAside);
      return;
    }
    // What the user is still to see keeps its record: one read off the undo file gets a new one.
    if (entry.isEmpty() && CopyJournal::RecordInPlace(w, &entry) != 0) entry.clear();
    Keep(w);
    if (settled.verdict == Verdict::LeftAlone) {
      // What this settling found holds for the next ones.
      w.found = kTheirs;
      if (!entry.isEmpty()) CopyJournal::Rewrite(entry, w);
      if (Waiting(entry)) return;
      out.leftAlone << settled.track;
      out.leftAloneEntries << entry;
      return;
    }
    ++out.keptForLater;
    const Damaged::Why why = WhyOf(settled.verdict);
    // A write of this run that its disk cut off was told of by its own box.
    const bool own = thisRun && !orphan && QFileInfo(entry).fileName().startsWith(CopyJournal::RunId());
    if (w.told == KeyOf(why) || Waiting(entry) || (own && why == Damaged::Why::Missing)) return;
    // Only files still there are named as kept.
    const auto there = [](const QString& path) { return QFileInfo::exists(path) ? path : QString(); };
    out.damaged.append({settled.track, there(w.undo), there(w.newVersion), why, settled.damaged, entry, settled.error});
  }

  // An entry whose own sum does not hold is trusted in nothing: its undo file, when it ends with its
  // record, stands in for it; else it and all it seems to name are kept, and the user told.
  void SettleDamaged(const CopyJournal::Entry& entry) {
    const InPlace& seeming = *entry.damaged;
    std::optional<InPlace> trailer = TrailerAt(seeming.undo);
    if (trailer && trailer->undo == seeming.undo) {
      trailer->told = entry.told;
      trailer->found = entry.found;
      CopyJournal::Rewrite(entry.path, *trailer);
      Settle(entry.path, *trailer, false);
      return;
    }
    Keep(seeming);
    ++out.keptForLater;
    if (entry.told == KeyOf(Damaged::Why::Record) || Waiting(entry.path)) return;
    out.damaged.append(
        {seeming.track, seeming.undo, seeming.newVersion, Damaged::Why::Record, {entry.path}, entry.path});
  }

  // A recorded undo file that no whole entry claims, but which ends with its record: its entry was lost.
  void SettleOrphan(const CopyJournal::Entry& entry, const QList<CopyJournal::Entry>& damaged) {
    const QString path = QFile::decodeName(entry.copy->path);
    if (!path.endsWith(QStringLiteral(".undo")) || settledUndos.contains(path) || keep.contains(entry.copy->path))
      return;
    const std::optional<InPlace> w = TrailerAt(path);
    if (!w || w->undo != path) return;
    // A damaged entry of this write is superseded by it.
    for (const CopyJournal::Entry& d : damaged)
      if (d.damaged->track == w->track || d.damaged->newVersion == w->newVersion) {
        CopyJournal::Forget(d.path);
        out.damaged.removeIf([&](const Damaged& told) { return told.entry == d.path; });
      }
    Settle(QString(), *w, true);
  }
};

}  // namespace

Leftovers RecoverLeftovers(bool thisRun, std::optional<FileSystem> only) {
  // A start's settling comes before any notice of this run's is shown.
  if (!thisRun) {
    const std::lock_guard<std::mutex> lock(gMutex);
    gWaiting.removeIf([&](const auto& waiting) { return !only || waiting.value() == *only; });
  }
  Pass pass;
  pass.thisRun = thisRun;
  pass.out.fileSystem = only.value_or(0);
  QList<CopyJournal::Entry> entries = CopyJournal::EndedRunsEntries(thisRun);
  if (only) entries = LeftoversByFileSystem::On(*only, entries);
  pass.copies = CopiesOf(entries);
  QList<CopyJournal::Entry> damaged;
  for (const CopyJournal::Entry& entry : entries) {
    if (entry.inPlace) {
      pass.Settle(entry.path, *entry.inPlace, false);
    } else if (entry.damaged) {
      pass.SettleDamaged(entry);
      if (!pass.settledUndos.contains(entry.damaged->undo)) damaged << entry;
    } else if (!entry.copy) {
      // Not a whole entry of this program's: it names nothing that can be trusted.
      CopyJournal::Forget(entry.path);
    }
  }
  for (const CopyJournal::Entry& entry : entries)
    if (entry.copy && entry.copy->made) pass.SettleOrphan(entry, damaged);
  for (const CopyJournal::Entry& entry : entries) {
    if (!entry.copy || pass.keep.contains(entry.copy->path)) continue;
    TrackWork::WorkingOn(QFile::decodeName(entry.copy->path));
    if (CopyJournal::RemoveRecordedCopy(*entry.copy, &pass.out.removed, &pass.out.movedAside))
      CopyJournal::Forget(entry.path);
    else
      ++pass.out.keptForLater;
  }
  CopyJournal::ForgetEndedRuns();
  Recheck(&pass.out, only);
  const std::lock_guard<std::mutex> lock(gMutex);
  for (const Damaged& d : pass.out.damaged) gWaiting.insert(d.entry, pass.out.fileSystem);
  for (const QString& entry : pass.out.leftAloneEntries) gWaiting.insert(entry, pass.out.fileSystem);
  return pass.out;
}

namespace LeftoversByFileSystem {

QList<std::pair<FileSystem, QString>> Rechecks() {
  QList<std::pair<FileSystem, QString>> lanes;
  const std::lock_guard<std::mutex> lock(gUnconfirmedMutex);
  if (gUnconfirmed.isEmpty()) return lanes;
  const MountTable::Snapshot mounts;
  for (const auto& write : std::as_const(gUnconfirmed)) {
    const QString track = QUrl(write.first).toLocalFile();
    const FileSystem fs = mounts.DeviceAt(track);
    if (std::none_of(lanes.cbegin(), lanes.cend(), [&](const auto& lane) { return lane.first == fs; }))
      lanes << std::pair{fs, track};
  }
  return lanes;
}

}  // namespace LeftoversByFileSystem

void RecheckWhenBack(const QString& url, const QString& lyrics) {
  const std::lock_guard<std::mutex> lock(gUnconfirmedMutex);
  gUnconfirmed.removeIf([&](const auto& write) { return write.first == url; });
  gUnconfirmed << std::pair{url, lyrics};
}

void Told(const Leftovers& leftovers) {
  CopyEntries copies;
  if (!leftovers.leftAloneEntries.isEmpty()) copies = CopiesOf(CopyJournal::EndedRunsEntries(true));
  for (const Damaged& d : leftovers.damaged) {
    const std::optional<CopyJournal::Entry> entry = CopyJournal::ReadEntry(d.entry);
    if (entry && entry->inPlace) {
      InPlace told = *entry->inPlace;
      told.told = KeyOf(d.why);
      CopyJournal::Rewrite(d.entry, told);
    } else if (entry && entry->damaged) {
      CopyJournal::MarkDamagedTold(d.entry, KeyOf(d.why));
    }
  }
  QStringList removed;
  for (const QString& path : leftovers.leftAloneEntries) {
    const std::optional<CopyJournal::Entry> entry = CopyJournal::ReadEntry(path);
    if (entry && entry->inPlace) LetFilesGo(path, *entry->inPlace, copies, &removed);
  }
  const std::lock_guard<std::mutex> lock(gMutex);
  for (const Damaged& d : leftovers.damaged) gWaiting.remove(d.entry);
  for (const QString& entry : leftovers.leftAloneEntries) gWaiting.remove(entry);
}

void LetGo(const Leftovers& leftovers) {
  const CopyEntries copies = CopiesOf(CopyJournal::EndedRunsEntries(true));
  QStringList removed;
  Leftovers rest = leftovers;
  rest.damaged.clear();
  for (const Damaged& d : leftovers.damaged) {
    const std::optional<CopyJournal::Entry> entry = CopyJournal::ReadEntry(d.entry);
    if (d.why != Damaged::Why::Missing || !entry || !entry->inPlace) {
      rest.damaged << d;
      continue;
    }
    // A track that came back meanwhile is settled as usual, and kept where it cannot be now; else what
    // could mend it goes.
    const InPlace& w = *entry->inPlace;
    const InPlaceWrite::Settled settled = SettleWrite(w);
    if (settled.verdict != Verdict::Missing && !(settled.Done() && settled.verdict != Verdict::LeftAlone)) {
      rest.damaged << d;
      continue;
    }
    LetFilesGo(d.entry, w, copies, &removed);
    const std::lock_guard<std::mutex> lock(gMutex);
    gWaiting.remove(d.entry);
  }
  Told(rest);
}

}  // namespace trackfile
