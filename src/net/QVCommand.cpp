#include "net/QVCommand.h"

#include <QProcess>
#include <QTimer>
#include <algorithm>

#include "net/ChildEnvironment.h"

namespace {
const char kNotFound[] = "コマンドが見つかりません。";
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
  mShell->disconnect(this);
  limit_->stop();
  mShell->kill();
  mShell->waitForFinished(2000);  // reap the child; a killed process ends at once
}

void QVCommand::ExecuteCommand(const QString& program, const QStringList& arguments, qint64 timeout) {
  mShell = new QProcess(this);
  limit_ = new QTimer(this);
  limit_->setSingleShot(true);
  mShell->setProcessEnvironment(Environment);
  mShell->setProgram(program);
  mShell->setArguments(arguments);
  mShell->setInputChannelMode(QProcess::ManagedInputChannel);

  connect(mShell, &QProcess::readyReadStandardError, this, [this] {
    // Only a short report is expected here; more is dropped.
    const QByteArray more = mShell->readAllStandardError();
    errorOutput_ += more.left(std::max<qsizetype>(0, 65536 - errorOutput_.size()));
  });
  connect(mShell, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    if (finished_) return;
    limit_->stop();
    errorOutput_ += mShell->readAllStandardError().left(std::max<qsizetype>(0, 65536 - errorOutput_.size()));
    const QByteArray output = mShell->readAllStandardOutput();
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
    Callback(127, QByteArray(kNotFound));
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
