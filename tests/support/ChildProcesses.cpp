#include "support/ChildProcesses.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

namespace testsupport {

QList<ChildProcess> ChildrenOf(qint64 parent) {
  if (parent <= 0) parent = ::getpid();
  QList<ChildProcess> children;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;  // one that ended meanwhile
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, the rest does not.
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open) continue;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2 || rest[1].toLongLong() != parent) continue;
    children.append({pid, rest[0].isEmpty() ? '?' : rest[0].at(0), line.mid(open + 1, close - open - 1)});
  }
  return children;
}

}  // namespace testsupport
