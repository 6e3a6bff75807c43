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
#include <memory>
#include <optional>

#include "trackfile/journal/JournalRecord.h"

namespace trackfile::CopyJournal {

// A name for a copy of a track whose extension is `suffix` (with its dot, or empty): ".quavero-",
// six letters or digits and the extension, hidden and still known to file-type detection.
QString NewCopyName(const QString& suffix);

// A new, empty copy in the open folder `folder` under a name of NewCopyName(suffix), recorded: its name
// before it is made, its identity before the caller puts data in; where the disk makes a file without a
// name, one entry written once holds both before the file is named. Its descriptor (read and write), or
// -1 with the errno in `error`, and `unrecorded` set when the journal could not record it. `path` and
// `entry` name it and its record.
struct Recording;
struct Copy {
  int fd = -1;
  QString name;
  QString path;
  QString entry;
  bool unnamed = false;                  // made without a name (StartCopy), not yet given `name`
  std::shared_ptr<Recording> recording;  // with `unnamed`: its record and name, while they are being made
};
Copy MakeCopy(int folder, const QString& suffix, int* error, bool* unrecorded = nullptr);
// As MakeCopy, but where the disk makes a file without a name the copy comes without one (`unnamed`), its
// entry written and synced meanwhile on a thread of its own, which names the copy once the entry is on the
// disk: the caller may fill it at once, since a file without a name leaves nothing behind a cut.
Copy StartCopy(int folder, const QString& suffix, int* error, bool* unrecorded = nullptr);
// Waits until a copy StartCopy made without a name has its record and its name, and names it here where
// its name was taken meanwhile (nothing to do for any other). 0, or the errno, with `unrecorded` set when the journal
// could not record it; the caller removes the copy then (RemoveCopy), which frees it.
int NameCopy(int folder, Copy* copy, bool* unrecorded = nullptr);
// Removes the copy from its folder, wherever that folder has gone, and closes it. Its record goes with it
// once the copy is gone, its removal synced to the disk: a copy that cannot be removed now (its disk or
// share gone) stays recorded, so that a later settling removes it.
void RemoveCopy(int folder, Copy* copy);

// Syncs the names in the open folder (a file renamed or removed there), so that a power cut cannot bring
// back what a record is about to stop naming; a folder opened only to be passed through is opened anew
// to be synced, or, where it cannot be, its whole file system is, through `file` (a file there, or -1).
// False when the disk fails it.
bool NamesDurable(int folder, int file);

// Records the copy at `copyPath` (absolute), the file of identity `device`/`inode`, and where the file
// system that holds it is mounted: only that very file is ever removed for the entry. 0 (also when there is
// no journal) with the entry in `entry`, or the errno.
int Record(const QString& copyPath, quint64 device, quint64 inode, QString* entry);

// The path an open folder has now, no link on the way; empty when it has none.
QString PathOf(int folder);

// Opens the file at `path` (open's `flags`: O_RDONLY or O_RDWR) only when it is a regular file: a link is
// not followed, and anything else (a FIFO, a device, a folder) is looked at, never opened. -1 with errno
// otherwise (ENOENT when nothing is there, EINVAL when something of another kind is).
int OpenRegular(const QString& path, int flags);

// Records an in-place write (a summed record) in an entry of its own.
int RecordInPlace(const JournalRecord::InPlace& write, QString* entry);
// Rewrites the entry whole with `write` (what was found, what the user was told).
int Rewrite(const QString& entry, const JournalRecord::InPlace& write);
// Adds that the user was told `told` to an entry that cannot be trusted, leaving its text as it is.
int MarkDamagedTold(const QString& entry, const QString& told);

// The record is done with: the copy has become the track or is gone, the in-place write is finished
// or undone.
void Forget(const QString& entry);

// --- what runs that have ended left ---

struct Entry {
  QString path;  // the entry itself
  std::optional<JournalRecord::CopyRecord> copy;
  std::optional<JournalRecord::InPlace> inPlace;  // neither: not a whole entry of this program's
  // An entry of a summed record whose own sum does not hold: what it seems to say (the fields that could be
  // read), to be trusted in nothing.
  std::optional<JournalRecord::InPlace> damaged;
  QString told;   // with `damaged`: what the user was told of it
  QString found;  // with `damaged`: kTheirs where an earlier settling found the track the user's
};
// The entries of runs that have ended (no living run holds their lock), and with `thisRun` this run's
// too, at most a bounded number at a time; in-place writes first. Entries of ended runs cut short before
// they became whole are removed.
QList<Entry> EndedRunsEntries(bool thisRun = false);
// The entry at `path` as EndedRunsEntries reads it; nothing when it is not there.
std::optional<Entry> ReadEntry(const QString& path);
// Removes the copy a record names when it is the very one recorded: a regular file of the copies' name
// pattern (not a link), in the folder the record names, reached without a link on the way, of the inode
// recorded (or empty, when recorded by its name alone). Where the recorded device is not mounted now (the
// disk came back under another number), or the file system numbers its files anew at each mount (FUSE, a
// share), the random name recorded before the copy was made tells. A copy absent from its folder is gone
// once that folder is on the disk it was made on (its device, or mounted where that disk was), whatever
// the device number now; false while it cannot be reached, or its folder is the bare mount point of a disk
// not mounted now: its record stays. Anything else at the path in the journal's own folder, of whatever
// kind, is moved out of it (`movedAside`), never opened or removed.
bool RemoveRecordedCopy(const JournalRecord::CopyRecord& copy, QStringList* removed, QStringList* movedAside = nullptr);
// Removes the copy at `path` (of the copies' name pattern, reached as above) when `ours` finds its open
// file to be the one a record means. False when something there could not be removed now, its folder
// not being there included (a disk not mounted): its record stays. Anything there that is not the one
// meant, in the journal's own folder, is moved out of it as above.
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
