/*
 * Builds track contents in memory and runs parts of a test in a forked child, whose exit code or
 * fatal signal comes back as one number.
 */
#include "support/TrackWriteFixture.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QUrl>

#include "support/AudioFixtures.h"

namespace testsupport::trackwrite {

using namespace testsupport::audio;

bool Administrator() {
  return ::geteuid() == 0;
}

QString UrlOf(const QString& path) {
  return QUrl::fromLocalFile(path).toString();
}

struct stat Stat(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

QByteArray Mp3(int frames) {
  return Id3Tag(3, {{"TIT2", Id3Text("Song")}, {"TPE1", Id3Text("Singer")}}, 256) + MpegAudio().repeated(frames);
}

QByteArray Noise(qint64 size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) {
    // The arithmetic wraps at 32 bits and the top byte is taken: seed 0 becomes 1013904223, giving
    // a first byte of 60.
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = char(seed >> 24);
  }
  return bytes;
}

int InChild(const std::function<int()>& work, bool ordinary, rlim_t fileLimit, gid_t group) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ordinary) {
      const gid_t groups[] = {group};
      // The groups change before the user, since the ordinary user may no longer change them. Exit
      // code 100 reports a failure here.
      if (::setgroups(1, groups) != 0 || ::setresgid(kOrdinaryGroup, kOrdinaryGroup, kOrdinaryGroup) != 0 ||
          ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0)
        ::_exit(100);
    }
    if (fileLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_DFL);
      // With the default action restored, a write past the limit kills the child instead of
      // returning an error.
      const rlimit limit{fileLimit, fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by SIGKILL gives -9.
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace testsupport::trackwrite
