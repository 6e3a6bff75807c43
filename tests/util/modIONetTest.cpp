/*
 * Checks the DNS cache flush by putting a shell script in the place of the system tool and reading
 * the program's log afterwards. The fixture narrows PATH to a temporary folder, so the flush finds
 * either the script a test has written or no tool.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/App.h"
#include "support/QtGTest.h"
#include "util/modIO.h"

namespace {

// Runs the flush with PATH holding only a folder of the test's own, where a fake resolvectl may live.
class FlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment belongs to the whole process, so TearDown puts the old PATH back for later
    // tests.
    savedPath_ = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    App::DebugEventBuffer.clear();
  }
  void TearDown() override { qputenv("PATH", savedPath_); }
  // Opening for writing empties the file, so a second call replaces the script. The file closes on
  // return, before the flush runs it.
  void FakeResolver(const QByteArray& script) {
    QFile f(dir.filePath(QStringLiteral("resolvectl")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + script);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QTemporaryDir dir;

 private:
  QByteArray savedPath_;
};

const QString kStarted = QStringLiteral("Checkpoint: Flushing System DNS Cache...");
const QString kFailed = QStringLiteral("Error: FlushDNSCache: failed to flush DNS cache");

}  // namespace

TEST_F(FlushTest, WithoutTheResolverToolOnlyTwoLinesAreLogged) {
  modIO::FlushDNSCache();
  EXPECT_EQ(App::DebugEventBuffer,
            QStringList({kStarted, QStringLiteral("Error: FlushDNSCache: failed to access resolvectl")}));
}

TEST_F(FlushTest, TheToolGetsItsArgumentAndFailuresAreLogged) {
  const QString args = dir.filePath(QStringLiteral("args"));
  // The script prints a bar after each argument, so "flush-caches|" proves there was exactly one.
  FakeResolver("printf '%s|' \"$@\" > '" + QFile::encodeName(args) + "'\n");
  modIO::FlushDNSCache();
  EXPECT_EQ(App::DebugEventBuffer, QStringList({kStarted}));
  QFile f(args);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("flush-caches|"));

  App::DebugEventBuffer.clear();
  FakeResolver("exit 1\n");
  modIO::FlushDNSCache();
  EXPECT_EQ(App::DebugEventBuffer, QStringList({kStarted, kFailed}));
}

TEST_F(FlushTest, AToolThatHangsIsStoppedAtTheTimeLimit) {
  // The shell is replaced by sleep, so stopping the tool stops the sleeper itself. The full path
  // is needed because PATH holds only the test's folder.
  FakeResolver("exec /bin/sleep 30\n");
  modIO::FlushDNSCache();
  EXPECT_EQ(App::DebugEventBuffer, QStringList({kStarted, kFailed}));
}
