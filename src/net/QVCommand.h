#pragma once

// Runs one page-fetch program as a child process without blocking the interface and reports its end
// once, with the exit code and the whole standard output. Programs get an argument list (no shell ever
// sees it) and an environment of their own; a program named without a folder is looked up in the
// search path once per run of this program. A runner serves one command and is never reused.
//
// Exit codes: 0 success; -1 nothing was started (the reason is the output); -2 the output passed
// kOutputLimit and the child was killed; 127 the program could not be started; 128 + signal when it
// was killed, 137 after the time limit. A successful command's output is its bytes as written; a
// failed command's output is what the child wrote so far (a page, for curl) or, for -1, -2 and 127,
// UTF-8 text of ours.
//
// The output is read as the child writes it, so no more than kOutputLimit bytes are ever held.

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "net/NetworkPolicy.h"

class SpawnedChild;
class QTimer;

class QVCommand : public QObject {
  Q_OBJECT
 public:
  ~QVCommand() override;

  static constexpr qint64 kOutputTooLarge = -2;
  static constexpr qint64 kOutputLimit = NetworkPolicy::kBodyLimit;

  // The child's environment; starts as ChildEnvironment::Build() and may be added to before Execute.
  QProcessEnvironment Environment;

  // Abandons the command: the child is killed and no Completed follows.
  void Kill();
  bool IsRunning() const;
  // What the child wrote to its error output (kept apart from the page).
  QByteArray ErrorOutput() const { return errorOutput_; }

 Q_SIGNALS:
  void Completed(qint64 exitCode, const QByteArray& output);

 protected:
  explicit QVCommand(QObject* parent = nullptr);

  // Starts the program and returns at once. The time-out is in seconds; a child still running a few
  // seconds after it is killed.
  void ExecuteCommand(const QString& program, const QStringList& arguments, qint64 timeout);
  virtual void NotifyCompleted(qint64 exitCode, const QByteArray& output) = 0;

 private:
  void Callback(qint64 exitCode, const QByteArray& output);
  void ReadOutput(const QByteArray& bytes);
  void ReadErrorOutput(const QByteArray& bytes);
  void StopChild();
  void NotStarted();

  SpawnedChild* mShell = nullptr;
  QTimer* limit_ = nullptr;
  QByteArray output_;
  QByteArray errorOutput_;
  bool finished_ = false;
  bool timedOut_ = false;
};
