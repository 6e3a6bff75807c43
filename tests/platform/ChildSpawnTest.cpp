#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstdio>

#include "platform/ChildSpawn.h"
#include "support/ChildProcesses.h"

// The spawner is made once, first thing, in a process of its own: each test runs in a new copy of the
// test program (a death test), whose exit code says whether every check held; a failed check names itself
// on the error output.

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "failed: %s\n", what);
  std::fflush(stderr);
  ::_exit(1);
}

QByteArray ReadAll(int fd) {
  QByteArray all;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) all.append(buffer, n);
  return all;
}

[[noreturn]] void SpawnersChild() {
  platform::StartSpawner();
  bool spawner = false;
  for (const testsupport::ChildProcess& c : testsupport::ChildrenOf()) spawner |= c.name == "quavero-spawn";
  if (!spawner) Fail("the spawner runs");
  // A file left open without close-on-exec: a child made here would hold it.
  const int held = ::open("/dev/null", O_RDONLY);
  int out[2];
  if (held < 0 || ::pipe2(out, O_CLOEXEC) != 0) Fail("setting up");
  const QByteArray script =
      "printf '%s|%s|%s|%s|' \"$PPID\" \"$(pwd)\" \"$WORD\" \"$1\"; "
      "[ -e /proc/$$/fd/" +
      QByteArray::number(held) +
      " ] && printf held; printf '|'; "
      "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && printf own; printf '|'; "
      "grep -E '^Sig(Ign|Blk)' /proc/$$/status | tr -d ' \\t\\n'; exit 3";
  platform::SpawnOptions options;
  options.descriptors = {{-1, 0}, {out[1], 1}};
  options.folder = "/tmp";
  options.ownSession = true;
  int error = 0;
  const pid_t pid = platform::Spawn("/bin/sh", {"sh", "-c", script, "sh", "two words"},
                                    {"PATH=/usr/bin:/bin", "WORD=it's \"quoted\""}, options, &error);
  ::close(out[1]);
  if (pid <= 0) Fail("started");
  const QByteArray said = ReadAll(out[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) Fail("its parent is this process");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 3) Fail("its exit code");
  const QByteArray expected = QByteArray::number(::getpid()) +
                              "|/tmp|it's \"quoted\"|two words||own|SigBlk:0000000000000000SigIgn:0000000000000000";
  if (said != expected) {
    std::fprintf(stderr, "said: %s\nnot:  %s\n", said.constData(), expected.constData());
    Fail("what it was given");
  }
  ::_exit(0);
}

[[noreturn]] void ProgramThatCannotRun() {
  platform::StartSpawner();
  int error = 0;
  if (platform::Spawn("/nonexistent/program", {"program"}, {}, {}, &error) != 0) Fail("nothing starts");
  if (error != ENOENT) Fail("the reason");
  for (const testsupport::ChildProcess& c : testsupport::ChildrenOf())
    if (c.state == 'Z') Fail("no child is left to be reaped");
  // The spawner goes on serving.
  const pid_t pid = platform::Spawn("/bin/true", {"true"}, {}, {}, &error);
  int status = -1;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || status != 0) Fail("the next start");
  ::_exit(0);
}

}  // namespace

// A child the spawner makes is this process's own child, with its arguments, its environment, the
// descriptors and folder it was given, a session of its own when asked, every signal at its default and
// unblocked, and none of this process's files; its exit code is this process's to read.
TEST(ChildSpawnDeathTest, TheSpawnersChildIsThisProcesssOwnWithWhatItWasGiven) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SpawnersChild(), ::testing::ExitedWithCode(0), "");
}

// A program that cannot be run is told with the system's reason, and nothing is left of its child.
TEST(ChildSpawnDeathTest, AProgramThatCannotRunIsToldAndLeavesNoChildBehind) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ProgramThatCannotRun(), ::testing::ExitedWithCode(0), "");
}
