// Spare threads across a fork: the child of a process whose spare thread waits idle has no such thread, so
// a work it hands over must get a thread of the child's own, never wait for the parent's.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "trackfile/journal/SpareThreads.h"

namespace {

using namespace std::chrono_literals;

bool RunsWithin(std::chrono::milliseconds limit) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  if (!trackfile::SpareThreads::Run([ran] { ran->store(true); })) return false;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!ran->load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  return ran->load();
}

TEST(SpareThreadsTest, AChildMadeByForkRunsItsWorkOnAThreadOfItsOwn) {
  // A spare thread, its work done, now idle in the parent.
  ASSERT_TRUE(RunsWithin(5s));
  std::this_thread::sleep_for(50ms);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(RunsWithin(5s) && RunsWithin(5s) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's work waited for a thread only the parent has";

  // The parent's spare threads are as they were.
  EXPECT_TRUE(RunsWithin(5s));
}

}  // namespace
