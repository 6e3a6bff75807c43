#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QPointer>
#include <cerrno>

#include "platform/ChildReaper.h"
#include "platform/ChildSpawn.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

namespace {

pid_t Shell(const QByteArray& script) {
  int error = 0;
  const pid_t pid = platform::Spawn("/bin/sh", {"sh", "-c", script}, {"PATH=/usr/bin:/bin"}, {}, &error);
  EXPECT_GT(pid, 0) << error;
  return pid;
}

// Nothing is left of the child: no zombie waits to be reaped.
bool Reaped(pid_t pid) {
  return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

struct End {
  int exitCode = -1, signal = -1;
  bool known = false, told = false;
};

}  // namespace

// How a child ended is told once, as it ends, and the child is reaped; whoever hears may delete the reaper.
TEST(ChildReaperTest, TellsHowAChildEndedAndReapsIt) {
  struct Case {
    QByteArray script;
    int exitCode, signal;
  } cases[] = {
      {"exit 0", 0, 0},
      {"exit 3", 3, 0},
      {"kill -TERM $$", 0, SIGTERM},
      {"kill -KILL $$", 0, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.toStdString());
    const pid_t pid = Shell(c.script);
    QPointer<platform::ChildReaper> reaper = new platform::ChildReaper(pid);
    EXPECT_EQ(reaper->Pid(), pid);
    End end;
    QObject::connect(reaper, &platform::ChildReaper::Ended, [&](int exitCode, int signal, bool known) {
      end = {exitCode, signal, known, true};
      EXPECT_EQ(reaper->Pid(), 0);
      delete reaper;
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return end.told; }));
    EXPECT_EQ(end.exitCode, c.exitCode);
    EXPECT_EQ(end.signal, c.signal);
    EXPECT_TRUE(end.known);
    EXPECT_TRUE(reaper.isNull());
    EXPECT_TRUE(Reaped(pid));
  }
}

// A child that another reaped first ends all the same, how being unknown.
TEST(ChildReaperTest, AChildReapedElsewhereEndsUnknown) {
  const pid_t pid = Shell("exit 5");
  platform::ChildReaper reaper(pid);
  ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  End end;
  QObject::connect(&reaper, &platform::ChildReaper::Ended, [&](int exitCode, int signal, bool known) {
    end = {exitCode, signal, known, true};
  });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return end.told; }));
  EXPECT_FALSE(end.known);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(end.signal, 0);
}

// A kill waits for the child: it is reaped at once, and its end is not told.
TEST(ChildReaperTest, AKilledChildIsReapedAtOnceAndNotTold) {
  const pid_t pid = Shell("exec sleep 60");
  platform::ChildReaper reaper(pid);
  bool told = false;
  QObject::connect(&reaper, &platform::ChildReaper::Ended, [&] { told = true; });
  reaper.Kill();
  EXPECT_EQ(reaper.Pid(), 0);
  EXPECT_TRUE(Reaped(pid));
  QCoreApplication::processEvents();
  EXPECT_FALSE(told);
  reaper.Kill();  // once is all
}
