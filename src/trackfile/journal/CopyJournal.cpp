#include "trackfile/journal/CopyJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "trackfile/MountTable.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/JournalText.h"
#include "trackfile/journal/SpareThreads.h"

namespace trackfile::CopyJournal {

namespace {

using namespace JournalText;

// A start looks at this many entries at most; the rest wait for the next one.
constexpr int kMaxEntriesPerStart = 1000;
const QString kCopySuffix = QStringLiteral(".copy");
const QString kInPlaceSuffix = QStringLiteral(".inplace");
// An entry being written; it becomes one of the others only when whole.
const QString kPartSuffix = QStringLiteral(".part");
// A run's lock, held while it lives.
const QString kLockSuffix = QStringLiteral(".lock");

std::mutex gMutex;
QString gFolder;
int gFolderError = 0;  // why the folder cannot be used
int gLock = -1;        // this run's lock in the folder
std::atomic<quint64> gNextEntry{0};
// The entries that work still running recorded (by name), and whether this thread's work holds its own.
QSet<QString> gHeld;
thread_local bool tHolds = false;
thread_local QStringList tHeld;
// The part files being written now: an entry of an ended run rewritten (marked told, say) is written
// under that run's name, and must not be taken for a part its cut left behind.
QSet<QByteArray> gWriting;

// ".quavero-", six letters or digits, and the track's extension when it has one.
bool IsCopyName(const QByteArray& name) {
  static const QByteArray prefix = QByteArrayLiteral(".quavero-");
  if (!name.startsWith(prefix) || name.size() < prefix.size() + 6) return false;
  for (qsizetype i = prefix.size(); i < prefix.size() + 6; ++i) {
    const char c = name.at(i);
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  const QByteArray suffix = name.mid(prefix.size() + 6);
  if (suffix.isEmpty()) return true;
  return suffix.size() >= 2 && suffix.size() <= 256 && suffix.at(0) == '.' && !suffix.mid(1).contains('.') &&
         !suffix.contains('/') && !suffix.contains('\0');
}

int OpenFolder(const QString& folder) {
  return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Renames what stands at `path` (itself, not what it names) to its name, a dot and the time; never over
// another file. Empty when it cannot be moved.
QString MoveAside(const QString& path) {
  const QByteArray from = QFile::encodeName(path);
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 1; n <= 100; ++n) {
    const QString aside = path + u'.' + stamp + (n > 1 ? u'-' + QString::number(n) : QString());
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(aside).constData(), RENAME_NOREPLACE) == 0)
      return aside;
    if (errno != EEXIST) return QString();
  }
  return QString();
}

// The folder as the journal may use it: a real folder of this user's own.
bool OwnFolder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The entry `name` held for this thread's work: a settling of this run's entries must never find it unheld
// while the work that records it runs, even where the entry is written elsewhere.
void HoldForThisThread(const QString& name) {
  if (!tHolds) return;
  const std::lock_guard<std::mutex> lock(gMutex);
  gHeld.insert(name);
  tHeld.append(name);
}

// Writes an entry whole or not at all: a part file synced, then renamed to its name.
int WriteEntry(const QString& name, const QByteArray& text, QString* entry) {
  entry->clear();
  QString folder;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFolderError) return gFolderError;
    folder = gFolder;
  }
  if (folder.isEmpty()) return 0;
  const int dir = OpenFolder(folder);
  if (dir < 0) return errno;
  const QByteArray part = QFile::encodeName(name + kPartSuffix);
  {
    const std::lock_guard<std::mutex> lock(gMutex);
    gWriting.insert(part);
  }
  int error = 0;
  // A part file that a cut left behind is this run's own: its name holds the run.
  ::unlinkat(dir, part.constData(), 0);
  const int fd = ::openat(dir, part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = errno;
  } else {
    error = FileBytes::WriteAt(fd, text.constData(), text.size(), 0);
    if (!error) error = FileBytes::Sync(fd);
    ::close(fd);
    if (!error && ::renameat(dir, part.constData(), dir, QFile::encodeName(name).constData()) != 0) error = errno;
    if (error) ::unlinkat(dir, part.constData(), 0);
  }
  {
    const std::lock_guard<std::mutex> lock(gMutex);
    gWriting.remove(part);
  }
  if (!error) error = FileBytes::Sync(dir);
  ::close(dir);
  if (!error) *entry = QDir(folder).filePath(name);
  if (!error) HoldForThisThread(name);
  return error;
}

QString NextEntryName(const QString& suffix) {
  return RunId() + u'-' + QString::number(++gNextEntry) + suffix;
}

// A copy's identity, and where the file system that holds its folder is mounted now.
QByteArray MadeLines(const QString& copyPath, quint64 device, quint64 inode) {
  const QByteArray mount = MountTable::Snapshot().PointAt(QFileInfo(copyPath).path());
  return "made " + QByteArray::number(device) + ' ' + QByteArray::number(inode) + '\n' +
         (mount.isEmpty() ? QByteArray() : "on " + mount.toHex() + '\n');
}

// --- reading entries ---

// The entry's lines (its text in `whole`), or nothing when it is not a whole entry of this program's.
std::optional<QList<QByteArray>> ReadLines(int dir, const QByteArray& name, QByteArray* whole) {
  const int fd = ::openat(dir, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  QByteArray text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxEntrySize) {
    text.resize(kMaxEntrySize);
    qint64 got = 0;
    FileBytes::ReadAt(fd, text.data(), kMaxEntrySize, 0, &got);
    text.resize(got);
  }
  ::close(fd);
  if (!text.endsWith('\n')) return std::nullopt;
  *whole = text;
  text.chop(1);
  return text.split('\n');
}

// The run that made an entry or holds a lock: its name up to the first '-' or '.'.
QByteArray RunOf(const QByteArray& name) {
  qsizetype end = 0;
  while (end < name.size() && name.at(end) != '-' && name.at(end) != '.') ++end;
  return name.left(end);
}

// Whether the run still lives: its lock file is held. A run without one (an older version's) has ended.
bool Living(int dir, const QByteArray& run) {
  const int fd = ::openat(dir, QByteArray(run + QFile::encodeName(kLockSuffix)).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

bool Held(const QString& name) {
  const std::lock_guard<std::mutex> lock(gMutex);
  return gHeld.contains(name);
}

// The names in an open folder.
QList<QByteArray> Names(int dir) {
  QList<QByteArray> names;
  const int listed = ::dup(dir);
  if (listed < 0) return names;
  DIR* d = ::fdopendir(listed);
  if (!d) {
    ::close(listed);
    return names;
  }
  ::rewinddir(d);
  while (const dirent* e = ::readdir(d)) names << QByteArray(e->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

namespace {

FolderCheck PrepareFolder(const QString& folder) {
  FolderCheck check;
  const QByteArray native = QFile::encodeName(folder);
  struct stat st {};
  if (::lstat(native.constData(), &st) == 0 && !OwnFolder(st)) {
    check.aside = MoveAside(folder);
    if (check.aside.isEmpty()) return {FolderState::Unusable, QString(), errno};
    check.state = FolderState::MovedAside;
  }
  QDir().mkpath(QFileInfo(folder).absolutePath());
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {FolderState::Unusable, check.aside, errno};
  if (::lstat(native.constData(), &st) != 0) return {FolderState::Unusable, check.aside, errno};
  if (!OwnFolder(st)) return {FolderState::Unusable, check.aside, S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR};
  return check;
}

}  // namespace

QString RunId() {
  static const QString id = QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
  return id;
}

QString NewCopyName(const QString& suffix) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString name = QStringLiteral(".quavero-");
  for (int i = 0; i < 6; ++i) name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
  return name + suffix;
}

QString PathOf(int folder) {
  char reached[PATH_MAX + 1];
  const ssize_t length =
      ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(folder)).constData(), reached, PATH_MAX);
  if (length <= 0 || reached[0] != '/') return QString();
  const QByteArray path(reached, length);
  // A folder that has been removed reads " (deleted)" at its end.
  return path.endsWith(" (deleted)") ? QString() : QFile::decodeName(path);
}

int OpenRegular(const QString& path, int flags) {
  const int at = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (at < 0) return -1;
  struct stat st {};
  int fd = -1;
  if (::fstat(at, &st) != 0) {
    fd = -1;
  } else if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
  } else {
    // The very file looked at, opened again through its descriptor (a link the kernel follows to it).
    fd = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(at)).constData(), flags | O_CLOEXEC | O_NONBLOCK);
  }
  const int error = errno;
  ::close(at);
  errno = error;
  return fd;
}

int Record(const QString& copyPath, quint64 device, quint64 inode, QString* entry) {
  return WriteEntry(NextEntryName(kCopySuffix), "copy " + Hex(copyPath) + '\n' + MadeLines(copyPath, device, inode),
                    entry);
}

int RecordInPlace(const JournalRecord::InPlace& w, QString* entry) {
  return WriteEntry(NextEntryName(kInPlaceSuffix), InPlaceText(w), entry);
}

int Rewrite(const QString& entry, const JournalRecord::InPlace& w) {
  QString written;
  return WriteEntry(QFileInfo(entry).fileName(), InPlaceText(w), &written);
}

int MarkDamagedTold(const QString& entry, const QString& told) {
  QFile file(entry);
  if (!file.open(QIODevice::ReadOnly)) return ENOENT;
  QList<QByteArray> lines = file.read(kMaxEntrySize).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (!lines.isEmpty() && ToldLine(lines.last())) lines.removeLast();
  lines << "told " + told.toLatin1() << QByteArray();
  QString written;
  return WriteEntry(QFileInfo(entry).fileName(), lines.join('\n'), &written);
}

void Forget(const QString& entry) {
  if (!entry.isEmpty()) ::unlink(QFile::encodeName(entry).constData());
}

struct Recording {
  std::mutex mutex;
  std::condition_variable written;
  bool done = false;
  int error = 0;      // the entry's
  int nameError = 0;  // the name's, once the entry was written
  bool named = false;
  QString entry;
};

namespace {

bool NumbersOfTheirOwn(int fd);

// The copy's entry written whole and synced, then the copy named, beside the caller's work on a spare
// thread: the caller fills the copy meanwhile. Here where there is no thread, or where the work runs in a
// process of its own, which may start no thread. The work keeps descriptors of its own of the folder and
// the copy, so that nothing the caller closes meanwhile can be named in their place.
std::shared_ptr<Recording> RecordAndName(int folder, const Copy& copy, const QString& name, const QByteArray& text) {
  auto recording = std::make_shared<Recording>();
  HoldForThisThread(name);
  const int folderFd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  const int copyFd = folderFd >= 0 ? ::fcntl(copy.fd, F_DUPFD_CLOEXEC, 0) : -1;
  if (copyFd < 0) {
    recording->error = errno;
    if (folderFd >= 0) ::close(folderFd);
    recording->done = true;
    return recording;
  }
  auto work = [recording, name, text, folderFd, copyFd, copyName = QFile::encodeName(copy.name),
               moves = FileBytes::MovesToldTo()] {
    // Its syncs count as the write's moves, as they would on the write's own thread.
    std::atomic<qint64>* const before = FileBytes::MovesToldTo();
    FileBytes::TellMovesTo(moves);
    QString entry;
    const int error = WriteEntry(name, text, &entry);
    int nameError = 0;
    if (!error) {
      // Named through its descriptor's path: linkat with AT_EMPTY_PATH is for the administrator alone.
      const QByteArray self = "/proc/self/fd/" + QByteArray::number(copyFd);
      if (::linkat(AT_FDCWD, self.constData(), folderFd, copyName.constData(), AT_SYMLINK_FOLLOW) != 0) {
        nameError = errno;
        // Its entry names no file of this run's: the name is someone else's, or the file could not take it.
        Forget(entry);
        entry.clear();
      }
    }
    FileBytes::TellMovesTo(before);
    ::close(copyFd);
    ::close(folderFd);
    {
      const std::lock_guard<std::mutex> lock(recording->mutex);
      recording->error = error;
      recording->nameError = nameError;
      recording->named = !error && !nameError;
      recording->entry = entry;
      recording->done = true;
    }
    recording->written.notify_all();
  };
  if (FileBytes::Apart() || !SpareThreads::Run(work)) work();
  return recording;
}

// Waits for the record and the name of a copy made without a name; the entry's errno. Its entry, when
// written, is the copy's; `unnamed` is cleared once it took its name, else `nameError` says why not.
int AwaitRecord(Copy* copy, int* nameError = nullptr) {
  if (!copy->recording) return 0;
  Recording& recording = *copy->recording;
  int error = 0;
  {
    std::unique_lock<std::mutex> lock(recording.mutex);
    recording.written.wait(lock, [&] { return recording.done; });
    copy->entry = recording.entry;
    if (recording.named) copy->unnamed = false;
    error = recording.error;
    if (nameError) *nameError = recording.nameError;
  }
  copy->recording.reset();
  return error;
}

// The copy made without a name (O_TMPFILE), its record (name and identity, in one entry) under way: true
// when it is; false when it is not made so, nothing left: a disk that makes no file without a name, or
// whose numbers of files are not their own for good (FUSE, a share), where the name recorded before the
// file is made tells it.
bool MadeUnnamed(int folder, Copy* copy) {
  const int fd = ::openat(folder, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || NumbersOfTheirOwn(fd)) {
    ::close(fd);
    return false;
  }
  copy->fd = fd;
  copy->unnamed = true;
  copy->recording = RecordAndName(folder, *copy, NextEntryName(kCopySuffix),
                                  "copy " + Hex(copy->path) + '\n' + MadeLines(copy->path, st.st_dev, st.st_ino));
  return true;
}

// The extension a copy's name ends with (with its dot), after ".quavero-" and its six letters or digits.
QString SuffixOf(const QString& copyName) {
  return copyName.mid(QStringLiteral(".quavero-").size() + 6);
}

}  // namespace

Copy MakeCopy(int folder, const QString& suffix, int* error, bool* unrecorded) {
  Copy copy = StartCopy(folder, suffix, error, unrecorded);
  if (*error) return copy;
  if (const int why = NameCopy(folder, &copy, unrecorded)) {
    RemoveCopy(folder, &copy);
    *error = why;
  }
  return copy;
}

Copy StartCopy(int folder, const QString& suffix, int* error, bool* unrecorded) {
  Copy copy;
  if (unrecorded) *unrecorded = false;
  const QString path = PathOf(folder);
  if (path.isEmpty()) {
    *error = ENOENT;
    return copy;
  }
  const auto fail = [&](int why, bool journal) {
    RemoveCopy(folder, &copy);
    *error = why;
    if (unrecorded) *unrecorded = journal;
    return Copy();
  };
  // Names already taken are passed over; this many in a row mean something else is wrong.
  for (int attempt = 0; attempt < 100; ++attempt) {
    copy.name = NewCopyName(suffix);
    copy.path = QDir(path).filePath(copy.name);
    // Where the disk makes a file without a name, the entry is written once, whole with the file's identity,
    // before the file takes its name: a run killed before that leaves a file that goes by itself.
    if (MadeUnnamed(folder, &copy)) {
      *error = 0;
      return copy;
    }
    // The name is recorded before the file is made, and its identity, in the same entry, once it
    // exists and before any data goes in: a run killed in between leaves at most an empty file that
    // its entry names.
    const QString entryName = NextEntryName(kCopySuffix);
    const QByteArray named = "copy " + Hex(copy.path) + '\n';
    if (const int why = WriteEntry(entryName, named, &copy.entry)) {
      copy = {};  // nothing was made
      return fail(why, true);
    }
    const QByteArray name = QFile::encodeName(copy.name);
    copy.fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (copy.fd < 0) {
      const int why = errno;
      // The name is someone else's: its entry must not name it.
      Forget(copy.entry);
      copy = {};
      if (why == EEXIST) continue;
      return fail(why, false);
    }
    struct stat st {};
    if (::fstat(copy.fd, &st) != 0) return fail(errno, false);
    const QString entry = copy.entry;
    if (const int why =
            WriteEntry(entryName, named + MadeLines(copy.path, quint64(st.st_dev), quint64(st.st_ino)), &copy.entry)) {
      copy.entry = entry;
      return fail(why, true);
    }
    *error = 0;
    return copy;
  }
  *error = EEXIST;
  return Copy();
}

int NameCopy(int folder, Copy* copy, bool* unrecorded) {
  if (unrecorded) *unrecorded = false;
  if (!copy->unnamed) return 0;
  const auto recordFailed = [&](int why) {
    if (unrecorded) *unrecorded = true;
    return why;
  };
  int nameError = 0;
  if (const int why = AwaitRecord(copy, &nameError)) return recordFailed(why);
  if (!copy->unnamed) return 0;
  if (nameError != EEXIST) return nameError ? nameError : EINVAL;
  struct stat st {};
  if (::fstat(copy->fd, &st) != 0) return errno;
  const QString folderPath = QFileInfo(copy->path).path();
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(copy->fd);
  // The name was someone else's: another, recorded with the file's identity before the file takes it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    copy->name = NewCopyName(SuffixOf(copy->name));
    copy->path = QDir(folderPath).filePath(copy->name);
    if (const int error =
            WriteEntry(NextEntryName(kCopySuffix),
                       "copy " + Hex(copy->path) + '\n' + MadeLines(copy->path, st.st_dev, st.st_ino), &copy->entry))
      return recordFailed(error);
    if (::linkat(AT_FDCWD, self.constData(), folder, QFile::encodeName(copy->name).constData(), AT_SYMLINK_FOLLOW) ==
        0) {
      copy->unnamed = false;
      return 0;
    }
    const int why = errno;
    Forget(copy->entry);
    copy->entry.clear();
    if (why != EEXIST) return why;
  }
  return EEXIST;
}

bool NamesDurable(int folder, int file) {
  int error = FileBytes::Sync(folder);
  if (error == EBADF) {
    // A folder opened only to be reached through cannot be synced itself: opened anew to be, or else its
    // whole file system is, through a file of it.
    const int dir = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return file >= 0 && FileBytes::SyncFileSystem(file) == 0;
    error = FileBytes::Sync(dir);
    ::close(dir);
  }
  return error == 0;
}

void RemoveCopy(int folder, Copy* copy) {
  // The record goes only once the copy's removal is on the disk: a power cut must not bring back a copy
  // that nothing records. The copy may be closed by then (a share's at once), so the folder is synced
  // without it. A copy without a name goes as it closes; its record, once written, after it.
  if (copy->unnamed) AwaitRecord(copy);
  if (copy->unnamed) {
    if (copy->fd >= 0) FileBytes::CloseLater(copy->fd);
    Forget(copy->entry);
  } else if (copy->name.isEmpty()) {
    if (copy->fd >= 0) ::close(copy->fd);
    Forget(copy->entry);
  } else if (const int error = FileBytes::RemoveOpenFile(folder, QFile::encodeName(copy->name), copy->fd);
             (error == 0 || error == ENOENT) && NamesDurable(folder, -1)) {
    Forget(copy->entry);
  }
  *copy = {};
}

namespace {

Entry ParseEntry(int dir, const QByteArray& name) {
  Entry entry;
  QByteArray text;
  const std::optional<QList<QByteArray>> lines = ReadLines(dir, name, &text);
  if (!lines) return entry;
  if (name.endsWith(QFile::encodeName(kCopySuffix))) entry.copy = ParseCopy(*lines);
  if (!name.endsWith(QFile::encodeName(kInPlaceSuffix))) return entry;
  if (!Summed(*lines)) {
    entry.inPlace = ParseInPlace(*lines);
    return entry;
  }
  std::optional<JournalRecord::InPlace> w = ParseInPlace(*lines);
  if (w && w->sums.piece > 0 && CheckHolds(text)) {
    entry.inPlace = w;
  } else {
    entry.damaged = Seeming(*lines);
    entry.told = ToldLine(lines->last()).value_or(QString());
    for (const QByteArray& line : *lines)
      if (line == "found " + JournalRecord::kTheirs.toLatin1()) entry.found = JournalRecord::kTheirs;
  }
  return entry;
}

}  // namespace

std::optional<Entry> ReadEntry(const QString& path) {
  const int dir = OpenFolder(QFileInfo(path).path());
  if (dir < 0) return std::nullopt;
  const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
  struct stat st {};
  std::optional<Entry> entry;
  if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    entry = ParseEntry(dir, name);
    entry->path = path;
  }
  ::close(dir);
  return entry;
}

QList<Entry> EndedRunsEntries(bool thisRun) {
  QList<Entry> entries;
  const QString folder = JournalFolder();
  if (folder.isEmpty()) return entries;
  const int dir = OpenFolder(folder);
  if (dir < 0) return entries;
  QHash<QByteArray, bool> living;
  const QByteArray own = QFile::encodeName(RunId());
  const auto ended = [&](const QByteArray& name) {
    const QByteArray run = RunOf(name);
    auto known = living.find(run);
    // This run's own lock is held through another descriptor: it would seem held by someone.
    if (known == living.end()) known = living.insert(run, run == own ? !thisRun : Living(dir, run));
    return !*known;
  };
  QList<Entry> copies;
  for (const QByteArray& name : Names(dir)) {
    if (name.startsWith('.')) continue;
    const QString text = QFile::decodeName(name);
    const bool copy = text.endsWith(kCopySuffix);
    const bool inPlace = text.endsWith(kInPlaceSuffix);
    const bool part = text.endsWith(kPartSuffix);
    if (!(copy || inPlace || part) || !ended(name)) continue;
    if (part && RunOf(name) == own) continue;  // being written now
    if (thisRun && Held(text)) continue;       // its work still runs
    if (part) {
      // Cut short before it became an entry: it names nothing. Unless it is being written now.
      const std::lock_guard<std::mutex> lock(gMutex);
      if (!gWriting.contains(name)) ::unlinkat(dir, name.constData(), 0);
      continue;
    }
    if (entries.size() + copies.size() >= kMaxEntriesPerStart) break;
    Entry entry = ParseEntry(dir, name);
    entry.path = QDir(folder).filePath(text);
    (copy ? copies : entries) << entry;
  }
  ::close(dir);
  return entries + copies;
}

namespace {

// Where a file that is not the program's own goes when it stands at a path of the journal's: out of the
// journal's folder, into one beside it, under its name (without the dot that hid it) and the time.
QString MoveOutOfJournal(int dir, const QByteArray& name) {
  const QString journal = JournalFolder();
  if (journal.isEmpty()) return QString();
  const QString kept = QDir::cleanPath(journal) + QStringLiteral("-foreign");
  if (::mkdir(QFile::encodeName(kept).constData(), 0700) != 0 && errno != EEXIST) return QString();
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString base = QDir(kept).filePath(QFile::decodeName(name.mid(1)) + u'.' + stamp);
  for (int n = 1; n <= 100; ++n) {
    const QString to = base + (n > 1 ? u'-' + QString::number(n) : QString());
    if (::renameat2(dir, name.constData(), AT_FDCWD, QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0)
      return to;
    if (errno != EEXIST) return QString();
  }
  return QString();
}

// Where a recorded copy was made: a folder that lacks it is on that disk (so the copy is gone) when it is
// on the device recorded, or mounted where that disk was; a folder that is the bare mount point of a disk
// not mounted now lacks it too, and tells nothing.
struct MadeOn {
  quint64 device = 0;
  QByteArray mount;  // empty in the records of earlier runs: the device alone tells
};

bool OnTheDiskItWasMadeOn(int dir, const QByteArray& folder, const MadeOn& made) {
  struct stat here {};
  if (::fstat(dir, &here) == 0 && quint64(here.st_dev) == made.device) return true;
  return !made.mount.isEmpty() && MountTable::Snapshot().PointAt(QFile::decodeName(folder)) == made.mount;
}

// Removes the copy at `native` when `ours` finds its open file to be the one meant: a regular file of the
// copies' name pattern (not a link), reached without a link on the way; its removal synced before it
// counts. A folder that is not there now (its disk, its share gone), or with `made` one that is not on
// the disk the copy was made on, keeps the copy's record: false, as for anything else not removed now.
// Anything else there in the journal's own folder, of whatever kind, is moved out of it, never opened.
bool RemoveCopyNamed(const QByteArray& native, const std::function<bool(int fd)>& ours, QStringList* removed,
                     QStringList* movedAside, const std::optional<MadeOn>& made = std::nullopt) {
  const qsizetype slash = native.lastIndexOf('/');
  if (slash < 0 || !IsCopyName(native.mid(slash + 1))) return true;
  const QByteArray folder = slash == 0 ? QByteArrayLiteral("/") : native.left(slash);
  const QByteArray name = native.mid(slash + 1);
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (dir < 0) return errno == ENOTDIR || errno == ELOOP;
  bool done = true;
  // The folder as opened must be the folder recorded: a link anywhere on the way leads elsewhere.
  const bool reached = QFile::encodeName(PathOf(dir)) == folder;
  const bool journal = folder == QFile::encodeName(QDir::cleanPath(JournalFolder()));
  // Not the program's, yet hidden among its files where nobody looks: put where the user is told.
  const auto moveOut = [&] {
    const QString to = MoveOutOfJournal(dir, name);
    if (!to.isEmpty() && movedAside) movedAside->append(to);
    return !to.isEmpty();
  };
  struct stat st {};
  if (reached && ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    done = errno == ENOENT && (!made || OnTheDiskItWasMadeOn(dir, folder, *made));
  } else if (reached && S_ISREG(st.st_mode)) {
    // Only a regular file is opened: opening anything else may do something.
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      done = errno == ENOENT;
    } else if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ours(fd)) {
      if (::unlinkat(dir, name.constData(), 0) == 0) {
        done = NamesDurable(dir, fd);
        removed->append(QFile::decodeName(native));
      } else {
        done = errno == ENOENT;
      }
    } else if (journal) {
      done = moveOut();
    }
    if (fd >= 0) ::close(fd);
  } else if (reached && journal) {
    done = moveOut();
  }
  ::close(dir);
  return done;
}

// Whether the numbers of the files on the file system that holds `fd` are its own for each mount (FUSE, a
// share): a copy there is known by the random name recorded before it was made.
bool NumbersOfTheirOwn(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && (quint64(fs.f_type) == 0x65735546 || NetworkFileSystem(quint64(fs.f_type)));
}

}  // namespace

bool RemoveRecordedCopy(const JournalRecord::CopyRecord& copy, QStringList* removed, QStringList* movedAside) {
  return RemoveCopyNamed(
      copy.path,
      [&copy](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return false;
        // Recorded before it was made: only while nothing is in it.
        if (!copy.made) return st.st_size == 0;
        // A disk that came back under another device number keeps its inode numbers (or, FUSE and shares,
        // numbers its files anew at each mount, a number it freed going to the next one mounted); the
        // random name, recorded before the copy was made, tells it then.
        return quint64(st.st_ino) == copy.inode || !MountTable::Mounted(copy.device) || NumbersOfTheirOwn(fd);
      },
      removed, movedAside, copy.made ? std::optional<MadeOn>(MadeOn{copy.device, copy.mount}) : std::nullopt);
}

bool RemoveCopyAt(const QString& path, const std::function<bool(int fd)>& ours, QStringList* removed,
                  QStringList* movedAside) {
  return RemoveCopyNamed(QFile::encodeName(path), ours, removed, movedAside);
}

void HoldEntriesOfThisThread(bool on) {
  tHolds = on;
  if (on) return;
  const std::lock_guard<std::mutex> lock(gMutex);
  for (const QString& name : std::as_const(tHeld)) gHeld.remove(name);
  tHeld.clear();
}

void ForgetEndedRuns() {
  const QString folder = JournalFolder();
  if (folder.isEmpty()) return;
  const int dir = OpenFolder(folder);
  if (dir < 0) return;
  const QList<QByteArray> names = Names(dir);
  QSet<QByteArray> withEntries;
  for (const QByteArray& name : names)
    if (!name.endsWith(QFile::encodeName(kLockSuffix))) withEntries.insert(RunOf(name));
  for (const QByteArray& name : names) {
    if (!name.endsWith(QFile::encodeName(kLockSuffix)) || withEntries.contains(RunOf(name))) continue;
    const QByteArray run = RunOf(name);
    if (run == QFile::encodeName(RunId())) continue;
    // Taken before it goes, so that a run starting now cannot lose the lock it just made.
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dir, name.constData(), 0);
    ::close(fd);
  }
  ::close(dir);
}

}  // namespace trackfile::CopyJournal

namespace trackfile {

FolderCheck SetJournalFolder(const QString& folder) {
  using namespace CopyJournal;
  FolderCheck check = folder.isEmpty() ? FolderCheck() : PrepareFolder(folder);
  std::lock_guard<std::mutex> guard(gMutex);
  // A lock this run held in a folder before is given up first: a second descriptor would not get it.
  if (gLock >= 0) ::close(gLock);
  gLock = -1;
  if (!folder.isEmpty() && check.state != FolderState::Unusable) {
    // This run's lock: a run that shares the folder leaves alone what this one holds.
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(RunId() + kLockSuffix));
    // Another run may remove a lock file it found free just before this one took it: taken again then.
    for (int attempt = 0; attempt < 10 && gLock < 0; ++attempt) {
      gLock = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (gLock < 0 || ::flock(gLock, LOCK_EX | LOCK_NB) != 0) {
        check = {FolderState::Unusable, check.aside, errno};
        if (gLock >= 0) ::close(gLock);
        gLock = -1;
        break;
      }
      struct stat held {};
      struct stat there {};
      if (::fstat(gLock, &held) == 0 && ::stat(path.constData(), &there) == 0 && held.st_ino == there.st_ino &&
          held.st_dev == there.st_dev)
        break;
      ::close(gLock);
      gLock = -1;
    }
  }
  gFolder = folder;
  gFolderError = check.state == FolderState::Unusable ? (check.error ? check.error : EIO) : 0;
  return check;
}

QString JournalFolder() {
  std::lock_guard<std::mutex> guard(CopyJournal::gMutex);
  return CopyJournal::gFolder;
}

}  // namespace trackfile
