#pragma once

// Starting a program the light way: posix_spawn (the child does not copy this process's memory before it
// runs the program), the program a path, its arguments a list that no shell ever reads, its environment
// its own. Callable from any thread.
//
// Once StartSpawner has run, the child is made by a small process of this one made at the start, before
// any file is open, and it is this process's child all the same (its parent is this one). A child made here
// holds, until its program runs, every file this process has open, and the kernel closes them as the
// program starts: a file on a share whose server does not answer (a track being written there) holds that
// close, as FUSE and network file systems flush a file at each close, and the child with it: a page would
// not be fetched while a share hangs.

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

// Makes the spawner; called once, first thing, while this process has one thread and no file open but its
// standard ones. Without it (or once it is gone) children are made here.
void StartSpawner();

// The child's process id, or 0 with the system's error number in `error`.
pid_t Spawn(const QByteArray& program, const QList<QByteArray>& arguments, const QList<QByteArray>& environment,
            const SpawnOptions& options, int* error = nullptr);

}  // namespace platform
