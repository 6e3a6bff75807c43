#include "platform/FileKeeper.h"

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// The keeper runs on a stack of its own, in a copy of the process made for it alone: nothing else of the
// program runs there.
alignas(16) char gStack[64 * 1024];

// Whether what the descriptor stands for never waits on a file server: a socket, a pipe, an event.
bool NeverWaits(int dir, const char* name) {
  char target[64] = {};
  const ssize_t length = ::readlinkat(dir, name, target, sizeof target - 1);
  return length > 0 && (::strncmp(target, "socket:", 7) == 0 || ::strncmp(target, "pipe:", 5) == 0 ||
                        ::strncmp(target, "anon_inode:", 11) == 0);
}

int Keep(void* parent) {
  ::prctl(PR_SET_NAME, "quavero-files");
  // The table is the program's too until it has ended: nothing is closed before.
  const struct timespec tick = {0, 50 * 1000 * 1000};
  while (::getppid() == *static_cast<pid_t*>(parent)) ::nanosleep(&tick, nullptr);
  // The program's sockets (the bus, the display) go at once; the files go as this process ends.
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    const int dir = ::dirfd(fds);
    while (const dirent* e = ::readdir(fds)) {
      const int fd = ::atoi(e->d_name);
      if (e->d_name[0] != '.' && fd != dir && NeverWaits(dir, e->d_name)) ::close(fd);
    }
    ::closedir(fds);
  }
  ::_exit(0);
}

}  // namespace

void ExitLeavingFilesToAKeeper(int code) {
  static pid_t self = ::getpid();
  self = ::getpid();
  // Without a keeper (no process could be made) the process ends as any other, waiting for its files.
  ::clone(Keep, gStack + sizeof gStack, CLONE_FILES | SIGCHLD, &self);
  ::_exit(code);
}

}  // namespace platform
