#include "platform/ChildSpawn.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// A null-terminated array of C strings kept alive by its owner.
struct CStrings {
  explicit CStrings(const QList<QByteArray>& strings) : bytes(strings) {
    for (const QByteArray& s : bytes) pointers.push_back(const_cast<char*>(s.constData()));
    pointers.push_back(nullptr);
  }
  QList<QByteArray> bytes;
  std::vector<char*> pointers;
};

pid_t SpawnHere(const QByteArray& program, const QList<QByteArray>& arguments, const QList<QByteArray>& environment,
                const SpawnOptions& options, int* error) {
  CStrings args(arguments);
  CStrings env(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int top = 2;
  for (const auto& [from, to] : options.descriptors) {
    if (from >= 0)
      posix_spawn_file_actions_adddup2(&actions, from, to);
    else
      posix_spawn_file_actions_addopen(&actions, to, "/dev/null", to == 0 ? O_RDONLY : O_WRONLY, 0);
    top = std::max(top, to);
  }
  if (!options.folder.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, options.folder.constData());
  if (options.closeOthers) posix_spawn_file_actions_addclosefrom_np(&actions, top + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  if (options.everySignalDefault) {
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
  } else {
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
  }
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(
      &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | (options.ownSession ? POSIX_SPAWN_SETSID : 0));
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, program.constData(), &actions, &attributes, args.pointers.data(), env.pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    if (error) *error = spawned;
    return 0;
  }
  return pid;
}

// --- the spawner ---
//
// A request: a header (the sizes that follow, the descriptors' count, with the descriptors themselves as
// SCM_RIGHTS), then the strings: the program, the arguments, the environment, the folder, each ending in a
// nul, then the target numbers of the descriptors and the options. The answer: the child's id and an error.

constexpr int kMaxDescriptors = 16;

struct Header {
  quint32 bytes = 0;  // of the strings and numbers that follow
  quint32 arguments = 0;
  quint32 environment = 0;
  quint32 descriptors = 0;
  quint32 flags = 0;
};
constexpr quint32 kCloseOthers = 1;
constexpr quint32 kOwnSession = 2;
constexpr quint32 kEverySignalDefault = 4;

struct Answer {
  pid_t pid = 0;
  int error = 0;
};

std::mutex gMutex;
int gSpawner = -1;  // this process's end of the socket to the spawner

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// In the spawner: the request's header and its descriptors.
bool ReceiveHeader(int fd, Header* header, int* fds) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)];
  iovec part{header, sizeof *header};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n;
  while ((n = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (n <= 0) return false;
  if (size_t(n) < sizeof *header && !ReadAll(fd, reinterpret_cast<char*>(header) + n, sizeof *header - size_t(n)))
    return false;
  int got = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const int count = int((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
    std::memcpy(fds + got, CMSG_DATA(c), sizeof(int) * size_t(std::min(count, kMaxDescriptors - got)));
    got += std::min(count, kMaxDescriptors - got);
  }
  return header->descriptors <= kMaxDescriptors && got == int(header->descriptors);
}

// What the child the spawner makes runs, and where it says why it could not.
struct ChildStart {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* folder;
  const int* fds;
  const qint32* targets;
  quint32 count;
  quint32 flags;
  int error;  // written by the child when it fails; 0 once the program runs
};

// The child shares the spawner's memory until its program runs, as a vfork child does, and the spawner
// waits meanwhile: nothing of the spawner is copied for a child that is about to run another program.
// So it makes system calls only (no library code that keeps state, nothing the sanitizers instrument),
// on a stack of its own.
constexpr size_t kChildStack = 64 * 1024;
alignas(64) char gChildStack[kChildStack];

__attribute__((no_sanitize("address", "undefined"), always_inline)) inline long Call(long number, long a = 0,
                                                                                     long b = 0, long c = 0,
                                                                                     long d = 0) {
  return ::syscall(number, a, b, c, d);
}

// In the child: the descriptors in place, the options taken, the program run; on a failure its error is
// left in `start`. Every signal is as the program sets it: the spawner's handlers would not be there after
// the program starts either, and it ignores none. Signals stay blocked (the spawner blocked them) until
// every handler is the default.
__attribute__((no_sanitize("address", "undefined"))) int RunChild(void* argument) {
  ChildStart& start = *static_cast<ChildStart*>(argument);
  int top = 2;
  // Out of the way of every target first: a received descriptor may have a target's number.
  int moved[kMaxDescriptors];
  long result = 0;
  for (quint32 i = 0; i < start.count; ++i) moved[i] = int(Call(SYS_fcntl, start.fds[i], F_DUPFD_CLOEXEC, 64));
  for (quint32 i = 0; i < start.count && result >= 0; ++i) {
    const int target = start.targets[i];
    if (target > top) top = target;
    if (moved[i] < 0)
      result = -1;
    else if (moved[i] == target)
      result = Call(SYS_fcntl, target, F_SETFD, 0);
    else
      result = Call(SYS_dup3, moved[i], target, 0);
  }
  if (result >= 0 && start.folder[0]) result = Call(SYS_chdir, long(start.folder));
  if (result >= 0 && (start.flags & kOwnSession)) result = Call(SYS_setsid);
  if (result >= 0) {
    struct {
      void (*handler)(int);
      unsigned long flags;
      void (*restorer)();
      quint64 mask;
    } byDefault{SIG_DFL, 0, nullptr, 0};
    for (int signal = 1; signal < NSIG; ++signal)
      if (signal != SIGKILL && signal != SIGSTOP) Call(SYS_rt_sigaction, signal, long(&byDefault), 0, sizeof(quint64));
    const quint64 none = 0;
    Call(SYS_rt_sigprocmask, SIG_SETMASK, long(&none), 0, sizeof none);
    if (start.flags & kCloseOthers) Call(SYS_close_range, top + 1, long(~0U), 0);
    Call(SYS_execve, long(start.program), long(start.argv), long(start.envp));
  }
  start.error = errno;
  if (start.error == 0) start.error = EBADF;
  Call(SYS_exit, 127);
  return 127;
}

// The spawner's loop: one request at a time, until this process goes.
[[noreturn]] void Serve(int fd) {
  std::vector<char> bytes;
  for (;;) {
    Header header;
    int fds[kMaxDescriptors];
    std::fill(std::begin(fds), std::end(fds), -1);
    if (!ReceiveHeader(fd, &header, fds) || header.descriptors > kMaxDescriptors) ::_exit(0);
    bytes.assign(header.bytes + 1, '\0');
    if (!ReadAll(fd, bytes.data(), header.bytes)) ::_exit(0);
    // The strings, then the targets (as many as descriptors), each at its place.
    std::vector<char*> strings;
    for (size_t at = 0; at < header.bytes && strings.size() < 2 + header.arguments + header.environment;) {
      strings.push_back(bytes.data() + at);
      at += std::strlen(bytes.data() + at) + 1;
    }
    Answer answer;
    const size_t numbers = header.bytes - sizeof(qint32) * header.descriptors;
    if (strings.size() != 2 + header.arguments + header.environment || header.arguments == 0) {
      answer.error = EINVAL;
    } else {
      std::vector<char*> argv(strings.begin() + 1, strings.begin() + 1 + header.arguments);
      argv.push_back(nullptr);
      // The folder is the last string.
      std::vector<char*> envp(strings.begin() + 1 + header.arguments, strings.end());
      char* folder = envp.back();
      envp.back() = nullptr;
      qint32 targets[kMaxDescriptors];
      std::memcpy(targets, bytes.data() + numbers, sizeof(qint32) * header.descriptors);
      ChildStart start{strings[0], argv.data(), envp.data(), folder, fds, targets, header.descriptors, header.flags, 0};
      // No handler of the spawner's may run in the child; the child clears the mask once it has put every
      // handler back to the default.
      sigset_t all, before;
      sigfillset(&all);
      ::sigprocmask(SIG_SETMASK, &all, &before);
      // The child's parent is this one's: the program's own child, which it waits for. This one goes on
      // once the child's program runs, or once it has ended.
      const int pid =
          ::clone(RunChild, gChildStack + kChildStack, CLONE_VM | CLONE_VFORK | CLONE_PARENT | SIGCHLD, &start);
      const int cloneError = errno;
      ::sigprocmask(SIG_SETMASK, &before, nullptr);
      if (pid < 0) {
        answer.error = cloneError;
      } else if (start.error != 0) {
        // It ended without running its program: the program reaps it.
        answer.pid = pid;
        answer.error = start.error;
      } else {
        answer.pid = pid;
      }
    }
    for (const int d : fds)
      if (d >= 0) ::close(d);
    if (!SendAll(fd, reinterpret_cast<const char*>(&answer), sizeof answer)) ::_exit(0);
  }
}

// Asks the spawner; false when it is not there (nothing was started).
bool SpawnThere(const QByteArray& program, const QList<QByteArray>& arguments, const QList<QByteArray>& environment,
                const SpawnOptions& options, Answer* answer) {
  if (options.descriptors.size() > kMaxDescriptors) return false;
  QByteArray bytes = program + '\0';
  for (const QByteArray& a : arguments) bytes += a + '\0';
  for (const QByteArray& e : environment) bytes += e + '\0';
  bytes += options.folder + '\0';
  std::vector<int> fds;
  for (const auto& [from, to] : options.descriptors) {
    const qint32 target = to;
    bytes.append(reinterpret_cast<const char*>(&target), sizeof target);
    fds.push_back(from);
  }
  Header header;
  header.bytes = quint32(bytes.size());
  header.arguments = quint32(arguments.size());
  header.environment = quint32(environment.size());
  header.descriptors = quint32(fds.size());
  header.flags = (options.closeOthers ? kCloseOthers : 0) | (options.ownSession ? kOwnSession : 0) |
                 (options.everySignalDefault ? kEverySignalDefault : 0);
  const std::lock_guard<std::mutex> lock(gMutex);
  if (gSpawner < 0) return false;
  // A descriptor of -1 is /dev/null, opened here, so that each has one to send.
  std::vector<int> sent = fds;
  std::vector<int> opened;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] >= 0) continue;
    const bool input = options.descriptors[qsizetype(i)].second == 0;
    sent[i] = ::open("/dev/null", (input ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    if (sent[i] < 0) {
      for (const int fd : opened) ::close(fd);
      return false;
    }
    opened.push_back(sent[i]);
  }
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)] = {};
  iovec part{&header, sizeof header};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (!sent.empty()) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * sent.size());
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * sent.size());
    std::memcpy(CMSG_DATA(c), sent.data(), sizeof(int) * sent.size());
  }
  ssize_t n;
  while ((n = ::sendmsg(gSpawner, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  bool ok = n == ssize_t(sizeof header) && SendAll(gSpawner, bytes.constData(), size_t(bytes.size())) &&
            ReadAll(gSpawner, reinterpret_cast<char*>(answer), sizeof *answer);
  for (const int fd : opened) ::close(fd);
  if (!ok) {
    // Gone: children are made here from now on.
    ::close(gSpawner);
    gSpawner = -1;
  }
  return ok;
}

}  // namespace

void StartSpawner() {
  const std::lock_guard<std::mutex> lock(gMutex);
  if (gSpawner >= 0) return;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  if (pid == 0) {
    ::close(ends[0]);
    // It goes with this process, and is no one's business on a terminal.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    ::prctl(PR_SET_NAME, "quavero-spawn");
    // A terminal's keys are this program's to take.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    Serve(ends[1]);
  }
  ::close(ends[1]);
  gSpawner = ends[0];
}

pid_t Spawn(const QByteArray& program, const QList<QByteArray>& arguments, const QList<QByteArray>& environment,
            const SpawnOptions& options, int* error) {
  Answer answer;
  if (SpawnThere(program, arguments, environment, options, &answer)) {
    if (answer.error == 0) return answer.pid;
    // A child that could not run its program has ended already; it is this process's to reap.
    if (answer.pid > 0)
      while (::waitpid(answer.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    if (error) *error = answer.error;
    return 0;
  }
  return SpawnHere(program, arguments, environment, options, error);
}

}  // namespace platform
