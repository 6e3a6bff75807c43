#pragma once

// What the journal records of a write into a track: a copy of the track (a new version, an undo file)
// by its path and identity, and a write in place with all it takes to finish it or to undo it.
//
// An in-place record is of one of two kinds, and is called by that kind's name everywhere:
//  - a summed record, which this program writes: it holds the sums of both versions' pieces and a sum of
//    its own text, so that a damaged record, and a damaged piece of any file it names, is known as damaged;
//    its undo file ends with a copy of it (JournalText::UndoTrailer);
//  - a bare record, which runs of earlier versions wrote: no sums, no sum of its own text and no copy in its
//    undo file; its files are known by their identity alone.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "trackfile/journal/PieceSums.h"

namespace trackfile::JournalRecord {

struct CopyRecord {
  QByteArray path;
  bool made = false;  // false: recorded before its copy was made
  quint64 device = 0;
  quint64 inode = 0;
  // Where the file system the copy was made on was mounted then; empty in the records of earlier runs.
  // Whether its folder lies on that disk now is told by this, not by the device number, which a disk
  // that comes back (another loop device, a btrfs mount) may change.
  QByteArray mount;
};

// An in-place write about to change a track, recorded once everything to finish it and to undo it is
// on the disk. The undo file holds the old bytes from `prefix` on (`undoOld` of them: up to the shared
// end when the size stays, to the old end when it changes), then the new bytes between the shared start
// and end (`redo` of them), then, in a summed record's, the record itself.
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
  qint64 redo = -1;      // -1 in a bare record of the earliest runs, whose undo file held no new bytes
  PieceSums::Sums sums;  // none (`piece` 0) in a bare record
  // What a settling found that the next one keeps to: kTheirs, kDone; empty while nothing is settled.
  QString found;
  QString told;  // what the user was last told of the track (a notice's key); empty: nothing
  bool Summed() const { return sums.piece > 0; }
  // Where the write ends in the track, and where the old bytes the undo file keeps end.
  qint64 NewEnd() const { return oldSize == newSize ? newSize - suffix : newSize; }
  qint64 OldEnd() const { return prefix + undoOld; }
};

// The file at the track's place is the user's (another file, another tag): left as it is, and the record
// kept until the user has been told.
inline const QString kTheirs = QStringLiteral("theirs");
// Settled: the track is whole and is never looked at again for this write; only its files are left to go.
inline const QString kDone = QStringLiteral("done");

}  // namespace trackfile::JournalRecord
