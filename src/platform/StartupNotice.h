#pragma once

// Startup notification for the programs started from desktop entries: a GIO launch context that, on an
// X11 desktop, announces each launch to the desktop (the freedesktop startup-notification protocol) and
// hands the launched program the launch's id, so that the desktop shows it starting and the program ends
// the notice once its window shows. Without an X11 display it announces nothing. The program's own
// start-up tokens are never handed on.

typedef struct _GAppLaunchContext GAppLaunchContext;
struct xcb_connection_t;

namespace platform::StartupNotice {

// The connection to this program's X11 display; none on another platform. Read on the main thread.
xcb_connection_t* Display();

// A new launch context that announces through `display` (none: announces nothing); the caller unrefs
// it. It may be used on any thread.
GAppLaunchContext* NewContext(xcb_connection_t* display);

}  // namespace platform::StartupNotice
