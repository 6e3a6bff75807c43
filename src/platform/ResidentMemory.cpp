#include "platform/ResidentMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <QByteArray>
#include <QFile>

namespace ResidentMemory {

namespace {
bool IsFontFile(const QByteArray& path) {
  for (const char* suffix : {".ttf", ".ttc", ".otf", ".otc", ".pfb"})
    if (path.endsWith(suffix)) return true;
  return false;
}
}  // namespace

void KeepLargeBlocksApart() {
  constexpr int kLargeBlock = 128 * 1024;
  // Setting the bound, even to its default, keeps it where it is.
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
}

void TrimHeap() {
  malloc_trim(0);
}

void Trim() {
  TrimHeap();
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return;
  // "start-end perms offset dev inode path": only read-only mappings of font files, whose pages are
  // never written and so always read again as they were.
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6 || !fields[1].startsWith("r--") || !IsFontFile(fields[5])) continue;
    const QList<QByteArray> range = fields[0].split('-');
    bool ok1 = false, ok2 = false;
    const quintptr start = range.value(0).toULongLong(&ok1, 16);
    const quintptr end = range.value(1).toULongLong(&ok2, 16);
    if (ok1 && ok2 && end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  }
}

}  // namespace ResidentMemory
