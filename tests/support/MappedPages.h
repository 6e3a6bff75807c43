#pragma once

// What a process holds resident of the files it has mapped, read from its smaps.

#include <QByteArray>
#include <functional>
#include <map>

namespace testsupport {

struct MappedPages {
  qint64 sizeKb = 0;
  qint64 residentKb = 0;
  // Pages of the process's own in a file's mapping (relocated, written): never read again from the file.
  qint64 anonymousKb = 0;
};

// The mappings of the files whose full paths `chosen` picks, summed by permissions ("r-xp"), in the
// process `pid` (this one by default).
std::map<QByteArray, MappedPages> MappedPagesOf(const std::function<bool(const QByteArray& path)>& chosen,
                                                qint64 pid = 0);

}  // namespace testsupport
