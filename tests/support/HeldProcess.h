#pragma once

// A process run a slice at a time and held between slices, so that what a test looks for is seen while
// the process stands still: a test that a busy machine holds up itself does not let the process run on
// past it (a write that ends before the kill meant to cut it).

#include <sys/types.h>

#include <functional>

namespace testsupport {

// Runs `pid` in slices of about `sliceMs`, the test's events handled meanwhile, and holds it between
// them until `reached` holds while it is held: true, the process left held (a SIGKILL ends it as it is; a
// SIGCONT lets it go on). False after `timeoutMs`, the process running.
bool HoldWhen(pid_t pid, const std::function<bool()>& reached, int timeoutMs, int sliceMs = 2);

}  // namespace testsupport
