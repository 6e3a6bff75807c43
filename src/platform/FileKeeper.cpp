#include "platform/FileKeeper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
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
  // The program's sockets (the bus, the display) go at once; the files go as this process ends. Read with
  // system calls alone: a lock another thread of the program held as this copy was made (the allocator's)
  // stays held here for ever.
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    alignas(dirent64) char entries[4096];
    for (ssize_t got; (got = ::getdents64(dir, entries, sizeof entries)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const dirent64*>(entries + at);
        at += e->d_reclen;
        int fd = 0;
        bool number = e->d_name[0] != '\0';
        for (const char* c = e->d_name; *c && number; ++c) {
          number = *c >= '0' && *c <= '9';
          fd = fd * 10 + (*c - '0');
        }
        if (number && fd != dir && NeverWaits(dir, e->d_name)) ::close(fd);
      }
    ::close(dir);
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
