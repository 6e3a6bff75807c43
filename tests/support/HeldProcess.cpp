#include "support/HeldProcess.h"

#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

namespace testsupport {

namespace {

// Whether every thread of `pid` is stopped (or gone).
bool AllThreadsStopped(pid_t pid) {
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
    if (!stat.open(QIODevice::ReadOnly)) continue;  // a thread that ended meanwhile
    const QByteArray line = stat.readAll();
    // The state follows the name in its parentheses, which may hold any character.
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
    if (state != 'T' && state != 't' && state != 'Z' && state != 'X') return false;
  }
  return true;
}

}  // namespace

bool HoldWhen(pid_t pid, const std::function<bool()>& reached, int timeoutMs, int sliceMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (::kill(pid, SIGSTOP) != 0) return false;
    // A thread inside a system call stops as the call returns: a write lands whole first.
    const QDeadlineTimer stopping(10000);
    while (!AllThreadsStopped(pid) && !stopping.hasExpired()) ::usleep(100);
    if (reached()) return true;
    ::kill(pid, SIGCONT);
    QTest::qWait(sliceMs);
  }
  return false;
}

}  // namespace testsupport
