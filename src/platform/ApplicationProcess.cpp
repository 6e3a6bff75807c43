#include "platform/ApplicationProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/ChildSpawn.h"

namespace platform {

namespace {

// Of what the program writes while it is heard, only the end is kept, and of that a few lines are told.
constexpr qsizetype kKeptBytes = 4096;
constexpr qsizetype kToldLines = 10;
constexpr qsizetype kToldLineLength = 240;
// After the program's end, how long the end of its output is waited for: something it started may hold it.
constexpr int kOutputGraceMs = 300;

// A descriptor moved above the ones a child is given, so that no two of them meet; closed on exec.
int High(int fd) {
  if (fd < 0) return fd;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 16);
  ::close(fd);
  return high;
}

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts `program` as a desktop starts an application: in a session of its own (a terminal's keys and
// its closing do not reach it), every signal as the program sets it, descriptors `given` (source,
// number) and no other, in `folder`. Answers the process, or 0 with the system's error number.
pid_t SpawnAsDesktopDoes(const QByteArray& program, const QList<QByteArray>& arguments,
                         const QList<QByteArray>& environment, const QList<std::pair<int, int>>& given,
                         const QByteArray& folder, int* error) {
  SpawnOptions options;
  options.descriptors = given;
  options.closeOthers = true;
  options.folder = folder;
  options.ownSession = true;
  options.everySignalDefault = true;
  return platform::Spawn(program, arguments, environment, options, error);
}

// Where the program's output goes once nobody hears it: the user's journal, under this name, where there
// is one; else nowhere.
int Sink(const QString& name) {
  const int journal = sd_journal_stream_fd(name.toUtf8().constData(), LOG_INFO, 0);
  if (journal >= 0) return High(journal);
  return High(::open("/dev/null", O_WRONLY | O_CLOEXEC));
}

}  // namespace

ApplicationProcess::Started ApplicationProcess::Start(const QByteArray& program, const QList<QByteArray>& arguments,
                                                      const QList<QByteArray>& environment, const QByteArray& folder,
                                                      const QString& journalName, int* error) {
  int output[2] = {-1, -1};
  int said[2] = {-1, -1};
  int sink = Sink(journalName);
  // What the program writes goes through tee: on to the journal (or nowhere), and to this program while
  // it hears. tee outlives the program and goes on when this program stops hearing it.
  const QString tee = QStandardPaths::findExecutable(QStringLiteral("tee"));
  pid_t teePid = 0;
  if (!tee.isEmpty() && ::pipe2(output, O_CLOEXEC) == 0 && ::pipe2(said, O_CLOEXEC) == 0) {
    for (int* fd : {&output[0], &output[1], &said[0], &said[1]}) *fd = High(*fd);
    teePid = SpawnAsDesktopDoes(QFile::encodeName(tee), {"tee", "-p", "/dev/fd/3"}, environment,
                                {{output[0], 0}, {sink, 1}, {-1, 2}, {said[1], 3}}, "/", error);
  }
  if (teePid == 0) {
    // Without tee the output goes straight where it would go on, and nothing of it is told.
    for (int* fd : {&output[0], &output[1], &said[0], &said[1]}) Close(*fd);
    output[1] = sink;
    sink = -1;
  }
  const pid_t pid =
      SpawnAsDesktopDoes(program, arguments, environment, {{-1, 0}, {output[1], 1}, {output[1], 2}}, folder, error);
  for (int* fd : {&output[0], &output[1], &said[1], &sink}) Close(*fd);
  Started started;
  started.tee = teePid;
  if (pid == 0) {
    Close(said[0]);
    return started;
  }
  if (said[0] >= 0) ::fcntl(said[0], F_SETFL, ::fcntl(said[0], F_GETFL) | O_NONBLOCK);
  started.pid = pid;
  started.said = said[0];
  return started;
}

ApplicationProcess* ApplicationProcess::Hear(const Started& started) {
  if (started.pid == 0 && started.tee == 0) return nullptr;
  return new ApplicationProcess(started);
}

ApplicationProcess::ApplicationProcess(const Started& started)
    : QObject(QCoreApplication::instance()), said_(started.said) {
  if (started.pid > 0) {
    child_ = new ChildReaper(started.pid, this);
    connect(child_, &ChildReaper::Ended, this,
            [this](int exitCode, int signal, bool) { ChildEnded(exitCode, signal); });
  }
  if (started.tee > 0) {
    tee_ = new ChildReaper(started.tee, this);
    connect(tee_, &ChildReaper::Ended, this, &ApplicationProcess::DeleteWhenDone);
  }
  if (said_ >= 0) {
    reader_ = new QSocketNotifier(said_, QSocketNotifier::Read, this);
    connect(reader_, &QSocketNotifier::activated, this, &ApplicationProcess::Read);
  }
  if (!child_) LetGo();  // only tee was left to reap
}

ApplicationProcess::~ApplicationProcess() {
  Close(said_);
}

void ApplicationProcess::Read() {
  // Whatever is there now; only its end is kept.
  while (said_ >= 0) {
    char chunk[16384];
    const ssize_t n = ::read(said_, chunk, sizeof chunk);
    if (n > 0) {
      kept_.append(chunk, n);
      if (kept_.size() > kKeptBytes) kept_ = kept_.right(kKeptBytes);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    CloseSaid();
  }
  if (exited_ && grace_) Done(false);
}

void ApplicationProcess::CloseSaid() {
  if (reader_) {
    reader_->setEnabled(false);
    reader_->deleteLater();
    reader_ = nullptr;
  }
  Close(said_);
}

void ApplicationProcess::ChildEnded(int exitCode, int signal) {
  exited_ = true;
  exitCode_ = exitCode;
  signal_ = signal;
  // What it wrote last is read before its end is told, as long as nothing it left behind holds on.
  Read();
  if (lettingGo_ || said_ < 0) return Done(false);
  grace_ = new QTimer(this);
  grace_->setSingleShot(true);
  connect(grace_, &QTimer::timeout, this, [this] { Done(true); });
  grace_->start(kOutputGraceMs);
}

void ApplicationProcess::Done(bool leftBehind) {
  if (grace_) {
    grace_->stop();
    grace_->deleteLater();
    grace_ = nullptr;
  }
  if (told_) return;
  told_ = true;
  // Whoever hears the end may open a box, and this may be deleted in the box's own event loop.
  const QPointer<ApplicationProcess> self(this);
  Q_EMIT Ended(exitCode_, signal_, leftBehind);
  if (self) DeleteWhenDone();
}

void ApplicationProcess::LetGo() {
  lettingGo_ = true;
  CloseSaid();
  DeleteWhenDone();
}

void ApplicationProcess::Terminate() {
  // Not reaped yet, so the id is still this child's: it started a session of its own, led by itself.
  const pid_t pid = child_ ? child_->Pid() : 0;
  if (pid <= 0) return;
  if (::kill(-pid, SIGTERM) != 0) ::kill(pid, SIGTERM);
}

void ApplicationProcess::DeleteWhenDone() {
  if (lettingGo_ && Pid() == 0 && (!tee_ || tee_->Pid() == 0)) deleteLater();
}

QString ApplicationProcess::Said() const {
  QString text = QString::fromLocal8Bit(kept_);
  // A terminal's colours and moves, and the carriage returns of a line written over, are no text.
  static const QRegularExpression kEscape(QStringLiteral("\\x1b(\\[[0-9;?]*[ -/]*[@-~]|[@-_])"));
  text.remove(kEscape);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  QString clean;
  for (const QChar c : text)
    if (c == u'\n' || c == u'\t' || (!c.isNonCharacter() && c.category() != QChar::Other_Control)) clean += c;
  QStringList lines;
  for (const QString& line : clean.split(u'\n')) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) lines << (t.size() > kToldLineLength ? t.left(kToldLineLength) + QStringLiteral("…") : t);
  }
  // A cut at the start may have cut its first line.
  if (kept_.size() >= kKeptBytes && !lines.isEmpty()) lines.removeFirst();
  return lines.mid(std::max<qsizetype>(0, lines.size() - kToldLines)).join(u'\n');
}

qint64 ApplicationProcess::CpuMs() const {
  if (!Running()) return -1;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid()));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.read(4096);
  // The fields after the program's name, which ends with the last ')': state is the first, then
  // utime and stime are the 12th and 13th.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  return ticks > 0 ? (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ticks : -1;
}

}  // namespace platform
