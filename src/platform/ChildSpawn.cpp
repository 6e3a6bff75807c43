#include "platform/ChildSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <algorithm>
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

}  // namespace

pid_t Spawn(const QByteArray& program, const QList<QByteArray>& arguments, const QList<QByteArray>& environment,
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

}  // namespace platform
