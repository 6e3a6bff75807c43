#include "trackfile/FileBytes.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <utility>

namespace trackfile::FileBytes {

namespace {

std::atomic<quint64> gHeartbeat{0};
thread_local std::atomic<qint64>* tLastMoved = nullptr;
thread_local const std::atomic<bool>* tStop = nullptr;

// A piece moved.
void Beat() {
  ++gHeartbeat;
  if (tLastMoved) tLastMoved->store(NowMs());
}

qint64 BlockSize(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_blksize > 0 ? qint64(st.st_blksize) : 4096;
}

int WriteZeros(int fd, qint64 offset, qint64 length) {
  static const QByteArray zeros(kChunk, '\0');
  for (qint64 done = 0; done < length;) {
    const qint64 n = std::min(length - done, kChunk);
    if (const int error = WriteAt(fd, zeros.constData(), n, offset + done)) return error;
    done += n;
  }
  return 0;
}

bool CannotPunch(int error) {
  return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Zeros over a range of a file that may hold data there: whole blocks punched out, the edges written.
int ZeroRange(int fd, qint64 offset, qint64 length, qint64 block) {
  const qint64 first = (offset + block - 1) / block * block;
  const qint64 last = (offset + length) / block * block;
  if (last <= first) return WriteZeros(fd, offset, length);
  if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, first, last - first) != 0) {
    if (!CannotPunch(errno)) return errno;
    return WriteZeros(fd, offset, length);
  }
  if (const int error = WriteZeros(fd, offset, first - offset)) return error;
  return WriteZeros(fd, last, offset + length - last);
}

// Where the next data of the file starts at or after `from`, within `end`; `end` when only a hole is
// left, `from` when the file system cannot tell.
qint64 NextData(int fd, qint64 from, qint64 end) {
  const off_t data = ::lseek(fd, from, SEEK_DATA);
  if (data < 0) return errno == ENXIO ? end : from;
  return std::min<qint64>(data, end);
}

qint64 NextHole(int fd, qint64 from, qint64 end) {
  const off_t hole = ::lseek(fd, from, SEEK_HOLE);
  return hole <= from ? end : std::min<qint64>(hole, end);
}

// Waits for the file's pages in [from, from + length) to reach the disk a piece at a time, once their
// writing has begun all at once: each piece that lands counts as work that moves (Heartbeat), so that a slow
// disk (USB, SD) taking many seconds over a sync is told from one that does not answer. Only a wait for
// the disk; the fsync that follows makes it durable and reports any error.
void LandInPieces(int fd, qint64 from, qint64 length) {
  if (length <= 0 || ::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE) != 0) return;
  Beat();
  for (qint64 at = from; at < from + length; at += kChunk) {
    ::sync_file_range(fd, at, std::min(kChunk, from + length - at),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    Beat();
  }
}

// A large copy is synced a window at a time as it goes, so that no single sync has much to do: a
// process cannot end while one of its threads is inside a sync, and a quit must not wait seconds for a
// disk (or a virtual disk's host) to take gigabytes at once. The final sync of the caller then finds
// little left.
class Writeback {
 public:
  explicit Writeback(int fd) : fd_(fd) {}

  int Wrote(qint64 at, qint64 bytes) {
    start_ = pending_ == 0 ? at : std::min(start_, at);
    end_ = pending_ == 0 ? at + bytes : std::max(end_, at + bytes);
    pending_ += bytes;
    if (pending_ < kWindow) return 0;
    pending_ = 0;
    LandInPieces(fd_, start_, end_ - start_);
    if (::fdatasync(fd_) == 0 || errno == EINVAL) return 0;
    return errno;
  }

 private:
  static constexpr qint64 kWindow = 16 << 20;
  int fd_;
  qint64 pending_ = 0;
  qint64 start_ = 0;
  qint64 end_ = 0;
};

// Whether the kernel cannot copy between these two files (other file systems, a file system without
// it): the bytes then come through this process.
bool CannotKernelCopy(int error) {
  return error == EXDEV || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EBADF;
}

// Up to `size` bytes of `from` at `offset` into `to` at `at`, copied by the kernel; `got` tells how many, 0
// with no error at the end of the source.
int KernelCopy(int from, qint64 offset, int to, qint64 at, qint64 size, qint64* got) {
  *got = 0;
  while (*got < size) {
    loff_t in = offset + *got;
    loff_t out = at + *got;
    const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(size - *got), 0);
    if (n < 0 && errno == EINTR) continue;
    // What was copied counts; the rest comes another way, or fails again there.
    if (n < 0) return *got > 0 && CannotKernelCopy(errno) ? 0 : errno;
    if (n == 0) break;
    *got += n;
    Beat();
  }
  return 0;
}

// How many bytes from the start of `x` and `y` (`size` each) are the same.
qint64 SameFromStart(const char* x, const char* y, qint64 size) {
  constexpr qint64 kBlock = 4096;
  qint64 i = 0;
  while (i + kBlock <= size && std::memcmp(x + i, y + i, kBlock) == 0) i += kBlock;
  return std::mismatch(x + i, x + size, y + i).first - x;
}

// How many bytes at the ends of `x` and `y` (`size` each) are the same.
qint64 SameAtEnd(const char* x, const char* y, qint64 size) {
  constexpr qint64 kBlock = 4096;
  qint64 i = 0;
  while (i + kBlock <= size && std::memcmp(x + size - i - kBlock, y + size - i - kBlock, kBlock) == 0) i += kBlock;
  while (i < size && x[size - 1 - i] == y[size - 1 - i]) ++i;
  return i;
}

bool AllZero(const char* data, qint64 size) {
  return size == 0 || (data[0] == 0 && std::memcmp(data, data + 1, size_t(size - 1)) == 0);
}

}  // namespace

int WriteAt(int fd, const char* data, qint64 size, qint64 offset) {
  for (qint64 done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += n;
    Beat();
  }
  return 0;
}

int ReadAt(int fd, char* data, qint64 size, qint64 offset, qint64* got) {
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, size_t(size - done), off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    done += n;
    Beat();
  }
  *got = done;
  return 0;
}

int ReadPiece(int fd, char* data, qint64 size, qint64 offset, qint64* got) {
  *got = 0;
  if (tStop && tStop->load()) return ECANCELED;
  return ReadAt(fd, data, size, offset, got);
}

int CopyRange(int from, qint64 fromOffset, qint64 length, int to, qint64 toOffset, bool punch, Progress* progress) {
  QByteArray buffer(kChunk, Qt::Uninitialized);
  // The kernel copies whole pages faster than they come through here, but pages it must shift slower.
  bool kernel = !(progress && progress->seen) && (fromOffset - toOffset) % ::sysconf(_SC_PAGESIZE) == 0;
  const auto stopped = [&](qint64 pos) {
    if (progress) progress->done = pos - fromOffset;
    return (progress && progress->stop && progress->stop->load()) || (tStop && tStop->load());
  };
  Writeback writeback(to);
  const qint64 block = BlockSize(to);
  const qint64 end = fromOffset + length;
  for (qint64 pos = fromOffset; pos < end;) {
    if (stopped(pos)) return ECANCELED;
    const qint64 data = NextData(from, pos, end);
    if (data > pos) {
      if (progress && progress->seen) progress->seen(nullptr, data - pos);
      if (punch)
        if (const int error = ZeroRange(to, toOffset + (pos - fromOffset), data - pos, block)) return error;
      pos = data;
      continue;
    }
    const qint64 hole = NextHole(from, pos, end);
    while (pos < hole) {
      const qint64 at = toOffset + (pos - fromOffset);
      const qint64 n = std::min(hole - pos, kChunk);
      qint64 got = 0;
      if (kernel) {
        const int error = KernelCopy(from, pos, to, at, n, &got);
        if (error && !CannotKernelCopy(error)) return error;
        kernel = !error;
      }
      if (got == 0) {
        if (const int error = ReadAt(from, buffer.data(), n, pos, &got)) return error;
        // The source ended before the range did: it changed under the copy.
        if (got == 0) return ENODATA;
        if (progress && progress->seen) progress->seen(buffer.constData(), got);
        if (const int error = WriteAt(to, buffer.constData(), got, at)) return error;
      }
      if (const int error = writeback.Wrote(at, got)) return error;
      pos += got;
      if (progress && progress->piece) progress->piece(pos - fromOffset);
      if (stopped(pos)) return ECANCELED;
    }
  }
  const qint64 size = SizeOf(to);
  if (size < 0) return errno;
  if (size < toOffset + length && ::ftruncate(to, off_t(toOffset + length)) != 0) return errno;
  if (progress) progress->done = length;
  return 0;
}

bool HasHoles(int fd) {
  const qint64 size = SizeOf(fd);
  return size > 0 && NextHole(fd, 0, size) < size;
}

int DigHoles(int fd) {
  const qint64 size = SizeOf(fd);
  if (size < 0) return errno;
  const qint64 block = BlockSize(fd);
  const qint64 chunk = std::max(block, kChunk / block * block);
  QByteArray buffer(chunk, Qt::Uninitialized);
  for (qint64 pos = NextData(fd, 0, size) / block * block; pos < size;) {
    qint64 got = 0;
    if (const int error = ReadAt(fd, buffer.data(), std::min(chunk, size - pos), pos, &got)) return error;
    if (got == 0) break;
    // Runs of whole zero blocks; the last, partial block of the file stays as it is.
    for (qint64 at = 0; at + block <= got;) {
      qint64 run = 0;
      while (at + run + block <= got && AllZero(buffer.constData() + at + run, block)) run += block;
      if (run > 0) {
        if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, pos + at, run) != 0)
          return CannotPunch(errno) ? 0 : errno;
        at += run;
      } else {
        at += block;
      }
    }
    pos += got;
    pos = std::max(pos, NextData(fd, pos, size) / block * block);
  }
  return 0;
}

int SameBytes(int a, qint64 aOffset, int b, qint64 bOffset, qint64 length, bool* same) {
  QByteArray x(kChunk, Qt::Uninitialized);
  QByteArray y(kChunk, Qt::Uninitialized);
  *same = false;
  for (qint64 done = 0; done < length;) {
    const qint64 n = std::min(length - done, kChunk);
    qint64 gotA = 0;
    qint64 gotB = 0;
    if (const int error = ReadAt(a, x.data(), n, aOffset + done, &gotA)) return error;
    if (const int error = ReadAt(b, y.data(), n, bOffset + done, &gotB)) return error;
    if (gotA != n || gotB != n || std::memcmp(x.constData(), y.constData(), size_t(n)) != 0) return 0;
    done += n;
  }
  *same = true;
  return 0;
}

int CommonEnds(int a, qint64 aSize, int b, qint64 bSize, qint64* prefix, qint64* suffix, qint64 knownSuffix,
               const std::function<void(const char*, qint64)>& head) {
  QByteArray x(kChunk, Qt::Uninitialized);
  QByteArray y(kChunk, Qt::Uninitialized);
  const qint64 limit = std::min(aSize, bSize);
  qint64 p = 0;
  while (p < limit) {
    const qint64 n = std::min(limit - p, kChunk);
    qint64 gotA = 0;
    qint64 gotB = 0;
    if (const int error = ReadPiece(a, x.data(), n, p, &gotA)) return error;
    if (const int error = ReadPiece(b, y.data(), n, p, &gotB)) return error;
    const qint64 i = SameFromStart(x.constData(), y.constData(), std::min(gotA, gotB));
    if (head) head(x.constData(), i);
    p += i;
    if (i < n) break;
  }
  qint64 s = std::clamp(knownSuffix, qint64(0), limit - p);
  while (s < limit - p) {
    const qint64 n = std::min(limit - p - s, kChunk);
    qint64 gotA = 0;
    qint64 gotB = 0;
    if (const int error = ReadPiece(a, x.data(), n, aSize - s - n, &gotA)) return error;
    if (const int error = ReadPiece(b, y.data(), n, bSize - s - n, &gotB)) return error;
    if (gotA != n || gotB != n) return ENODATA;
    const qint64 i = SameAtEnd(x.constData(), y.constData(), n);
    s += i;
    if (i < n) break;
  }
  *prefix = p;
  *suffix = s;
  return 0;
}

quint64 Heartbeat() {
  return gHeartbeat.load();
}

qint64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TellMovesTo(std::atomic<qint64>* lastMoved) {
  tLastMoved = lastMoved;
}

const std::atomic<bool>* StopCopiesWhen(const std::atomic<bool>* stop) {
  return std::exchange(tStop, stop);
}

int Sync(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) LandInPieces(fd, 0, st.st_size);
  if (::fsync(fd) == 0) return 0;
  // A folder on a file system that does not sync folders.
  return errno == EINVAL ? 0 : errno;
}

qint64 SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

}  // namespace trackfile::FileBytes
