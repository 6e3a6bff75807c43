#pragma once

// What the file work's units tell the lanes they run in (TrackWork.cpp): which file the work is about.

#include <QString>

#include "trackfile/TrackFile.h"

namespace trackfile::TrackWork {

// The work on this thread is about `file` now: a write that waits behind it names this file when it has
// not moved for long. Nothing on a thread that is not the file work's.
void WorkingOn(const QString& file);

// The quit has given up waiting for the writes under way: their disks do not answer. A write that comes
// back from its disk after that calls nothing more into it; what it leaves is its record's.
bool QuitGaveUp();

// Whether the work on the file system `fs` has not moved for `stallMs`: its disk does not answer, and a
// new call into it would wait as well.
bool Stands(FileSystem fs, int stallMs);

}  // namespace trackfile::TrackWork
