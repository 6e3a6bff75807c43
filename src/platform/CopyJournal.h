#pragma once

// What a write into a track leaves on the disk while it runs, recorded in a journal before it exists:
// the copies of tracks (new versions and the bytes an in-place write replaces), and the in-place
// writes themselves. A run killed in the middle leaves nothing the next start does not know of; that
// start finishes the in-place writes and removes the copies, and never any other file. One small entry
// file per record, in a folder of the program's own; its name starts with the run that made it.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace platform::copyjournal {

enum class FolderState {
  Ready,       // a folder of this user's own (made when missing)
  MovedAside,  // something else was at its path: moved aside and a fresh folder made
  Unusable,    // neither: nothing can be recorded
};
struct FolderCheck {
  FolderState state = FolderState::Ready;
  QString aside;  // where what stood at the path went
  int error = 0;  // why the folder is unusable
};

// Makes `folder` the journal's folder. Only a real folder owned by this user is used as it is;
// anything else at the path (a link, a file, a FIFO, another user's folder) is moved aside under its
// name, a dot and the time, and a fresh folder made. An empty path: nothing is recorded (tests).
FolderCheck SetFolder(const QString& folder);
QString Folder();

// A name for a copy of a track whose extension is `suffix` (with its dot, or empty): ".quavero-",
// six letters or digits and the extension, hidden and still known to file-type detection.
QString NewCopyName(const QString& suffix);

// Records the copy at `copyPath` (absolute), the file of identity `device`/`inode`, on the disk before
// any data goes into it: only that very file is ever removed for the entry. 0 (also when there is no
// journal) with the entry in `entry`, or the errno that kept it from being recorded.
int Record(const QString& copyPath, quint64 device, quint64 inode, QString* entry);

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
// Removes the copy from its folder, wherever that folder has gone, and its record; closes it.
void RemoveCopy(int folder, Copy* copy);

// The path an open folder has now, no link on the way; empty when it has none.
QString PathOf(int folder);

// An in-place write about to change a track, recorded once everything to finish it and to undo it is
// on the disk: the whole new version and the bytes of the track it replaces.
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
  QString undo;  // the old bytes between prefix and suffix, a recorded copy
  quint64 undoDevice = 0;
  quint64 undoInode = 0;
};
int RecordInPlace(const InPlace& write, QString* entry);

// The record is done with: the copy has become the track or is gone, the in-place write is finished
// or undone.
void Forget(const QString& entry);

struct Leftovers {
  QStringList removed;    // copies removed
  QStringList finished;   // tracks whose in-place write was finished
  QStringList abandoned;  // tracks whose in-place write could not be finished (the track was replaced)
  int keptForLater = 0;   // records whose files cannot be reached now
};

// Settles what earlier runs recorded and left: in-place writes are finished first (the track is
// brought to its new version), then copies are removed. A copy is removed only when it is a regular
// file of the copies' name pattern (not a link), in the folder its entry names, reached without a link
// on the way, and the very file the entry recorded. An entry is kept for a later start only when its
// files cannot be reached now. A copy recorded by its name alone (a run killed between making it and
// recording its identity) is removed only while it is empty. Never call it while another run of the
// program may still write (hold
// the single-instance lock), nor beside a write of this run.
Leftovers RecoverLeftovers();

// The run this process is, as it starts the names of its entries.
QString RunId();

}  // namespace platform::copyjournal
