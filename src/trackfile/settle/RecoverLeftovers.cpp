// Settling what writes into tracks left in the journal: at the start, what ended runs left; while the
// program runs, after a disk comes and goes, this run's own too. A write in place that was cut off is
// finished or undone only onto the very bytes it left; a track that is anything else was changed by
// someone after the cut and is theirs, and what a settling found of it holds for every later one. Nothing
// that could still mend a track is removed, a record and the files it names go together (the record
// marked done first), and nothing is marked told before the user has seen it (Told).
//
// The settling's order, each step with its function (the helpers each calls are beside its code):
//
//  1. At start-up App's StartCopyJournal calls SetJournalFolder (this run's lock in the journal's folder),
//     then SettleLeftovers (SettleLeftovers.cpp).
//  2. SettleLeftovers finds the file systems the journal's entries are settled on
//     (LeftoversByFileSystem::FileSystems), at a start the journal's own too, and those of writes waiting
//     to be read back (ReadBack::FileSystems), and runs RecoverLeftovers(thisRun, fs) for each on that file
//     system's lane (RunWork); again, with this run's writes, after each burst of mounts and unmounts, so
//     that a track whose disk comes back is mended while the program runs.
//  3. RecoverLeftovers reads the entries (CopyJournal::EndedRunsEntries: this run's too with `thisRun`, but
//     those that work still running holds; an entry of a summed record holds only when its own sum does,
//     JournalText::CheckHolds) and keeps those of its file system (LeftoversByFileSystem::On).
//  4. Each in-place write, by its entry (Pass::Settle): one that reads as a bare record but is what is left
//     of a summed one is settled by the record its undo file ends with (SummedFromUndo,
//     JournalText::ReadUndoTrailer); one marked done only has its files go (LetFilesGo); one marked the
//     user's (kTheirs) is kept so by every later settling; any other is settled by SettleBySums::Settle, a
//     bare record's by SettleByBytes::Settle (SettleWrite; the two kinds: JournalRecord.h); a track whose
//     tags were changed since, over audio the cut left mixed, has its audio mended under them
//     (UnderTheirTag::Settle). What each file was found to hold is remembered while it stays as it was
//     (ExaminedFiles), so that a mount change reads only what changed.
//  5. A write settled has its entry marked done (JournalRecord::kDone), then its files removed
//     (LetFilesGo, CopyJournal::RemoveCopyAt), then its entry (CopyJournal::Forget); a track found to be
//     the user's has that marked (kTheirs); one that cannot be mended now keeps its entry and the files
//     that can mend it, and is told (Leftovers::damaged).
//  6. An entry whose own sum fails is trusted in nothing (Pass::SettleDamaged): the record its undo file
//     ends with stands in for it; else it is kept, and told.
//  7. An undo file whose entry was lost, which ends with its record, is settled by it (Pass::SettleOrphan).
//  8. Each copy entry that no write still needs goes with its copy (CopyJournal::RemoveRecordedCopy), then
//     the lock files of ended runs (CopyJournal::ForgetEndedRuns); a file in the journal's folder that is
//     none of the program's is moved out of it, never removed.
//  9. A write whose track could not be read back where it is (RecheckWhenBack) is read again by each
//     settling of the disk it lies on while the program runs (ReadBack::Recheck: Leftovers::landed,
//     notLanded).
// 10. What was found waits for its box, and is not told again meanwhile (Waiting). Once the user has closed
//     it (a quit that closes it does not count), App calls Told, or LetGo where the user let the files of a
//     track that is not at its path go.
//
// No single file decides: a piece of the undo file or the new version is used only where it sums to
// what the record says, and a piece of the track is old or new by its sum; a byte is the user's only
// where intact bytes of both versions say it is neither, and where one is damaged or gone, it cannot be
// told. The track, known by these bytes at its recorded path or in its folder, whatever its device and
// inode now, shorter than both versions too (a file system that lost its data), is finished from
// whichever intact file holds each piece, or undone where only the old bytes are intact; the cut's bytes
// under the user's tags or before what the user added at the end are mended under them; anything else
// (another file copied over it, a tag editor's change) is the user's: left exactly as it is. Its undo file
// and new version go only on proof that no track needs them: the track holds a version's whole audio, or
// the user chose to let them go in a box that says what they hold; a track whose audio is neither
// version's (another song in its place, bytes the settling cannot place) keeps them, and the user is told
// where they are (Damaged::Why::Changed). A track moved elsewhere is looked for by its inode. An entry
// whose own sum fails is trusted in nothing: the record its undo file ends with stands in for it, and
// an undo file whose entry was lost settles by that record. A track that cannot be found (moved
// elsewhere, deleted, its disk not there, not among as many files of its folder as are looked at), that
// cannot be written now, whose bytes cannot be told, or that nothing intact is left to mend, keeps its
// entry and the files that can mend it. What the user must know is told once for each reason, and marked
// so only once the box was seen; a reason that holds later is told again. A bare record is settled by the
// identity of its files and the track's bytes; a byte that neither of its files holds keeps them, and is
// told. What a living run holds is left to it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <mutex>
#include <optional>

#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/JournalText.h"
#include "trackfile/journal/TrackWork.h"
#include "trackfile/settle/LeftoversByFileSystem.h"
#include "trackfile/settle/ReadBack.h"
#include "trackfile/settle/SettleByBytes.h"
#include "trackfile/settle/SettleBySums.h"

namespace trackfile {

namespace {

using JournalRecord::InPlace;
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
    case Damaged::Why::Changed: return QStringLiteral("changed");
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
    case Verdict::Changed: return Damaged::Why::Changed;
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
    // Found to be the user's by an earlier settling: left so, whatever became of a witness since; unless a
    // start finds that the track needs its files after all (an earlier run marked it so on no proof).
    std::optional<InPlaceWrite::Settled> again;
    if (w.found == kTheirs) {
      if (!thisRun) again = SettleWrite(w);
      if (!again || (again->verdict != Verdict::Changed && !(again->Done() && again->verdict != Verdict::LeftAlone))) {
        Keep(w);
        if (!Waiting(entry)) {
          out.leftAlone << w.track;
          out.leftAloneEntries << entry;
        }
        return;
      }
      w.found.clear();
      if (!entry.isEmpty()) CopyJournal::Rewrite(entry, w);
    }
    // A track found but that nothing intact can mend, or that holds audio neither version's, is looked at
    // again at the next start, not each time a disk comes or goes.
    if (thisRun && (w.told == KeyOf(Damaged::Why::Damaged) || w.told == KeyOf(Damaged::Why::Changed))) {
      Keep(w);
      ++out.keptForLater;
      return;
    }
    const InPlaceWrite::Settled settled = again ? *again : SettleWrite(w);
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
      // What this settling found holds for the next ones: the track holds a version's whole audio.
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
  ReadBack::Recheck(&pass.out, only);
  const std::lock_guard<std::mutex> lock(gMutex);
  for (const Damaged& d : pass.out.damaged) gWaiting.insert(d.entry, pass.out.fileSystem);
  for (const QString& entry : pass.out.leftAloneEntries) gWaiting.insert(entry, pass.out.fileSystem);
  return pass.out;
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
    if ((d.why != Damaged::Why::Missing && d.why != Damaged::Why::Changed) || !entry || !entry->inPlace) {
      rest.damaged << d;
      continue;
    }
    // A track that came back meanwhile, or that can be mended now, is settled as usual, and kept where it
    // cannot be now; else what could mend it goes, as the user chose.
    const InPlace& w = *entry->inPlace;
    const InPlaceWrite::Settled settled = SettleWrite(w);
    if (settled.verdict != Verdict::Missing && settled.verdict != Verdict::Changed && !settled.Done()) {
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
