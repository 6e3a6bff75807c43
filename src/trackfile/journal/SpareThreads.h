#pragma once

// Threads for the file work, the looks and the reads of tracks, kept a moment after their work ends: the
// next work that comes meanwhile runs on one of them, not on a thread made for it. A thread still held by
// its work (a look whose file server does not answer) takes no other.

#include <functional>

namespace trackfile::SpareThreads {

// Runs `work` on a thread that has nothing to do, or a new one. False when no thread could be made: it
// does not run then.
bool Run(std::function<void()> work);

}  // namespace trackfile::SpareThreads
