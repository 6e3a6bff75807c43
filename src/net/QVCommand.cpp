#include "net/QVCommand.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "net/ChildEnvironment.h"
#include "net/SpawnedChild.h"

namespace {
const char kNotFound[] = "コマンドが見つかりません。";
constexpr qsizetype kErrorOutputLimit = 65536;
// The child is killed this long after its time-out, so that a program's own time limit reports first.
constexpr qint64 kGraceSeconds = 5;
}  // namespace

QVCommand::QVCommand(QObject* parent) : QObject(parent), Environment(ChildEnvironment::Build()) {}

QVCommand::~QVCommand() {
  Kill();
}

bool QVCommand::IsRunning() const {
  return mShell && !finished_;
}

void QVCommand::Kill() {
  if (!mShell || finished_) return;
  finished_ = true;
  StopChild();
}

void QVCommand::StopChild() {
  mShell->disconnect(this);
  limit_->stop();
  mShell->Kill();
}

void QVCommand::ReadOutput(const QByteArray& bytes) {
  if (finished_) return;
  output_ += bytes;
  if (output_.size() <= kOutputLimit) return;
  // An endless or huge answer: nothing of it is kept, and the child goes.
  finished_ = true;
  StopChild();
  output_.clear();
  output_.squeeze();
  Callback(kOutputTooLarge, NetworkPolicy::TooLargeMessage().toUtf8());
}

void QVCommand::ReadErrorOutput(const QByteArray& bytes) {
  // Only a short report is expected here; more is dropped.
  errorOutput_ += bytes.left(std::max<qsizetype>(0, kErrorOutputLimit - errorOutput_.size()));
}

void QVCommand::NotStarted() {
  limit_->stop();
  // Reported from the event loop, as any other end: the owner may hold its report open for long.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!finished_) Callback(127, QByteArray(kNotFound));
      },
      Qt::QueuedConnection);
}

void QVCommand::ExecuteCommand(const QString& program, const QStringList& arguments, qint64 timeout) {
  mShell = new SpawnedChild(this);
  limit_ = new QTimer(this);
  limit_->setSingleShot(true);

  connect(mShell, &SpawnedChild::Output, this, &QVCommand::ReadOutput);
  connect(mShell, &SpawnedChild::ErrorOutput, this, &QVCommand::ReadErrorOutput);
  connect(mShell, &SpawnedChild::Finished, this, [this](int code, int signal) {
    if (finished_) return;
    limit_->stop();
    const QByteArray output = std::exchange(output_, QByteArray());
    qint64 exitCode = code;
    if (timedOut_)
      exitCode = 137;
    else if (signal != 0)
      exitCode = 128 + signal;
    Callback(exitCode, output);
  });
  connect(limit_, &QTimer::timeout, this, [this] {
    timedOut_ = true;
    mShell->Terminate();
  });

  limit_->start(static_cast<int>((std::clamp<qint64>(timeout, 1, 3600) + kGraceSeconds) * 1000));
  const QString path = program.contains(u'/') ? program : SpawnedChild::FindExecutable(program);
  if (path.isEmpty() || !mShell->Start(path, arguments, Environment)) NotStarted();
}

void QVCommand::Callback(qint64 exitCode, const QByteArray& output) {
  finished_ = true;
  NotifyCompleted(exitCode, output);
}
