#pragma once

// The main window as the search window's host: its status line, its queue, its lyrics view and its
// showing, reached through the main window's one instance (created on first use).

namespace MainSearchHost {

// Registers the main window as the search window's host; the main window does it when it is created.
void Register();

}  // namespace MainSearchHost
