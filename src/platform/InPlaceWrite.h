#pragma once

// A track changed where it is: for a file with a second hard link, in a folder this user may not
// write, or one whose owner or attributes a new file could not be given. Nothing of the track is
// touched before its whole new version and the bytes the change replaces are on the disk and the journal
// records both; a write cut off by a full disk is undone at once, one cut off by a kill, a crash or a
// power cut is finished at the next start (CopyJournal.h).

#include <QString>

#include "platform/CopyJournal.h"

namespace platform::inplace {

struct Outcome {
  int error = 0;            // 0: the track is the new version
  bool touched = false;     // with an error: the track could not be put back; the next start finishes it
  bool unrecorded = false;  // with an error: the journal could not record the write; nothing was touched
};

// Makes the open track `track` (read and write; `trackPath` names it) into `newVersion`, a complete,
// synced and recorded copy at `newPath`. The bytes the change replaces are kept in `undoFolder` while
// it runs. On an error the track is put back as it was, its times included.
Outcome Write(int track, const QString& trackPath, int newVersion, const QString& newPath, const QString& undoFolder);

enum class Finish { Finished, Abandoned, KeepForLater };
// Finishes a write that an earlier run recorded and did not end: the track is brought to the new
// version. Abandoned when the track or the new version is no longer the file recorded.
Finish FinishRecorded(const copyjournal::InPlace& write);

}  // namespace platform::inplace
