#pragma once

// A process's children as the system lists them in /proc.

#include <QByteArray>
#include <QList>

namespace testsupport {

struct ChildProcess {
  qint64 pid = 0;
  // The state letter of /proc/<pid>/stat: 'Z' for one that ended and was never waited for.
  char state = '?';
  QByteArray name;
};

// The children of `parent` (this process by default).
QList<ChildProcess> ChildrenOf(qint64 parent = 0);

}  // namespace testsupport
