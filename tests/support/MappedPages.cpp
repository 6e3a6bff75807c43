/*
 * Reads a process's smaps in one pass: a mapping's header line decides whether the size lines
 * under it count, and their kB figures are summed by permission string.
 */
#include "support/MappedPages.h"

#include <QFile>
#include <QList>

namespace testsupport {

// A pid of 0 or below means this process, and a file that can't be opened gives an empty map. Two
// chosen r-xp mappings of 4 and 8 kB make sizeKb 12 under "r-xp".
std::map<QByteArray, MappedPages> MappedPagesOf(const std::function<bool(const QByteArray& path)>& chosen, qint64 pid) {
  std::map<QByteArray, MappedPages> kb;
  QFile smaps(pid > 0 ? QStringLiteral("/proc/%1/smaps").arg(pid) : QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return kb;
  QByteArray perms;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() >= 6 && fields[0].contains('-') && !fields[0].endsWith(':'))
      perms = chosen(fields[5]) ? fields[1] : QByteArray();
    else if (!perms.isEmpty() && fields.value(0) == "Size:")
      kb[perms].sizeKb += fields.value(1).toLongLong();
    else if (!perms.isEmpty() && fields.value(0) == "Rss:")
      kb[perms].residentKb += fields.value(1).toLongLong();
    else if (!perms.isEmpty() && fields.value(0) == "Anonymous:")
      kb[perms].anonymousKb += fields.value(1).toLongLong();
  }
  return kb;
}

}  // namespace testsupport
