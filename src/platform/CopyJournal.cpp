/*
 * Keeps one small entry file for each copy, so that a later run can remove what a killed one left.
 * Record writes the copy's path, hex encoded, and syncs it before the copy is made; MarkMade
 * appends the device and inode once the file exists; Forget deletes the entry. RemoveLeftovers
 * takes the entries of other runs, told apart by the RunId that starts each name, through
 * ReadEntry and RemoveCopy. Record and RemoveLeftovers share the folder given to SetFolder; while
 * it is empty, both do nothing.
 */
#include "platform/CopyJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <climits>
#include <mutex>
#include <optional>

namespace platform::copyjournal {

namespace {

// An entry holds one path and one identity; anything longer is not one of ours.
constexpr qint64 kMaxEntrySize = 16 * 1024;
// A start looks at this many entries at most; the rest wait for the next one.
constexpr int kMaxEntriesPerStart = 1000;
const QByteArray kCopyLine = QByteArrayLiteral("copy ");
const QByteArray kMadeLine = QByteArrayLiteral("made ");
const QString kEntrySuffix = QStringLiteral(".copy");

std::mutex gMutex;
QString gFolder;
// Atomic, so that two threads in Record get different numbers without taking the mutex.
std::atomic<quint64> gNextEntry{0};

QString Tr(const char* text) {
  return QCoreApplication::translate("platform::CopyJournal", text);
}

bool WriteAll(int fd, const QByteArray& bytes) {
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Syncing a file does not put its name on the disk; the folder holding it needs an fsync of its
// own. A failure here is not reported.
void SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// ".quavero-", six letters or digits, and the track's extension when it has one.
bool IsCopyName(const QByteArray& name) {
  static const QByteArray prefix = QByteArrayLiteral(".quavero-");
  if (!name.startsWith(prefix) || name.size() < prefix.size() + 6) return false;
  for (qsizetype i = prefix.size(); i < prefix.size() + 6; ++i) {
    const char c = name.at(i);
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  // For ".quavero-Ab3xY9.flac" this is ".flac"; a bare dot, a second dot or a slash refuses the
  // name.
  const QByteArray suffix = name.mid(prefix.size() + 6);
  if (suffix.isEmpty()) return true;
  return suffix.size() >= 2 && suffix.size() <= 256 && suffix.at(0) == '.' && !suffix.mid(1).contains('.') &&
         !suffix.contains('/') && !suffix.contains('\0');
}

struct EntryText {
  QByteArray path;
  bool made = false;
  quint64 device = 0;
  quint64 inode = 0;
};

// The entry's text, or nothing when it is not an entry this program wrote whole.
std::optional<EntryText> ReadEntry(const QString& entry) {
  // A link is refused, and a FIFO at this path cannot hold up the open, thanks to O_NONBLOCK;
  // fstat then lets only a regular file through.
  const int fd = ::open(QFile::encodeName(entry).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  QByteArray text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxEntrySize) {
    text.resize(kMaxEntrySize);
    const ssize_t n = ::read(fd, text.data(), kMaxEntrySize);
    text.resize(n > 0 ? n : 0);
  }
  ::close(fd);
  const QList<QByteArray> lines = text.split('\n');
  // A finished first line ends in a newline and so gives at least two pieces; fewer means it was
  // cut short.
  if (lines.size() < 2 || !lines.at(0).startsWith(kCopyLine)) return std::nullopt;
  EntryText out;
  out.path = QByteArray::fromHex(lines.at(0).mid(kCopyLine.size()));
  if (!out.path.startsWith('/') || out.path.contains('\0')) return std::nullopt;
  // Three pieces mean the second line has its newline too. Without this check "made 5 71" cut to
  // "made 5 7" would pass as inode 7.
  if (lines.size() > 2 && lines.at(1).startsWith(kMadeLine)) {
    const QList<QByteArray> numbers = lines.at(1).mid(kMadeLine.size()).split(' ');
    bool deviceOk = false;
    bool inodeOk = false;
    if (numbers.size() == 2) {
      out.device = numbers.at(0).toULongLong(&deviceOk);
      out.inode = numbers.at(1).toULongLong(&inodeOk);
    }
    out.made = deviceOk && inodeOk;
  }
  return out;
}

// Done lets the entry be deleted, whether or not a file was removed; KeepForLater leaves it for
// another start to try.
enum class Outcome { Done, KeepForLater };

// The copy an entry names removed when it is the one recorded; see RemoveLeftovers.
Outcome RemoveCopy(const EntryText& entry, QStringList* removed) {
  const qsizetype slash = entry.path.lastIndexOf('/');
  // "/x" has its slash at 0, where left(0) would give an empty folder instead of the root.
  const QByteArray folder = slash == 0 ? QByteArrayLiteral("/") : entry.path.left(slash);
  const QByteArray name = entry.path.mid(slash + 1);
  if (!IsCopyName(name)) return Outcome::Done;
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  // Something that is no folder, or a link, now stands there, so the entry is settled; other
  // errors, such as a folder missing while its disk is not mounted, may pass.
  if (dir < 0) return errno == ENOTDIR || errno == ELOOP ? Outcome::Done : Outcome::KeepForLater;
  Outcome outcome = Outcome::Done;
  // The folder as opened must be the folder recorded: a link anywhere on the way leads elsewhere.
  char reached[PATH_MAX + 1];
  const ssize_t length =
      ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(dir)).constData(), reached, PATH_MAX);
  struct stat st {};
  if (length > 0 && QByteArray(reached, length) == folder) {
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) outcome = Outcome::KeepForLater;
    } else if (S_ISREG(st.st_mode) &&
               (!entry.made || (quint64(st.st_dev) == entry.device && quint64(st.st_ino) == entry.inode))) {
      // Removed through the open descriptor, so renaming the folder meanwhile cannot turn this to
      // another path.
      if (::unlinkat(dir, name.constData(), 0) == 0)
        removed->append(QFile::decodeName(entry.path));
      else if (errno != ENOENT)
        outcome = Outcome::KeepForLater;
    }
  }
  ::close(dir);
  return outcome;
}

}  // namespace

void SetFolder(const QString& folder) {
  std::lock_guard<std::mutex> lock(gMutex);
  gFolder = folder;
}

QString Folder() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gFolder;
}

QString RunId() {
  // Made once per process, so the entries of this run share it; padding keeps it at 16 digits.
  static const QString id = QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
  return id;
}

QString NewCopyName(const QString& suffix) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString name = QStringLiteral(".quavero-");
  for (int i = 0; i < 6; ++i) name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
  return name + suffix;
}

// An empty result means success or no journal; without a journal `entry` stays empty too, which
// MarkMade and Forget ignore. Otherwise the result is a translated message.
QString Record(const QString& copyPath, QString* entry) {
  entry->clear();
  const QString folder = Folder();
  if (folder.isEmpty()) return QString();
  const QString failed = Tr("the copy cannot be recorded in the journal");
  if (!QDir().mkpath(folder)) return failed;
  const QString path = QDir(folder).filePath(RunId() + u'-' + QString::number(++gNextEntry) + kEntrySuffix);
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failed;
  // On the disk before the copy can be: a power loss must not leave a copy nobody recorded.
  const bool written = WriteAll(fd, kCopyLine + QFile::encodeName(copyPath).toHex() + '\n') && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    ::unlink(native.constData());
    return failed;
  }
  SyncFolder(folder);
  *entry = path;
  return QString();
}

// Failures are silent: the entry then still names the copy, only without its identity.
void MarkMade(const QString& entry, quint64 device, quint64 inode) {
  if (entry.isEmpty()) return;
  const int fd = ::open(QFile::encodeName(entry).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  WriteAll(fd, kMadeLine + QByteArray::number(device) + ' ' + QByteArray::number(inode) + '\n');
  ::close(fd);
}

void Forget(const QString& entry) {
  if (!entry.isEmpty()) ::unlink(QFile::encodeName(entry).constData());
}

QStringList RemoveLeftovers() {
  QStringList removed;
  const QString folder = Folder();
  if (folder.isEmpty()) return removed;
  const QStringList names =
      QDir(folder).entryList({u'*' + kEntrySuffix}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  const QString own = RunId() + u'-';
  int looked = 0;
  for (const QString& name : names) {
    // Entries of this run may belong to copies still being written.
    if (name.startsWith(own)) continue;
    if (++looked > kMaxEntriesPerStart) break;
    const QString entry = QDir(folder).filePath(name);
    const std::optional<EntryText> text = ReadEntry(entry);
    // An entry that names nothing (cut short by a power loss before its copy was made) is done with.
    if (!text || RemoveCopy(*text, &removed) == Outcome::Done) Forget(entry);
  }
  return removed;
}

}  // namespace platform::copyjournal
