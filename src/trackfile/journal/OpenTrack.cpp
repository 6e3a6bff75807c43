/*
 * Pins a track by two descriptors, its folder's and its own, and keeps the state the file had when
 * opened. Open must succeed before the rest means anything: Moved holds that state against what
 * the descriptors, the name and the folder's path show now. The two functions at the end turn an
 * errno into the WriteResult a caller returns.
 */
#include "trackfile/journal/OpenTrack.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "trackfile/journal/FileBytes.h"

namespace trackfile {

OpenTrack::~OpenTrack() {
  // A track a new version replaced is freed at this last close, once the write has answered.
  if (fd_ >= 0) FileBytes::CloseLater(fd_);
  if (folder_ >= 0) ::close(folder_);
}

// An early return leaves what is already open in the members, for the destructor to close.
int OpenTrack::Open(const QString& path) {
  const QFileInfo info(path);
  folderPath_ = info.absolutePath();
  name_ = info.fileName();
  path_ = info.absoluteFilePath();
  const QByteArray folder = QFile::encodeName(folderPath_);
  folder_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that may be passed through but not listed.
  if (folder_ < 0 && errno == EACCES) folder_ = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return errno;
  const QByteArray name = QFile::encodeName(name_);
  struct stat st {};
  // A FIFO or a device would hold the open.
  if (::fstatat(folder_, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  fd_ = ::openat(folder_, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) return errno;
  // The name may have passed to another file between the check and the open, so the type is
  // checked again on the descriptor. This state is the one Moved compares with.
  if (::fstat(fd_, &st_) != 0) return errno;
  return S_ISREG(st_.st_mode) ? 0 : EINVAL;
}

QString OpenTrack::FdPath() const {
  return QStringLiteral("/proc/self/fd/") + QString::number(fd_);
}

// Goes from the file's content to its name, then to its folder, and answers with the first
// difference.
QString OpenTrack::Moved() const {
  struct stat now {};
  if (::fstat(fd_, &now) != 0 || now.st_size != st_.st_size || now.st_mtim.tv_sec != st_.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != st_.st_mtim.tv_nsec)
    return QStringLiteral("the track was changed by another program during the write");
  if (::fstatat(folder_, QFile::encodeName(name_).constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
    return QStringLiteral("the track was renamed or removed during the write");
  if (!SameFile(now, st_)) return QStringLiteral("another file took the track's place during the write");
  struct stat folderNow {};
  struct stat folderThen {};
  // The descriptor follows a renamed folder, so the lookups above still succeed there; only
  // resolving the path anew shows the move.
  if (::stat(QFile::encodeName(folderPath_).constData(), &folderNow) != 0 || ::fstat(folder_, &folderThen) != 0 ||
      !SameFile(folderNow, folderThen))
    return QStringLiteral("the track's folder was moved during the write");
  return QString();
}

WriteResult FailedWith(int error, const QString& reason) {
  WriteFailure failure = WriteFailure::System;
  switch (error) {
    case ENOSPC:
    case EDQUOT: failure = WriteFailure::DiskFull; break;
    case EACCES:
    case EPERM:
    case EROFS: failure = WriteFailure::NoPermission; break;
    case ENODATA:  // the file ended early: it was cut meanwhile
    case ESTALE: failure = WriteFailure::Changed; break;
    default: break;
  }
  return {failure, error, reason + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))};
}

// Narrows FailedWith's answer for reads: EIO goes from System to Unreadable, ESTALE from Changed
// to Unreadable, and ENOENT becomes Changed, while EACCES stays NoPermission.
WriteResult ReadFailedWith(int error, const QString& reason) {
  WriteResult result = FailedWith(error, reason);
  if (error == ENOENT || error == ENOTDIR) result.failure = WriteFailure::Changed;
  if (result.failure == WriteFailure::System || error == ESTALE) result.failure = WriteFailure::Unreadable;
  return result;
}

}  // namespace trackfile
