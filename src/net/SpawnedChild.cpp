#include "net/SpawnedChild.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <tuple>
#include <utility>

#include "platform/ChildReaper.h"
#include "platform/ChildSpawn.h"

namespace {

constexpr qsizetype kChunk = 64 * 1024;

// The environment as the child gets it. The last one is kept: every page fetch passes the same, and
// its conversion costs more than the comparison.
QList<QByteArray> EnvironmentEntries(const QProcessEnvironment& environment) {
  static QMutex mutex;
  static QProcessEnvironment lastEnvironment;
  static QList<QByteArray> lastEntries;
  {
    const QMutexLocker lock(&mutex);
    if (!lastEntries.isEmpty() && environment == lastEnvironment) return lastEntries;
  }
  QList<QByteArray> entries;
  for (const QString& entry : environment.toStringList()) entries.append(entry.toLocal8Bit());
  const QMutexLocker lock(&mutex);
  lastEnvironment = environment;
  lastEntries = entries;
  return entries;
}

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
  QList<QByteArray> envp = EnvironmentEntries(environment);
  // Its input is empty, and a broken pipe ends it whatever this process does.
  platform::SpawnOptions options;
  options.descriptors = {{-1, 0}, {out[1], 1}, {err[1], 2}};
  int spawnError = 0;
  const pid_t pid = platform::Spawn(argv.first(), argv, envp, options, &spawnError);
  ::close(out[1]);
  ::close(err[1]);
  out[1] = err[1] = -1;
  if (pid == 0) return fail(spawnError);

  child_ = new platform::ChildReaper(pid, this);
  connect(child_, &platform::ChildReaper::Ended, this, &SpawnedChild::Ended);
  out_ = out[0];
  err_ = err[0];
  for (int fd : {out_, err_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  outNotifier_ = new QSocketNotifier(out_, QSocketNotifier::Read, this);
  errNotifier_ = new QSocketNotifier(err_, QSocketNotifier::Read, this);
  connect(outNotifier_, &QSocketNotifier::activated, this, [this] { Read(out_, outNotifier_, false); });
  connect(errNotifier_, &QSocketNotifier::activated, this, [this] { Read(err_, errNotifier_, true); });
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

bool SpawnedChild::IsRunning() const {
  return child_ != nullptr;
}

void SpawnedChild::Ended(int exitCode, int signal, bool known) {
  // The child has been reaped: it is let go of first, so that the owner may start another as it hears.
  std::exchange(child_, nullptr)->deleteLater();
  // What the child wrote before it ended is read to the end (or to what a descendant still holds open).
  for (auto [fd, notifier, error] : {std::tuple{&out_, &outNotifier_, false}, std::tuple{&err_, &errNotifier_, true}}) {
    for (;;) {
      QByteArray chunk(kChunk, Qt::Uninitialized);
      const ssize_t n = *fd >= 0 ? ::read(*fd, chunk.data(), chunk.size()) : 0;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      chunk.truncate(n);
      Q_EMIT error ? ErrorOutput(chunk) : Output(chunk);
      if (child_ || *fd < 0) break;  // the owner let go of the child meanwhile
    }
    CloseReader(*fd, *notifier);
  }
  Release();
  Q_EMIT Finished(exitCode, known ? signal : SIGKILL);
}

void SpawnedChild::Release() {
  CloseReader(out_, outNotifier_);
  CloseReader(err_, errNotifier_);
}

void SpawnedChild::Terminate() {
  if (child_ && child_->Pid() > 0) ::kill(child_->Pid(), SIGKILL);
}

void SpawnedChild::Kill() {
  if (!child_) return;
  platform::ChildReaper* child = std::exchange(child_, nullptr);
  Release();
  child->Kill();
  child->deleteLater();
}
