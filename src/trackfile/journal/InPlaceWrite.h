#pragma once

// A track changed where it is: for a file with a second hard link, in a folder this user may not
// write, or one whose owner or attributes a new file could not be given. Nothing of the track is
// touched before the undo file (the old bytes the write changes, and the new ones) is on the disk and
// the journal records the write. A write cut off by a full disk or an I/O error is undone at once; one
// stopped by a quit is finished or undone, whichever is shorter; one cut off by a kill, a crash or a
// power cut is settled at the next start (RecoverLeftovers), as is one whose disk went away, as soon as it
// is back.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/SameEnd.h"

namespace trackfile::InPlaceWrite {

struct Outcome {
  int error = 0;              // 0: the track is the new version
  bool touched = false;       // with an error: the track could not be put back; the next start settles it
  bool unrecorded = false;    // with an error: the journal could not record the write; nothing was touched
  bool changed = false;       // with an error: the track did not hold what was written: another program wrote
  bool inUndoFolder = false;  // with an error: the undo file could not be made (in `undoFolder`)
};

// Makes the open track `track` (read and write; `trackPath` names it) into `newVersion`, a complete,
// synced and recorded copy at `newPath`. The undo file is made in `undoFolder`. On an error the track is
// put back as it was, its times included. `sameEnd` tells what the check of the new version found of both
// files' ends: bytes it compared byte for byte and found the same are not compared again, and where it
// summed them as it read them, a track whose size stays is not read for their sum again.
Outcome Write(int track, const QString& trackPath, int newVersion, const QString& newPath, const QString& undoFolder,
              const SameEnd& sameEnd = {});

// Called with the track's offset each time a piece of the write is in it (tests cut a write there).
void ObservePieces(std::function<void(qint64 offset)> observer);

// Asks a write under way to stop: one that changes a track now finishes or undoes itself, whichever is
// shorter; one that has not begun to never begins, and copies made on a thread that stops with Stopping()
// (FileBytes::StopCopiesWhen) end. For good: the program quits.
void RequestStop();
const std::atomic<bool>& Stopping();
// Whether a track is being changed at this moment.
bool Changing();

// --- settling a write that an earlier run left (SettleBySums, SettleByBytes) ---

// What the track is now, held against what the cut-off write could have left.
enum class State {
  Old,      // the old version, whole
  New,      // the new version, whole
  Mixed,    // each byte present the old one or the new one at its place; its size one of theirs, between
            // them, or less (a file system that lost the track's end)
  Other,    // anything else: someone changed it after the cut
  Unknown,  // cannot be told: a file to tell by is gone or damaged where it is needed
};

// What settling a recorded write found, and did.
struct Settled {
  enum class Verdict {
    Finished,    // the track is the new version now
    Undone,      // the track is the old version again
    Whole,       // the old version, whole, and nothing to finish it with: nothing to do
    LeftAlone,   // changed since the cut: the user's, untouched
    Missing,     // not found (moved elsewhere, deleted, its disk not there)
    Unwritable,  // found, but it cannot be read or written now (`error`: a disk back read-only, say)
    Unsearched,  // not found among the files of its folder looked at; the folder holds more than were
    Unsure,      // found, but whether it was changed since cannot be told (`damaged`: what would tell)
    Damaged,     // found, but nothing intact is left that can mend it
    Changed,     // found, changed since the cut, its audio neither version's whole audio: kept, as it may be
                 // the cut's under what the user did
  };
  Verdict verdict = Verdict::Missing;
  QString track;        // where the track is, or was recorded
  QStringList damaged;  // with Damaged and Unsure: the files that were found damaged or gone
  int error = 0;        // with Unwritable: why
  bool Done() const {
    return verdict == Verdict::Finished || verdict == Verdict::Undone || verdict == Verdict::Whole ||
           verdict == Verdict::LeftAlone;
  }
};

}  // namespace trackfile::InPlaceWrite
