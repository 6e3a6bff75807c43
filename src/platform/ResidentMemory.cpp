#include "platform/ResidentMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMutex>
#include <cctype>
#include <optional>

namespace ResidentMemory {

namespace {
bool IsFontFile(const QByteArray& path) {
  for (const char* suffix : {".ttf", ".ttc", ".otf", ".otc", ".pfb"})
    if (path.endsWith(suffix)) return true;
  return false;
}

QMutex gOccasionalLock;
QList<QByteArray> gOccasional;  // file names' starts, from HandBackCodeOf

bool IsOccasional(const QByteArray& path, const QList<QByteArray>& names) {
  const QByteArray file = path.mid(path.lastIndexOf('/') + 1);
  for (const QByteArray& name : names)
    if (file.startsWith(name)) return true;
  return false;
}

// A line of the maps' "start-end perms offset dev inode path" as its range, when it is a mapping of a
// file that is only read.
struct ReadOnlyFile {
  quintptr start = 0, end = 0;
  QByteArray path;
};
std::optional<ReadOnlyFile> ReadOnlyFileOf(const QByteArray& line) {
  const QList<QByteArray> fields = line.simplified().split(' ');
  if (fields.size() < 6 || fields[1].size() < 4 || fields[1][0] != 'r' || fields[1][1] != '-' ||
      !fields[5].startsWith('/'))
    return std::nullopt;
  const QList<QByteArray> range = fields[0].split('-');
  bool ok1 = false, ok2 = false;
  ReadOnlyFile file{range.value(0).toULongLong(&ok1, 16), range.value(1).toULongLong(&ok2, 16), fields[5]};
  if (!ok1 || !ok2 || file.end <= file.start) return std::nullopt;
  return file;
}

void Drop(const ReadOnlyFile& file) {
  madvise(reinterpret_cast<void*>(file.start), file.end - file.start, MADV_DONTNEED);
}

// The occasional libraries' mappings that hold only pages as their files have them: code, and constants
// that relocation did not touch (a mapping made read-only after relocation holds pages of the program's own,
// "Anonymous" in smaps, which must stay).
void DropOccasionalCode(const QList<QByteArray>& names) {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return;
  std::optional<ReadOnlyFile> candidate;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    if (line.startsWith("Anonymous:")) {
      if (candidate && line.mid(10).trimmed() == "0 kB") Drop(*candidate);
      candidate.reset();
    } else if (!line.isEmpty() && !std::isupper(static_cast<unsigned char>(line[0]))) {
      // A mapping's first line: its range begins with a hexadecimal digit in lower case.
      candidate = ReadOnlyFileOf(line);
      if (candidate && !IsOccasional(candidate->path, names)) candidate.reset();
    }
  }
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

void HandBackCodeOf(std::initializer_list<const char*> libraries) {
  const QMutexLocker lock(&gOccasionalLock);
  for (const char* name : libraries)
    if (!gOccasional.contains(name)) gOccasional << QByteArray(name);
}

void Trim() {
  TrimHeap();
  QList<QByteArray> occasional;
  {
    const QMutexLocker lock(&gOccasionalLock);
    occasional = gOccasional;
  }
  if (!occasional.isEmpty()) DropOccasionalCode(occasional);
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return;
  // Only read-only mappings of font files, whose pages are never written and so always read again as they were.
  for (const QByteArray& line : maps.readAll().split('\n'))
    if (const std::optional<ReadOnlyFile> file = ReadOnlyFileOf(line); file && IsFontFile(file->path)) Drop(*file);
}

}  // namespace ResidentMemory
