#pragma once

// What the file work's units tell the lanes they run in (TrackWork.cpp): which file the work is about.

#include <QString>

namespace trackfile::TrackWork {

// The work on this thread is about `file` now: a write that waits behind it names this file when it has
// not moved for long. Nothing on a thread that is not the file work's.
void WorkingOn(const QString& file);

}  // namespace trackfile::TrackWork
