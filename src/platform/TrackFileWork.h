#pragma once

// The file work of writes into tracks, off the main thread and one piece at a time: a write never meets
// another, nor the start's settling of what a killed run left behind. A quit never waits for it: the
// journal lets the next start finish what a quit cut off.

#include <QObject>
#include <functional>

namespace platform::trackwork {

// Runs `work` on a thread of its own once the work before it has ended; `done` then runs on the thread
// of `context`, through its event loop. False when no thread could be made: neither runs.
bool Run(std::function<void()> work, QObject* context, std::function<void()> done);

// Whether work is under way or waiting.
bool Busy();

}  // namespace platform::trackwork
