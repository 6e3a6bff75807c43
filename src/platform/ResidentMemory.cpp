#include "platform/ResidentMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <cctype>
#include <functional>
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

// Calls `take` with each line of the file (its end included), read a line at a time: a copy of the whole
// of the smaps (hundreds of kilobytes, in thousands of pieces) would be what the heap has to give back.
void EachLineOf(const QString& path, const std::function<void(const QByteArray& line)>& take) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  // A line holds a path of at most PATH_MAX bytes after the range, permissions, offset, device and inode.
  char line[8192];
  for (qint64 n; (n = file.readLine(line, sizeof line)) > 0;) take(QByteArray::fromRawData(line, n));
}

// The mappings of the files `chosen` picks that hold only pages as their files have them: code, and
// constants that relocation did not touch (a mapping made read-only after relocation holds pages of the
// program's own, "Anonymous" in smaps, which must stay).
void DropCodeOf(const std::function<bool(const QByteArray& path)>& chosen) {
  std::optional<ReadOnlyFile> candidate;
  EachLineOf(QStringLiteral("/proc/self/smaps"), [&](const QByteArray& line) {
    if (line.startsWith("Anonymous:")) {
      if (candidate && line.mid(10).trimmed() == "0 kB") Drop(*candidate);
      candidate.reset();
    } else if (!line.isEmpty() && !std::isupper(static_cast<unsigned char>(line[0]))) {
      // A mapping's first line: its range begins with a hexadecimal digit in lower case.
      candidate = ReadOnlyFileOf(line);
      if (candidate && !chosen(candidate->path)) candidate.reset();
    }
  });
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

void HandBackStartUpCode() {
  const QByteArray program = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
  if (program.isEmpty()) return;
  DropCodeOf([&program](const QByteArray& path) { return path == program; });
}

void Trim() {
  TrimHeap();
  QList<QByteArray> occasional;
  {
    const QMutexLocker lock(&gOccasionalLock);
    occasional = gOccasional;
  }
  if (!occasional.isEmpty())
    DropCodeOf([&occasional](const QByteArray& path) { return IsOccasional(path, occasional); });
  // Only read-only mappings of font files, whose pages are never written and so always read again as they were.
  EachLineOf(QStringLiteral("/proc/self/maps"), [](const QByteArray& line) {
    if (const std::optional<ReadOnlyFile> file = ReadOnlyFileOf(line); file && IsFontFile(file->path)) Drop(*file);
  });
}

}  // namespace ResidentMemory
