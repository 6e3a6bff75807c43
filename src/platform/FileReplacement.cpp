#include "platform/FileReplacement.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "platform/CopyJournal.h"

namespace platform {

namespace {

// Names already taken beside the file are passed over; this many in a row mean something else is wrong.
constexpr int kNameAttempts = 100;

QString Tr(const char* text) {
  return QCoreApplication::translate("platform::FileReplacement", text);
}

// Flushes what was written to the disk before the rename makes it the file.
void Sync(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool CanReplace(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
  return ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) == 0;
}

QString ReplaceFile(const QString& path, const std::function<QString(const QString& newPath)>& write,
                    const std::function<QString(const QString& newPath)>& check) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0) return Tr("the file cannot be read");
  const QFileInfo info(path);
  // Hidden, and with the old extension: file-type detection goes by it.
  const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  // The folder as the journal records it, with no link on the way.
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (folder.isEmpty()) return Tr("the file cannot be read");
  QString newPath;
  QString entry;
  int fd = -1;
  // The copy is recorded before it is made, so that a run killed before the rename leaves nothing the
  // next start does not know of.
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    newPath = QDir(folder).filePath(copyjournal::NewCopyName(suffix));
    const QByteArray candidate = QFile::encodeName(newPath);
    struct stat taken {};
    if (::lstat(candidate.constData(), &taken) == 0) continue;
    const QString notRecorded = copyjournal::Record(newPath, &entry);
    if (!notRecorded.isEmpty()) return notRecorded;
    fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) break;
    const int error = errno;
    // The name is someone else's: its entry must not name it.
    copyjournal::Forget(entry);
    entry.clear();
    if (error != EEXIST) break;
  }
  if (fd < 0) return Tr("no new file can be made beside the old one");
  struct stat made {};
  if (::fstat(fd, &made) == 0) copyjournal::MarkMade(entry, quint64(made.st_dev), quint64(made.st_ino));
  ::close(fd);
  const QByteArray newNative = QFile::encodeName(newPath);
  // The copy goes unless it has become the file; then its entry goes.
  bool replaced = false;
  const auto cleanUp = qScopeGuard([&] {
    if (!replaced) ::unlink(newNative.constData());
    copyjournal::Forget(entry);
  });

  QString failure = write(newPath);
  if (failure.isEmpty()) failure = check(newPath);
  if (!failure.isEmpty()) return failure;
  Sync(newPath);
  // The owner first: changing it may clear set-id bits that the mode then puts back.
  if (::chown(newNative.constData(), st.st_uid, st.st_gid) != 0) {
    // The old owner is not ours to give: the old group at least, where this process belongs to it.
    [[maybe_unused]] const int groupOnly = ::chown(newNative.constData(), static_cast<uid_t>(-1), st.st_gid);
  }
  if (::chmod(newNative.constData(), st.st_mode & 07777) != 0) return Tr("the new file cannot take the old one's mode");
  if (::rename(newNative.constData(), native.constData()) != 0)
    return Tr("the new file cannot take the old one's place");
  replaced = true;
  Sync(folder);
  return QString();
}

}  // namespace platform
