#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace platform {

namespace {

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
  QTemporaryFile temp(info.dir().filePath(QStringLiteral(".quavero-XXXXXX") + suffix));
  if (!temp.open()) return Tr("no new file can be made beside the old one");
  temp.close();
  const QString newPath = temp.fileName();
  const QByteArray newNative = QFile::encodeName(newPath);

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
  temp.setAutoRemove(false);
  Sync(info.absolutePath());
  return QString();
}

}  // namespace platform
