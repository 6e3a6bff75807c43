#pragma once

// What a write into a track leaves on the disk while it runs, recorded in a journal before it exists:
// the copies of tracks (new versions and the undo files of in-place writes), and the in-place writes
// themselves. One small entry file per record, in a folder of the program's own; its name starts with
// the run that made it, and each run holds a lock file of its own there while it lives, so that a start
// settles only what runs that have ended left.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "trackfile/PieceSums.h"

namespace trackfile::CopyJournal {

// A name for a copy of a track whose extension is `suffix` (with its dot, or empty): ".quavero-",
// six letters or digits and the extension, hidden and still known to file-type detection.
QString NewCopyName(const QString& suffix);

// A new, empty copy in the open folder `folder` under a name of NewCopyName(suffix), recorded: its name
// before it is made, its identity before the caller puts data in. Its descriptor (read and write), or
// -1 with the errno in `error`, and `unrecorded` set when the journal could not record it. `path` and
// `entry` name it and its record.
struct Copy {
  int fd = -1;
  QString name;
  QString path;
  QString entry;
};
Copy MakeCopy(int folder, const QString& suffix, int* error, bool* unrecorded = nullptr);
// Removes the copy from its folder, wherever that folder has gone, and closes it. Its record goes with it
// once the copy is gone: a copy that cannot be removed now (its disk or share gone) stays recorded, so
// that a later settling removes it.
void RemoveCopy(int folder, Copy* copy);

// Records the copy at `copyPath` (absolute), the file of identity `device`/`inode`: only that very file
// is ever removed for the entry. 0 (also when there is no journal) with the entry in `entry`, or the errno.
int Record(const QString& copyPath, quint64 device, quint64 inode, QString* entry);

// The path an open folder has now, no link on the way; empty when it has none.
QString PathOf(int folder);

// An in-place write about to change a track, recorded once everything to finish it and to undo it is
// on the disk. The undo file holds the old bytes from `prefix` on (`undoOld` of them: up to the shared
// end when the size stays, to the old end when it changes), then the new bytes between the shared start
// and end (`redo` of them; -1 in entries of older runs, which had none), then, from this version on, the
// record itself (JournalText::UndoTrailer). From this version on the record holds the sums of both
// versions' pieces and a sum of its own text; older runs' records have neither.
struct InPlace {
  QString track;  // the track's path
  quint64 trackDevice = 0;
  quint64 trackInode = 0;
  qint64 oldSize = 0;
  qint64 newSize = 0;
  qint64 prefix = 0;   // the bytes both versions share at their start: never written
  qint64 suffix = 0;   // ... at their end
  QString newVersion;  // the whole new version, a recorded copy
  quint64 newDevice = 0;
  quint64 newInode = 0;
  QString undo;  // a recorded copy
  quint64 undoDevice = 0;
  quint64 undoInode = 0;
  qint64 undoOld = 0;
  qint64 redo = -1;
  PieceSums::Sums sums;  // none (`piece` 0) in records of older runs
  QString told;          // what the user was last told of the track (a notice's key); empty: nothing
  // Where the write ends in the track, and where the old bytes the undo file keeps end.
  qint64 NewEnd() const { return oldSize == newSize ? newSize - suffix : newSize; }
  qint64 OldEnd() const { return prefix + undoOld; }
};
int RecordInPlace(const InPlace& write, QString* entry);
// Rewrites the entry whole with `write` (the user told, say).
int Rewrite(const QString& entry, const InPlace& write);
// Adds that the user was told `told` to an entry that cannot be trusted, leaving its text as it is.
int MarkDamagedTold(const QString& entry, const QString& told);

// The record is done with: the copy has become the track or is gone, the in-place write is finished
// or undone.
void Forget(const QString& entry);

// --- what runs that have ended left ---

struct CopyRecord {
  QByteArray path;
  bool made = false;  // false: recorded before its copy was made
  quint64 device = 0;
  quint64 inode = 0;
};
struct Entry {
  QString path;  // the entry itself
  std::optional<CopyRecord> copy;
  std::optional<InPlace> inPlace;  // neither: not a whole entry of this program's
  // An in-place entry whose own sum does not hold: what it seems to say (the fields that could be read),
  // to be trusted in nothing.
  std::optional<InPlace> damaged;
  QString told;  // with `damaged`: what the user was told of it
};
// The entries of runs that have ended (no living run holds their lock), and with `thisRun` this run's
// too, at most a bounded number at a time; in-place writes first. Entries of ended runs cut short before
// they became whole are removed.
QList<Entry> EndedRunsEntries(bool thisRun = false);
// The entry at `path` as EndedRunsEntries reads it; nothing when it is not there.
std::optional<Entry> ReadEntry(const QString& path);
// Removes the copy a record names when it is the very one recorded: a regular file of the copies' name
// pattern (not a link), in the folder the record names, reached without a link on the way, of the
// identity recorded (or empty, when recorded by its name alone). While the recorded device is not mounted
// (the disk came back under another number, its inode numbers its own), the random name recorded before
// the copy was made tells. False when it cannot be reached now, and while the copy is not in a folder that lies on
// another device than the one it was made on (the mount point of a disk not mounted now): its record stays. Something
// else at the path in the journal's own folder is moved out of it (`movedAside`), never removed.
bool RemoveRecordedCopy(const CopyRecord& copy, QStringList* removed, QStringList* movedAside = nullptr);
// Removes the copy at `path` (of the copies' name pattern, reached as above) when `ours` finds its open
// file to be the one a record means. False when something there could not be removed now, its folder
// not being there included (a disk not mounted): its record stays. A file there that is not the one meant,
// in the journal's own folder, is moved out of it as above.
bool RemoveCopyAt(const QString& path, const std::function<bool(int fd)>& ours, QStringList* removed,
                  QStringList* movedAside = nullptr);
// The lock files of runs that have ended and left no entry are removed.
void ForgetEndedRuns();

// While on, the entries this thread records are held by its work: a settling of this run's entries
// (EndedRunsEntries with `thisRun`) leaves them to it. Off lets them go: the work has ended.
void HoldEntriesOfThisThread(bool on);

// The run this process is, as it starts the names of its entries.
QString RunId();

}  // namespace trackfile::CopyJournal
