#include "trackfile/journal/FileBytes.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "trackfile/TrackFile.h"

namespace trackfile::FileBytes {

namespace {

std::atomic<quint64> gHeartbeat{0};
thread_local std::atomic<qint64>* tLastMoved = nullptr;
thread_local const std::atomic<bool>* tStop = nullptr;
thread_local bool tKeepCloses = false;
thread_local std::vector<int> tKept;
// In a sync's own process (SyncApart): where each piece it moves is told, a byte each.
thread_local int tBeats = -1;
// Set while this thread's work runs in a process of its own (RunApart), which shares these thread-locals.
thread_local bool tApart = false;

// Clones go a window at a time, so that a quit stops them between windows as it stops a copy.
constexpr qint64 kWindow = 16 << 20;

// The ranges this thread cloned into a file and has not written since: a clone leaves no page of its own
// there to write out, so a sync does not wait for them piece by piece (the fsync that follows makes the
// whole file lasting all the same). Known by the descriptor, and held to the file's identity.
struct Cloned {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<Range> ranges;  // in order, apart
};
thread_local std::vector<Cloned> tCloned;
constexpr size_t kClonedFiles = 8;

void Subtract(std::vector<Range>* ranges, qint64 from, qint64 to) {
  std::vector<Range> left;
  for (const Range& r : *ranges) {
    if (r.to <= from || r.from >= to) {
      left.push_back(r);
      continue;
    }
    if (r.from < from) left.push_back({r.from, from});
    if (r.to > to) left.push_back({to, r.to});
  }
  *ranges = std::move(left);
}

// A write into [from, to) of the file: its pages there may need writing out again.
void Written(int fd, qint64 from, qint64 to) {
  for (Cloned& c : tCloned)
    if (c.fd == fd) Subtract(&c.ranges, from, to);
}

void ClonedInto(int fd, qint64 from, qint64 to) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  auto c = std::find_if(tCloned.begin(), tCloned.end(), [&](const Cloned& k) { return k.fd == fd; });
  if (c != tCloned.end() && (c->device != st.st_dev || c->inode != st.st_ino)) {
    tCloned.erase(c);
    c = tCloned.end();
  }
  if (c == tCloned.end()) {
    if (tCloned.size() >= kClonedFiles) tCloned.erase(tCloned.begin());
    tCloned.push_back({fd, st.st_dev, st.st_ino, {}});
    c = tCloned.end() - 1;
  }
  Subtract(&c->ranges, from, to);
  c->ranges.push_back({from, to});
  std::sort(c->ranges.begin(), c->ranges.end(), [](const Range& a, const Range& b) { return a.from < b.from; });
}

// The ranges of the file (`st`, open as `fd`) that a clone left with nothing to write out.
std::vector<Range> ClonedRanges(int fd, const struct stat& st) {
  for (const Cloned& c : tCloned)
    if (c.fd == fd && c.device == st.st_dev && c.inode == st.st_ino) return c.ranges;
  return {};
}

// A piece moved.
void Beat() {
  ++gHeartbeat;
  if (tLastMoved) tLastMoved->store(NowMs());
  if (tBeats >= 0) {
    const char beat = 0;
    (void)!::write(tBeats, &beat, 1);
  }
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

// Whether the writing of a file's pages cannot be begun or waited for by range (not a regular file): its
// sync alone then does.
bool CannotLand(int error) {
  return error == EINVAL || error == ESPIPE || error == ENOSYS;
}

// Begins the writing of the file's pages in [from, from + length) to the disk, and goes on at once.
int BeginLanding(int fd, qint64 from, qint64 length) {
  if (::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE) != 0) return CannotLand(errno) ? 0 : errno;
  Beat();
  return 0;
}

// Waits for the file's pages in [from, from + length), whose writing has begun, to reach the disk a piece
// at a time: each piece that lands counts as work that moves (Heartbeat), so that a slow disk (USB, SD)
// taking many seconds over a sync is told from one that does not answer. Only a wait for the disk; the
// fsync that follows makes it durable. Answers the error the writing met: the wait takes it from the file,
// and the fsync would no longer see it.
int WaitInPieces(int fd, qint64 from, qint64 length) {
  for (qint64 at = from; at < from + length; at += kChunk) {
    if (::sync_file_range(fd, at, std::min(kChunk, from + length - at),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
        !CannotLand(errno))
      return errno;
    Beat();
  }
  return 0;
}

int LandInPieces(int fd, qint64 from, qint64 length) {
  if (length <= 0) return 0;
  if (const int error = BeginLanding(fd, from, length)) return error;
  return WaitInPieces(fd, from, length);
}

// A sync: the pages of [from, from + length) waited for, then the sync itself (0 or its errno).
struct SyncJob {
  int fd = -1;
  qint64 from = 0;
  qint64 length = 0;
  int (*sync)(int fd) = nullptr;
};

int RunSyncJob(const SyncJob& job) {
  if (const int error = WaitInPieces(job.fd, job.from, job.length)) return error;
  const int error = job.sync(job.fd);
  Beat();
  return error;
}

// The sync's own process: a copy of this one that shares its table of open files, and so the very file.
// It calls only what a child of a threaded process may (system calls), and tells its pieces through
// `tBeats` and its answer as its exit code.
struct ApartJob {
  SyncJob job;
  int beats = -1;
};
int RunApart(void* apart) {
  const auto* a = static_cast<const ApartJob*>(apart);
  tBeats = a->beats;
  tLastMoved = nullptr;
  ::_exit(RunSyncJob(a->job));
}

void ReadBeats(int fd) {
  char beats[256];
  for (ssize_t n; (n = ::read(fd, beats, sizeof beats)) > 0;)
    for (ssize_t i = 0; i < n; ++i) Beat();
}

// The job made in a process of its own, which this thread waits for, the answer the same. A kernel holds
// a thread inside a sync until the share's server answers, and a process cannot end while one of its
// threads is held: a quit so does not wait for a share's sync, whose process is left behind as the keeper
// of the files is (FileKeeper), ending as the server answers. Where no such process can be made, here.
int SyncApart(const SyncJob& job) {
  int beats[2];
  if (::pipe2(beats, O_CLOEXEC | O_NONBLOCK) != 0) return RunSyncJob(job);
  ApartJob apart{job, beats[1]};
  alignas(16) char stack[64 * 1024];
  int pidfd = -1;
  // It starts with every signal held, so that none runs the program's handlers there; and it sends none
  // at its end, so that a wait for any child elsewhere does not take it.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::clone(RunApart, stack + sizeof stack, CLONE_FILES | CLONE_PIDFD, &apart, &pidfd);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    ::close(beats[0]);
    ::close(beats[1]);
    return RunSyncJob(job);
  }
  pollfd waits[2] = {{beats[0], POLLIN, 0}, {pidfd, POLLIN, 0}};
  while (!(waits[1].revents & (POLLIN | POLLHUP | POLLERR))) {
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) break;
    if (waits[0].revents) ReadBeats(beats[0]);
  }
  siginfo_t end{};
  int waited = 0;
  while ((waited = ::waitid(P_PIDFD, pidfd, &end, WEXITED | __WALL)) != 0 && errno == EINTR) {
  }
  ReadBeats(beats[0]);
  ::close(pidfd);
  ::close(beats[0]);
  ::close(beats[1]);
  return waited == 0 && end.si_code == CLD_EXITED ? end.si_status : EIO;
}

struct WorkApart {
  const std::function<void()>* work = nullptr;
  pid_t program = 0;
};

// RunApart's process: `work` on the stack it was given, with every signal held (the program's handlers
// are not for it), and no exception let out of it. It ends with the thread that made it: a program killed
// meanwhile leaves no work of its own going on, and one whose call a server holds ends as it answers.
int RunWorkApart(void* apart) {
  const auto* a = static_cast<const WorkApart*>(apart);
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != a->program) return 0;
  try {
    (*a->work)();
  } catch (...) {
  }
  return 0;
}

// The room RunApart leaves on the calling thread's stack for the process it makes.
constexpr size_t kApartStack = size_t(4) << 20;

// Whether this thread's stack holds that room and more for itself.
bool StackHoldsApart() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return false;
  void* base = nullptr;
  size_t size = 0;
  const bool holds = ::pthread_attr_getstack(&attributes, &base, &size) == 0 && size >= kApartStack + (size_t(2) << 20);
  ::pthread_attr_destroy(&attributes);
  return holds;
}

// Makes the process on the stack `stack` and waits for its end; false when none could be made.
bool WaitApart(const std::function<void()>& work, char* stack) {
  int pidfd = -1;
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  WorkApart apart{&work, ::getpid()};
  const pid_t pid =
      ::clone(RunWorkApart, stack + kApartStack, CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_PIDFD, &apart, &pidfd);
  if (pid < 0) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return false;
  }
  // The work uses this thread's thread-locals, errno among them: no signal handler may run here meanwhile.
  pollfd end{pidfd, POLLIN, 0};
  while (::poll(&end, 1, -1) < 0 && errno == EINTR) {
  }
  siginfo_t info{};
  while (::waitid(P_PIDFD, pidfd, &info, WEXITED | __WALL) != 0 && errno == EINTR) {
  }
  ::close(pidfd);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return true;
}

// Whether the file lies on a file system served by a process or another computer (ServedFileSystem),
// told without asking it: the device number the kernel keeps, and the mount table. A block device's
// file system is this computer's disk at once.
bool Served(int fd) {
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, 0, &st) != 0 || st.stx_dev_major != 0) return false;
  return ServedFileSystem(makedev(st.stx_dev_major, st.stx_dev_minor));
}

int DataSync(int fd) {
  return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

int FileSystemSync(int fd) {
  return ::syncfs(fd) == 0 ? 0 : errno;
}

// Sync's own work: a file's pages waited for a piece at a time (but where a clone left none), then the file
// or folder synced.
int WholeSync(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    qint64 at = 0;
    for (const Range& clean : ClonedRanges(fd, st)) {
      if (clean.from > at)
        if (const int error = LandInPieces(fd, at, std::min<qint64>(clean.from, st.st_size) - at)) return error;
      at = std::max(at, clean.to);
    }
    if (at < st.st_size)
      if (const int error = LandInPieces(fd, at, st.st_size - at)) return error;
  }
  if (::fsync(fd) == 0) return 0;
  // A folder on a file system that does not sync folders.
  return errno == EINVAL ? 0 : errno;
}

// Makes what has reached the disk lasting (fdatasync) on a thread of its own while a copy goes on: a disk
// that keeps what it takes in a cache (a virtual disk's host) writes it out only when asked, and asked once
// at the end it takes as long as all it holds. Each piece it makes lasting counts as work that moves, for
// the thread that made the flusher.
class Flusher {
 public:
  explicit Flusher(int fd) : fd_(fd), lastMoved_(tLastMoved) {}
  ~Flusher() { Finish(); }
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;

  // Flushes what has reached the disk so far, soon; never waits.
  void Ask() {
    const std::lock_guard<std::mutex> lock(mutex_);
    asked_ = true;
    if (!thread_.joinable() && !ending_) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        ending_ = true;  // no thread to spare: the caller's final sync does it all
      }
    }
    changed_.notify_one();
  }
  // The first error a flush met; 0 when none.
  int Error() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  // Waits for the flush under way; its error, or an earlier one.
  int Finish() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
      asked_ = false;
      changed_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    return Error();
  }

 private:
  void Run() {
    tLastMoved = lastMoved_;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return asked_ || ending_; });
      if (!asked_) return;
      asked_ = false;
      lock.unlock();
      const int error = ::fdatasync(fd_) == 0 || errno == EINVAL ? 0 : errno;
      Beat();
      lock.lock();
      if (!error_) error_ = error;
    }
  }

  int fd_;
  std::atomic<qint64>* lastMoved_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool asked_ = false;
  bool ending_ = false;
  int error_ = 0;
  std::thread thread_;
};

// What a copy writes goes to the disk a window at a time as the copy goes, so that no single sync has much
// to do: a process cannot end while one of its threads is inside a sync, and a quit must not wait seconds
// for a disk (or a virtual disk's host) to take gigabytes at once. A window's writing begins once it is
// full and the copy goes on meanwhile, waiting only for the window two before, which the flusher then
// makes lasting beside the copy: the disk takes one window while the next is copied, no more than three
// are ever unwritten, and the caller's final sync finds little left. On a file system of another computer
// or of FUSE each window is waited for and made lasting at once, on the copy's own thread: a sync there
// waits for a server, and a thread inside it that the server never answers would keep the process from
// ending.
bool FreedAtLastClose(int fd);
class Writeback {
 public:
  explicit Writeback(int fd) : fd_(fd), onTheWay_(FreedAtLastClose(fd) ? kOnTheWay : 0), flusher_(fd) {}

  int Wrote(qint64 at, qint64 bytes) {
    start_ = pending_ == 0 ? at : std::min(start_, at);
    end_ = pending_ == 0 ? at + bytes : std::max(end_, at + bytes);
    pending_ += bytes;
    return pending_ < kWindow ? 0 : Begin();
  }

  // All that was written, on the disk.
  int Land() {
    if (pending_ > 0)
      if (const int error = Begin()) return error;
    while (count_ > 0)
      if (const int error = WaitOldest()) return error;
    return flusher_.Finish();
  }

 private:
  static constexpr int kOnTheWay = 2;  // windows begun and not waited for

  int Begin() {
    pending_ = 0;
    if (const int error = BeginLanding(fd_, start_, end_ - start_)) return error;
    windows_[(first_ + count_) % (kOnTheWay + 1)] = {start_, end_};
    return ++count_ > onTheWay_ ? WaitOldest() : 0;
  }

  int WaitOldest() {
    const Range window = windows_[first_];
    first_ = (first_ + 1) % (kOnTheWay + 1);
    --count_;
    if (onTheWay_ == 0) return SyncApart({fd_, window.from, window.to - window.from, DataSync});
    if (const int error = WaitInPieces(fd_, window.from, window.to - window.from)) return error;
    flusher_.Ask();
    return flusher_.Error();
  }

  int fd_;
  int onTheWay_;
  Flusher flusher_;
  qint64 pending_ = 0;
  qint64 start_ = 0;
  qint64 end_ = 0;
  Range windows_[kOnTheWay + 1];
  int first_ = 0;
  int count_ = 0;
};

// Whether the file lies on a file system of another computer, whose server copies between its files.
bool OnAnotherComputer(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && NetworkFileSystem(quint64(fs.f_type));
}

// Whether the last close of a removed file frees it where it was: not so on a file system of another
// computer or of FUSE, which keep a removed open file under another name until it is closed.
bool FreedAtLastClose(int fd) {
  constexpr quint64 kFuse = 0x65735546;
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && quint64(fs.f_type) != kFuse && !NetworkFileSystem(quint64(fs.f_type));
}

// `length` bytes of `from` at `offset` cloned into `to` at `at`; false where the file system cannot clone
// them (another file system, one without clones, a range it refuses): nothing is changed then.
bool Clone(int from, qint64 offset, int to, qint64 at, qint64 length) {
  struct file_clone_range range {};
  range.src_fd = from;
  range.src_offset = quint64(offset);
  range.src_length = quint64(length);
  range.dest_offset = quint64(at);
  if (::ioctl(to, FICLONERANGE, &range) != 0) return false;
  ClonedInto(to, at, at + length);
  Beat();
  return true;
}

struct Extent {
  qint64 logical = 0;
  qint64 physical = 0;
  qint64 length = 0;
};

// The extents of the file whose place on the disk the file system tells plainly and that it shares with
// another file, in order, flushed first; false where it cannot tell.
bool SharedExtents(int fd, std::vector<Extent>* out) {
  constexpr quint32 kUnplain = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_ENCODED |
                               FIEMAP_EXTENT_DATA_ENCRYPTED | FIEMAP_EXTENT_NOT_ALIGNED | FIEMAP_EXTENT_DATA_INLINE |
                               FIEMAP_EXTENT_DATA_TAIL | FIEMAP_EXTENT_UNWRITTEN | FIEMAP_EXTENT_MERGED;
  constexpr quint32 kAtOnce = 128;
  std::vector<quint64> buffer((sizeof(fiemap) + kAtOnce * sizeof(fiemap_extent)) / sizeof(quint64) + 1);
  auto* map = reinterpret_cast<fiemap*>(buffer.data());
  for (quint64 start = 0;;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    map->fm_start = start;
    map->fm_length = FIEMAP_MAX_OFFSET - start;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kAtOnce;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return false;
    Beat();
    if (map->fm_mapped_extents == 0) return true;
    for (quint32 i = 0; i < map->fm_mapped_extents; ++i) {
      const fiemap_extent& e = map->fm_extents[i];
      if ((e.fe_flags & FIEMAP_EXTENT_SHARED) && !(e.fe_flags & kUnplain))
        out->push_back({qint64(e.fe_logical), qint64(e.fe_physical), qint64(e.fe_length)});
      if (e.fe_flags & FIEMAP_EXTENT_LAST) return true;
      start = e.fe_logical + e.fe_length;
    }
  }
}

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
    Written(to, out, out + (size - *got));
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
  Written(fd, offset, offset + size);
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
  const bool seen = progress && progress->seen;
  const qint64 block = BlockSize(to);
  const qint64 end = fromOffset + length;
  // A range that starts at a block's edge in both files is cloned where the file system can, to its last
  // block's edge or the end of the source, a window at a time: the pieces stay those of a copy, so that
  // a copy cut off between two leaves whole pieces. The rest the kernel copies where its server does;
  // here, the kernel's copy of what keeps its place in a page is no faster than this process's, and of
  // what it must shift, slower.
  bool clone = !seen && fromOffset % block == 0 && toOffset % block == 0;
  const qint64 cloneEnd = end == SizeOf(from) ? end : end / block * block;
  bool kernel = !seen && (fromOffset - toOffset) % ::sysconf(_SC_PAGESIZE) == 0 && OnAnotherComputer(to);
  const auto stopped = [&](qint64 pos) {
    if (progress) progress->done = pos - fromOffset;
    return (progress && progress->stop && progress->stop->load()) || (tStop && tStop->load());
  };
  Writeback writeback(to);
  for (qint64 pos = fromOffset; pos < end;) {
    if (stopped(pos)) return ECANCELED;
    if (clone && pos < cloneEnd) {
      const qint64 n = std::min(kWindow, cloneEnd - pos);
      clone = Clone(from, pos, to, toOffset + (pos - fromOffset), n);
      if (clone) {
        pos += n;
        if (progress && progress->piece) progress->piece(pos - fromOffset);
        continue;
      }
    }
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
  if (const int error = writeback.Land()) return error;
  const qint64 size = SizeOf(to);
  if (size < 0) return errno;
  if (size < toOffset + length && ::ftruncate(to, off_t(toOffset + length)) != 0) return errno;
  if (progress) progress->done = length;
  return 0;
}

QList<Range> SameBlocks(int a, int b) {
  // Places on two disks are not comparable.
  struct stat sa {};
  struct stat sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_dev != sb.st_dev) return {};
  std::vector<Extent> ofA;
  std::vector<Extent> ofB;
  // The second file first: a copy that shares nothing (on most file systems) is known at once.
  if (!SharedExtents(b, &ofB) || ofB.empty() || !SharedExtents(a, &ofA)) return {};
  QList<Range> same;
  for (size_t i = 0, j = 0; i < ofA.size() && j < ofB.size();) {
    const Extent& x = ofA[i];
    const Extent& y = ofB[j];
    const qint64 from = std::max(x.logical, y.logical);
    const qint64 to = std::min(x.logical + x.length, y.logical + y.length);
    if (from < to && x.physical - x.logical == y.physical - y.logical) {
      if (!same.isEmpty() && same.last().to == from)
        same.last().to = to;
      else
        same.append({from, to});
    }
    if (x.logical + x.length < y.logical + y.length)
      ++i;
    else
      ++j;
  }
  return same;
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

std::atomic<qint64>* MovesToldTo() {
  return tLastMoved;
}

const std::atomic<bool>* StopCopiesWhen(const std::atomic<bool>* stop) {
  return std::exchange(tStop, stop);
}

void RunApart(const std::function<void()>& work) {
  // The process runs on this thread's stack, below what this thread uses while it waits; this thread
  // touches nothing until it has ended.
  if (!StackHoldsApart()) return work();
  alignas(64) char stack[kApartStack];
  tApart = true;
  const bool apart = WaitApart(work, stack);
  tApart = false;
  if (!apart) work();
}

bool Apart() {
  return tApart;
}

int Sync(int fd) {
  // On a share the file's size, too, is asked in the sync's own process.
  return Served(fd) ? SyncApart({fd, 0, 0, WholeSync}) : WholeSync(fd);
}

int SyncFileSystem(int fd) {
  return Served(fd) ? SyncApart({fd, 0, 0, FileSystemSync}) : FileSystemSync(fd);
}

int RemoveOpenFile(int folder, const QByteArray& name, int fd) {
  const bool later = fd >= 0 && FreedAtLastClose(fd);
  if (fd >= 0 && !later) ::close(fd);
  const int error = ::unlinkat(folder, name.constData(), 0) == 0 ? 0 : errno;
  if (later) CloseLater(fd);
  return error;
}

void CloseLater(int fd) {
  // A file of a share may wait on its server as it closes: that wait stays within the write.
  if (tKeepCloses && FreedAtLastClose(fd))
    tKept.push_back(fd);
  else
    ::close(fd);
}

void KeepCloses() {
  tKeepCloses = true;
}

void CloseKept() {
  tKeepCloses = false;
  tCloned.clear();
  for (const int fd : std::exchange(tKept, {})) {
    ::close(fd);
    Beat();
  }
}

qint64 SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

}  // namespace trackfile::FileBytes
