#pragma once

// Ends the program in an orderly way on SIGTERM, SIGINT and SIGHUP (a session that ends, a terminal that
// closes): the handler only wakes the event loop, which then runs `quit` like any other event.

#include <functional>

namespace platform {

void QuitOnTerminationSignals(std::function<void()> quit);

// Set once a quit is under way, by whichever door it came; private event loops end when they see it.
extern bool QuitRequested;

}  // namespace platform
