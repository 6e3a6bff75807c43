// The end of a process that leaves its files to a keeper: the keeper closes them and ends however busy the
// program's other threads were as it ended (a keeper is a copy of the program made at that moment, and a
// lock another thread held then is held in the copy for ever).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/FileKeeper.h"

namespace {

// The processes whose open files include the pipe `inode`.
std::vector<pid_t> Holding(ino_t inode) {
  std::vector<pid_t> found;
  const QString name = QStringLiteral("pipe:[%1]").arg(inode);
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::System))
      if (QFile::symLinkTarget(fd.filePath()).endsWith(name)) found.push_back(pid.toInt());
  return found;
}

// A program whose threads allocate without pause ends, leaving its files to the keeper: the keeper
// closes the program's pipe within seconds, every time.
TEST(FileKeeperTest, TheKeeperEndsHoweverBusyTheProgramWas) {
  for (int run = 0; run < 30; ++run) {
    SCOPED_TRACE(run);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(ends[0], &st), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      ::close(ends[0]);
      for (int i = 0; i < 6; ++i)
        std::thread([i] {
          for (unsigned n = 0;; ++n) {
            void* p = std::malloc(32768 + (n + i) % 4096);
            std::free(p);
            std::vector<char> more((n % 64 + 1) * 512);
            (void)more;
          }
        }).detach();
      ::usleep(20000 + run * 1000);
      platform::ExitLeavingFilesToAKeeper(0);
    }
    ::close(ends[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status));
    // The keeper holds the write end until it closes the program's pipes.
    pollfd closed{ends[0], POLLIN, 0};
    const bool ended = ::poll(&closed, 1, 10000) == 1;
    EXPECT_TRUE(ended);
    if (!ended)
      for (const pid_t keeper : Holding(st.st_ino)) ::kill(keeper, SIGKILL);
    ::close(ends[0]);
    if (!ended) break;
  }
}

}  // namespace
