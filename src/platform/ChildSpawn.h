#pragma once

// Starting a program the light way: posix_spawn (the child does not copy this process's memory before it
// runs the program), the program a path, its arguments a list that no shell ever reads, its environment
// its own. Callable from any thread.

#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <utility>

namespace platform {

struct SpawnOptions {
  // The descriptors the child gets: (this process's descriptor, the child's number); a descriptor of -1
  // gives /dev/null there (read-only for 0). The others are closed on exec as this program opens them.
  QList<std::pair<int, int>> descriptors;
  // The child closes every other descriptor as it starts, whatever this process left open.
  bool closeOthers = false;
  // The folder it starts in; empty: this process's own.
  QByteArray folder;
  // A session of its own: a terminal's keys and its closing do not reach it.
  bool ownSession = false;
  // Every signal as the program sets it; else only a broken pipe ends it whatever this process does. The
  // child starts with no signal blocked either way.
  bool everySignalDefault = false;
};

// The child's process id, or 0 with the system's error number in `error`.
pid_t Spawn(const QByteArray& program, const QList<QByteArray>& arguments, const QList<QByteArray>& environment,
            const SpawnOptions& options, int* error = nullptr);

}  // namespace platform
