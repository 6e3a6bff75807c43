#pragma once

// The main window as the search window's host: its status line, its queue, its lyrics view and its
// showing, reached through the main window's one instance (created on first use).

namespace MainSearchHost {

// Registers the main window (created on first use) as the search window's host; the start-up and the
// main window, when it is created, both do.
void Register();

}  // namespace MainSearchHost
