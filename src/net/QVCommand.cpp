#include "net/QVCommand.h"

#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "net/ChildEnvironment.h"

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
  mShell->kill();
  mShell->waitForFinished(2000);  // reap the child; a killed process ends at once
}

void QVCommand::ReadOutput() {
  if (finished_) return;
  output_ += mShell->readAllStandardOutput();
  if (output_.size() <= kOutputLimit) return;
  // An endless or huge answer: nothing of it is kept, and the child goes.
  finished_ = true;
  StopChild();
  output_.clear();
  output_.squeeze();
  Callback(kOutputTooLarge, NetworkPolicy::TooLargeMessage().toUtf8());
}

void QVCommand::ReadErrorOutput() {
  // Only a short report is expected here; more is dropped.
  const QByteArray more = mShell->readAllStandardError();
  errorOutput_ += more.left(std::max<qsizetype>(0, kErrorOutputLimit - errorOutput_.size()));
}

void QVCommand::ExecuteCommand(const QString& program, const QStringList& arguments, qint64 timeout) {
  mShell = new QProcess(this);
  limit_ = new QTimer(this);
  limit_->setSingleShot(true);
  mShell->setProcessEnvironment(Environment);
  mShell->setProgram(program);
  mShell->setArguments(arguments);
  mShell->setInputChannelMode(QProcess::ManagedInputChannel);

  connect(mShell, &QProcess::readyReadStandardOutput, this, &QVCommand::ReadOutput);
  connect(mShell, &QProcess::readyReadStandardError, this, &QVCommand::ReadErrorOutput);
  connect(mShell, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    if (finished_) return;
    limit_->stop();
    ReadErrorOutput();
    ReadOutput();
    if (finished_) return;  // the rest passed the limit
    const QByteArray output = std::exchange(output_, QByteArray());
    qint64 exitCode = code;
    if (timedOut_)
      exitCode = 137;
    else if (status == QProcess::CrashExit)
      exitCode = 128 + (code > 0 ? code : 9);
    Callback(exitCode, output);
  });
  connect(mShell, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || finished_) return;
    limit_->stop();
    // QProcess reaps the child only after this signal; the owner may hold its report open for long.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!finished_) Callback(127, QByteArray(kNotFound));
        },
        Qt::QueuedConnection);
  });
  connect(limit_, &QTimer::timeout, this, [this] {
    timedOut_ = true;
    mShell->kill();
  });

  limit_->start(static_cast<int>((std::clamp<qint64>(timeout, 1, 3600) + kGraceSeconds) * 1000));
  mShell->start();
  mShell->closeWriteChannel();
}

void QVCommand::Callback(qint64 exitCode, const QByteArray& output) {
  finished_ = true;
  NotifyCompleted(exitCode, output);
}
