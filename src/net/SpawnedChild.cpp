#include "net/SpawnedChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <tuple>

#include "platform/ChildSpawn.h"

namespace {

constexpr qsizetype kChunk = 64 * 1024;

}  // namespace

SpawnedChild::~SpawnedChild() {
  Kill();
}

QString SpawnedChild::FindExecutable(const QString& name) {
  static QMutex mutex;
  static QHash<QString, QString> found;
  const QMutexLocker lock(&mutex);
  const auto known = found.constFind(name);
  if (known != found.cend() && ::access(QFile::encodeName(*known).constData(), X_OK) == 0) return *known;
  const QString path = QStandardPaths::findExecutable(name);
  if (path.isEmpty())
    found.remove(name);
  else
    found.insert(name, path);
  return path;
}

bool SpawnedChild::Start(const QString& path, const QStringList& arguments, const QProcessEnvironment& environment,
                         int* error) {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  auto fail = [&](int code) {
    for (int fd : {out[0], out[1], err[0], err[1]})
      if (fd >= 0) ::close(fd);
    if (error) *error = code;
    return false;
  };
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return fail(errno);

  QList<QByteArray> argv{QFile::encodeName(path)};
  for (const QString& a : arguments) argv.append(a.toLocal8Bit());
  QList<QByteArray> envp;
  for (const QString& entry : environment.toStringList()) envp.append(entry.toLocal8Bit());
  // Its input is empty, and a broken pipe ends it whatever this process does.
  platform::SpawnOptions options;
  options.descriptors = {{-1, 0}, {out[1], 1}, {err[1], 2}};
  int spawnError = 0;
  const pid_t pid = platform::Spawn(argv.first(), argv, envp, options, &spawnError);
  ::close(out[1]);
  ::close(err[1]);
  out[1] = err[1] = -1;
  if (pid == 0) return fail(spawnError);

  pid_ = pid;
  out_ = out[0];
  err_ = err[0];
  for (int fd : {out_, err_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  outNotifier_ = new QSocketNotifier(out_, QSocketNotifier::Read, this);
  errNotifier_ = new QSocketNotifier(err_, QSocketNotifier::Read, this);
  connect(outNotifier_, &QSocketNotifier::activated, this, [this] { Read(out_, outNotifier_, false); });
  connect(errNotifier_, &QSocketNotifier::activated, this, [this] { Read(err_, errNotifier_, true); });
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd_ >= 0) {
    endNotifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
    connect(endNotifier_, &QSocketNotifier::activated, this, &SpawnedChild::Reap);
  } else {
    // A kernel without process descriptors: the end is looked for now and then.
    endPoll_ = new QTimer(this);
    connect(endPoll_, &QTimer::timeout, this, &SpawnedChild::Reap);
    endPoll_->start(20);
  }
  return true;
}

void SpawnedChild::Read(int& fd, QSocketNotifier*& notifier, bool error) {
  // One chunk a turn, so that the owner sees each before more is read.
  if (fd < 0) return;
  QByteArray chunk(kChunk, Qt::Uninitialized);
  const ssize_t n = ::read(fd, chunk.data(), chunk.size());
  if (n > 0) {
    chunk.truncate(n);
    Q_EMIT error ? ErrorOutput(chunk) : Output(chunk);
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    CloseReader(fd, notifier);
  }
}

void SpawnedChild::CloseReader(int& fd, QSocketNotifier*& notifier) {
  if (notifier) {
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
  }
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void SpawnedChild::Reap() {
  if (pid_ <= 0) return;
  int status = 0;
  const pid_t done = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
  if (done == 0 || (done < 0 && errno == EINTR)) return;
  pid_ = 0;
  // What the child wrote before it ended is read to the end (or to what a descendant still holds open).
  for (auto [fd, notifier, error] : {std::tuple{&out_, &outNotifier_, false}, std::tuple{&err_, &errNotifier_, true}}) {
    QByteArray rest;
    for (;;) {
      QByteArray chunk(kChunk, Qt::Uninitialized);
      const ssize_t n = *fd >= 0 ? ::read(*fd, chunk.data(), chunk.size()) : 0;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      chunk.truncate(n);
      Q_EMIT error ? ErrorOutput(chunk) : Output(chunk);
      if (pid_ != 0 || *fd < 0) break;  // the owner let go of the child meanwhile
    }
    CloseReader(*fd, *notifier);
  }
  Release();
  const bool exited = done > 0 && WIFEXITED(status);
  Q_EMIT Finished(exited ? WEXITSTATUS(status) : 0,
                  exited ? 0 : (done > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL));
}

void SpawnedChild::Release() {
  CloseReader(out_, outNotifier_);
  CloseReader(err_, errNotifier_);
  if (endNotifier_) {
    endNotifier_->setEnabled(false);
    endNotifier_->deleteLater();
    endNotifier_ = nullptr;
  }
  if (endPoll_) {
    endPoll_->stop();
    endPoll_->deleteLater();
    endPoll_ = nullptr;
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
}

void SpawnedChild::Terminate() {
  if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGKILL);
}

void SpawnedChild::Kill() {
  if (pid_ <= 0) return;
  const pid_t pid = static_cast<pid_t>(pid_);
  pid_ = 0;
  Release();
  ::kill(pid, SIGKILL);
  // A killed child ends at once; it is reaped here so that none is left behind.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}
