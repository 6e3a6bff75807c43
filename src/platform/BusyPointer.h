#pragma once

// The pointer that says work goes on (Qt::BusyCursor), made ready before its first use. Under X its first
// use in a run reads its image from the cursor theme (an animated cursor: megabytes, on the thread that
// shows it); Qt keeps what it made for the rest of the run.

namespace platform {

// Has the window system make the busy pointer, on a window that is never shown; once a run, and nothing
// without a window system.
void PrepareBusyPointer();

}  // namespace platform
