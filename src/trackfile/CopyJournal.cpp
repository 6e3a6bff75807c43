#include "trackfile/CopyJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>
#include <atomic>
#include <climits>
#include <mutex>
#include <optional>

#include "trackfile/FileBytes.h"
#include "trackfile/MountTable.h"
#include "trackfile/TrackFile.h"

namespace trackfile::CopyJournal {

namespace {

// An entry holds a few paths and numbers, and the sums of a few thousand pieces; anything longer is not
// one of ours.
constexpr qint64 kMaxEntrySize = 256 * 1024;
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

QByteArray Hex(const QString& path) {
  return QFile::encodeName(path).toHex();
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
  if (!error) error = FileBytes::Sync(dir);
  ::close(dir);
  if (!error) *entry = QDir(folder).filePath(name);
  return error;
}

QString NextEntryName(const QString& suffix) {
  return RunId() + u'-' + QString::number(++gNextEntry) + suffix;
}

// --- reading entries ---

struct Identity {
  quint64 device = 0;
  quint64 inode = 0;
};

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

// "word hexpath" or "word hexpath device inode": the absolute path and the identity when given.
std::optional<QByteArray> PathField(const QByteArray& hex) {
  const QByteArray path = QByteArray::fromHex(hex);
  if (!path.startsWith('/') || path.contains('\0') || path.toHex() != hex.toLower()) return std::nullopt;
  return path;
}

std::optional<Identity> IdentityFields(const QList<QByteArray>& fields, qsizetype at) {
  if (fields.size() < at + 2) return std::nullopt;
  bool deviceOk = false;
  bool inodeOk = false;
  Identity id{fields.at(at).toULongLong(&deviceOk), fields.at(at + 1).toULongLong(&inodeOk)};
  if (!deviceOk || !inodeOk) return std::nullopt;
  return id;
}

std::optional<CopyRecord> ParseCopy(const QList<QByteArray>& lines) {
  if (lines.isEmpty() || !lines.at(0).startsWith("copy ")) return std::nullopt;
  const std::optional<QByteArray> path = PathField(lines.at(0).mid(5));
  if (!path) return std::nullopt;
  CopyRecord record{*path};
  if (lines.size() > 1 && lines.at(1).startsWith("made ")) {
    const std::optional<Identity> made = IdentityFields(lines.at(1).split(' '), 1);
    if (made) record = {*path, true, made->device, made->inode};
  }
  return record;
}

// What the user was told, as "told" and its key; a bare "told" is an older run's, which told only of
// tracks it could not find.
std::optional<QString> ToldLine(const QByteArray& line) {
  if (line == "told") return QStringLiteral("missing");
  if (!line.startsWith("told ")) return std::nullopt;
  const QByteArray key = line.mid(5);
  for (const char c : key)
    if (!((c >= 'a' && c <= 'z') || c == '-')) return std::nullopt;
  return QString::fromLatin1(key);
}

std::optional<PieceSums::Sums> ParseSums(const QList<QByteArray>& lines, const InPlace& w) {
  const QList<QByteArray> head = lines.at(0).split(' ');
  QList<QByteArray> old = lines.at(1).split(' ');
  QList<QByteArray> fresh = lines.at(2).split(' ');
  if (head.size() != 4 || head.at(0) != "sums" || old.takeFirst() != "old" || fresh.takeFirst() != "fresh")
    return std::nullopt;
  PieceSums::Sums sums;
  bool ok = false;
  sums.piece = head.at(1).toLongLong(&ok);
  if (!ok || sums.piece <= 0 || !PieceSums::FromHex(head.at(2), &sums.head) ||
      !PieceSums::FromHex(head.at(3), &sums.tail) || old.size() != PieceSums::Count(w.undoOld, sums.piece) ||
      fresh.size() != PieceSums::Count(w.NewEnd() - w.prefix, sums.piece))
    return std::nullopt;
  for (const auto& [hex, out] : {std::pair{&old, &sums.old}, std::pair{&fresh, &sums.fresh}})
    for (const QByteArray& h : *hex)
      if (quint64 sum = 0; PieceSums::FromHex(h, &sum))
        out->append(sum);
      else
        return std::nullopt;
  return sums;
}

// "inplace", "track", "new" and "undo" lines; then "layout" (what the undo file holds); from this
// version on "sums", "old" and "fresh" (the pieces' sums) and "check" (the sum of all the lines before);
// last "told" once the user was told. Older runs wrote four to six lines, without sums or check.
std::optional<InPlace> ParseInPlace(const QList<QByteArray>& lines) {
  if (lines.size() < 4 || lines.size() > 10) return std::nullopt;
  const QList<QByteArray> head = lines.at(0).split(' ');
  const QList<QByteArray> track = lines.at(1).split(' ');
  const QList<QByteArray> fresh = lines.at(2).split(' ');
  const QList<QByteArray> undo = lines.at(3).split(' ');
  if (head.size() != 2 || head.at(0) != "inplace" || track.size() != 7 || track.at(0) != "track" || fresh.size() != 4 ||
      fresh.at(0) != "new" || undo.size() != 4 || undo.at(0) != "undo")
    return std::nullopt;
  const auto trackPath = PathField(head.at(1));
  const auto freshPath = PathField(fresh.at(1));
  const auto undoPath = PathField(undo.at(1));
  const auto trackId = IdentityFields(track, 1);
  const auto freshId = IdentityFields(fresh, 2);
  const auto undoId = IdentityFields(undo, 2);
  if (!trackPath || !freshPath || !undoPath || !trackId || !freshId || !undoId) return std::nullopt;
  InPlace w;
  w.track = QFile::decodeName(*trackPath);
  w.trackDevice = trackId->device;
  w.trackInode = trackId->inode;
  bool ok[4] = {};
  w.oldSize = track.at(3).toLongLong(&ok[0]);
  w.newSize = track.at(4).toLongLong(&ok[1]);
  w.prefix = track.at(5).toLongLong(&ok[2]);
  w.suffix = track.at(6).toLongLong(&ok[3]);
  if (!(ok[0] && ok[1] && ok[2] && ok[3]) || w.prefix < 0 || w.suffix < 0 ||
      w.prefix + w.suffix > qMin(w.oldSize, w.newSize))
    return std::nullopt;
  w.newVersion = QFile::decodeName(*freshPath);
  w.newDevice = freshId->device;
  w.newInode = freshId->inode;
  w.undo = QFile::decodeName(*undoPath);
  w.undoDevice = undoId->device;
  w.undoInode = undoId->inode;
  // Entries of older runs: the undo file held the old bytes between the shared ends alone.
  w.undoOld = w.oldSize - w.suffix - w.prefix;
  qsizetype next = 4;
  if (lines.size() > next && lines.at(next).startsWith("layout ")) {
    const QList<QByteArray> layout = lines.at(next++).split(' ');
    if (layout.size() != 3) return std::nullopt;
    bool undoOk = false;
    bool redoOk = false;
    w.undoOld = layout.at(1).toLongLong(&undoOk);
    w.redo = layout.at(2).toLongLong(&redoOk);
    const qint64 middle = w.oldSize - w.suffix - w.prefix;
    if (!undoOk || !redoOk || (w.undoOld != middle && w.undoOld != w.oldSize - w.prefix) ||
        w.redo != w.newSize - w.suffix - w.prefix)
      return std::nullopt;
  }
  if (lines.size() >= next + 4 && lines.at(next).startsWith("sums ")) {
    const std::optional<PieceSums::Sums> sums = ParseSums(lines.mid(next, 3), w);
    if (!sums || w.redo < 0 || !lines.at(next + 3).startsWith("check ")) return std::nullopt;
    w.sums = *sums;
    next += 4;
  }
  if (lines.size() > next) {
    const std::optional<QString> told = ToldLine(lines.at(next++));
    if (!told) return std::nullopt;
    w.told = *told;
  }
  if (lines.size() > next) return std::nullopt;
  return w;
}

QByteArray InPlaceText(const InPlace& w, bool withTold = true) {
  const auto n = [](auto v) { return QByteArray::number(v); };
  QByteArray text = "inplace " + Hex(w.track) + "\ntrack " + n(w.trackDevice) + ' ' + n(w.trackInode) + ' ' +
                    n(w.oldSize) + ' ' + n(w.newSize) + ' ' + n(w.prefix) + ' ' + n(w.suffix) + "\nnew " +
                    Hex(w.newVersion) + ' ' + n(w.newDevice) + ' ' + n(w.newInode) + "\nundo " + Hex(w.undo) + ' ' +
                    n(w.undoDevice) + ' ' + n(w.undoInode) + "\nlayout " + n(w.undoOld) + ' ' + n(w.redo) + '\n';
  if (w.sums.piece > 0) {
    text += "sums " + n(w.sums.piece) + ' ' + PieceSums::Hex(w.sums.head) + ' ' + PieceSums::Hex(w.sums.tail) + "\nold";
    for (const quint64 sum : w.sums.old) text += ' ' + PieceSums::Hex(sum);
    text += "\nfresh";
    for (const quint64 sum : w.sums.fresh) text += ' ' + PieceSums::Hex(sum);
    text += '\n';
    text += "check " + PieceSums::Hex(PieceSums::Of(text.constData(), text.size())) + '\n';
  }
  if (withTold && !w.told.isEmpty()) text += "told " + w.told.toLatin1() + '\n';
  return text;
}

// Whether the entry is of this version's kind (more lines than older runs wrote, or sums), and then
// whether its text up to its "check" line sums to what that line says.
bool Summed(const QList<QByteArray>& lines) {
  return lines.size() > 6 || (lines.size() > 5 && lines.at(5).startsWith("sums"));
}
bool CheckHolds(const QByteArray& text) {
  const qsizetype at = text.startsWith("check ") ? 0 : text.indexOf("\ncheck ");
  if (at < 0) return false;
  const qsizetype start = at == 0 ? 0 : at + 1;
  const qsizetype end = text.indexOf('\n', start);
  quint64 sum = 0;
  return end > start && PieceSums::FromHex(text.mid(start + 6, end - start - 6), &sum) &&
         sum == PieceSums::Of(text.constData(), start);
}

// What a damaged entry seems to say: each path that can still be read.
InPlace Seeming(const QList<QByteArray>& lines) {
  InPlace w;
  const auto path = [&](qsizetype line, const char* word, qsizetype field) {
    if (lines.size() <= line) return QString();
    const QList<QByteArray> fields = lines.at(line).split(' ');
    if (fields.size() <= field || fields.at(0) != word) return QString();
    const std::optional<QByteArray> p = PathField(fields.at(field));
    return p ? QFile::decodeName(*p) : QString();
  };
  w.track = path(0, "inplace", 1);
  w.newVersion = path(2, "new", 1);
  w.undo = path(3, "undo", 1);
  return w;
}

const QByteArray kTrailerMark = QByteArrayLiteral("QVUNDO1\n");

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

int Record(const QString& copyPath, quint64 device, quint64 inode, QString* entry) {
  const QByteArray text =
      "copy " + Hex(copyPath) + "\nmade " + QByteArray::number(device) + ' ' + QByteArray::number(inode) + '\n';
  return WriteEntry(NextEntryName(kCopySuffix), text, entry);
}

int RecordInPlace(const InPlace& w, QString* entry) {
  return WriteEntry(NextEntryName(kInPlaceSuffix), InPlaceText(w), entry);
}

int Rewrite(const QString& entry, const InPlace& w) {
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

bool InPlace::SameWrite(const InPlace& other) const {
  return InPlaceText(*this, false) == InPlaceText(other, false);
}

QByteArray UndoTrailer(const InPlace& w) {
  const QByteArray text = InPlaceText(w, false);
  QByteArray length(8, Qt::Uninitialized);
  qToLittleEndian(quint64(text.size()), length.data());
  return text + length + kTrailerMark;
}

std::optional<InPlace> ReadUndoTrailer(int undo) {
  const qint64 size = FileBytes::SizeOf(undo);
  const qint64 end = 8 + kTrailerMark.size();
  QByteArray last(end, Qt::Uninitialized);
  qint64 got = 0;
  if (size < end || FileBytes::ReadAt(undo, last.data(), end, size - end, &got) != 0 || got != end ||
      !last.endsWith(kTrailerMark))
    return std::nullopt;
  const qint64 length = qint64(qFromLittleEndian<quint64>(last.constData()));
  if (length <= 0 || length > kMaxEntrySize || length > size - end) return std::nullopt;
  QByteArray text(length, Qt::Uninitialized);
  if (FileBytes::ReadAt(undo, text.data(), length, size - end - length, &got) != 0 || got != length ||
      !text.endsWith('\n') || !CheckHolds(text))
    return std::nullopt;
  text.chop(1);
  const std::optional<InPlace> w = ParseInPlace(text.split('\n'));
  // The data before it are as long as the record says.
  if (!w || w->sums.piece == 0 || size - end - length != w->undoOld + w->redo) return std::nullopt;
  return w;
}

void Forget(const QString& entry) {
  if (!entry.isEmpty()) ::unlink(QFile::encodeName(entry).constData());
}

Copy MakeCopy(int folder, const QString& suffix, int* error, bool* unrecorded) {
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
    if (const int why = WriteEntry(entryName,
                                   named + "made " + QByteArray::number(quint64(st.st_dev)) + ' ' +
                                       QByteArray::number(quint64(st.st_ino)) + '\n',
                                   &copy.entry)) {
      copy.entry = entry;
      return fail(why, true);
    }
    *error = 0;
    return copy;
  }
  *error = EEXIST;
  return Copy();
}

void RemoveCopy(int folder, Copy* copy) {
  if (copy->fd >= 0) ::close(copy->fd);
  copy->fd = -1;
  if (copy->name.isEmpty() || ::unlinkat(folder, QFile::encodeName(copy->name).constData(), 0) == 0 || errno == ENOENT)
    Forget(copy->entry);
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
  std::optional<InPlace> w = ParseInPlace(*lines);
  if (w && w->sums.piece > 0 && CheckHolds(text)) {
    entry.inPlace = w;
  } else {
    entry.damaged = Seeming(*lines);
    entry.told = ToldLine(lines->last()).value_or(QString());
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
    if (part) {
      // Cut short before it became an entry: it names nothing.
      ::unlinkat(dir, name.constData(), 0);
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

bool RemoveRecordedCopy(const CopyRecord& copy, QStringList* removed) {
  const qsizetype slash = copy.path.lastIndexOf('/');
  const QByteArray folder = slash == 0 ? QByteArrayLiteral("/") : copy.path.left(slash);
  const QByteArray name = copy.path.mid(slash + 1);
  if (!IsCopyName(name)) return true;
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (dir < 0) return errno == ENOTDIR || errno == ELOOP;
  bool done = true;
  // The folder as opened must be the folder recorded: a link anywhere on the way leads elsewhere.
  struct stat st {};
  if (QFile::encodeName(PathOf(dir)) == folder) {
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) done = false;
    } else if (S_ISREG(st.st_mode) &&
               (copy.made ? quint64(st.st_ino) == copy.inode &&
                                (quint64(st.st_dev) == copy.device || !MountTable::Mounted(copy.device))
                          // Recorded before it was made: only while nothing is in it.
                          : st.st_size == 0)) {
      if (::unlinkat(dir, name.constData(), 0) == 0)
        removed->append(QFile::decodeName(copy.path));
      else if (errno != ENOENT)
        done = false;
    }
  }
  ::close(dir);
  return done;
}

bool RemoveCopyAt(const QString& path, const std::function<bool(int fd)>& ours, QStringList* removed) {
  const QByteArray native = QFile::encodeName(path);
  const qsizetype slash = native.lastIndexOf('/');
  if (slash < 0 || !IsCopyName(native.mid(slash + 1))) return true;
  const QByteArray folder = slash == 0 ? QByteArrayLiteral("/") : native.left(slash);
  const QByteArray name = native.mid(slash + 1);
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (dir < 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
  bool done = true;
  if (QFile::encodeName(PathOf(dir)) == folder) {
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    if (fd < 0) {
      done = errno == ENOENT || errno == ELOOP;
    } else if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ours(fd)) {
      if (::unlinkat(dir, name.constData(), 0) == 0)
        removed->append(path);
      else
        done = errno == ENOENT;
    }
    if (fd >= 0) ::close(fd);
  }
  ::close(dir);
  return done;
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
