#include "platform/InPlaceWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/FileBytes.h"

namespace platform::inplace {

namespace {

namespace bytes = filebytes;

// Room left on the disk beyond what a growing track takes, for the file system's own blocks.
constexpr qint64 kSpareSpace = 1 << 20;

struct Plan {
  qint64 oldSize = 0;
  qint64 newSize = 0;
  qint64 prefix = 0;
  qint64 suffix = 0;
};

// The new version over the track, from where the two first differ.
int Forward(int track, int newVersion, const Plan& plan) {
  if (const int error = bytes::CopyRange(newVersion, plan.prefix, plan.newSize - plan.prefix, track, plan.prefix, true))
    return error;
  if (plan.newSize < plan.oldSize && ::ftruncate(track, plan.newSize) != 0) return errno;
  if (const int error = bytes::Sync(track)) return error;
  bool same = false;
  if (const int error = bytes::SameBytes(track, 0, newVersion, 0, plan.newSize, &same)) return error;
  return same && bytes::SizeOf(track) == plan.newSize ? 0 : EIO;
}

// The old version back: the bytes it replaced, then the end both share.
int Back(int track, int undo, int newVersion, const Plan& plan) {
  const qint64 middle = plan.oldSize - plan.suffix - plan.prefix;
  if (const int error = bytes::CopyRange(undo, 0, middle, track, plan.prefix, true)) return error;
  if (const int error = bytes::CopyRange(newVersion, plan.newSize - plan.suffix, plan.suffix, track,
                                         plan.oldSize - plan.suffix, true))
    return error;
  if (::ftruncate(track, plan.oldSize) != 0) return errno;
  if (const int error = bytes::Sync(track)) return error;
  bool same = false;
  if (const int error = bytes::SameBytes(track, plan.prefix, undo, 0, middle, &same)) return error;
  if (same)
    bytes::SameBytes(track, plan.oldSize - plan.suffix, newVersion, plan.newSize - plan.suffix, plan.suffix, &same);
  return same ? 0 : EIO;
}

// The disk holds what the track grows by, and keeps it for the write where the file system can.
int Reserve(int track, const Plan& plan) {
  const qint64 growth = plan.newSize - plan.oldSize;
  if (growth <= 0) return 0;
  struct statvfs vfs {};
  if (::fstatvfs(track, &vfs) == 0 && qint64(vfs.f_bavail) * qint64(vfs.f_frsize) < growth + kSpareSpace) return ENOSPC;
  if (::fallocate(track, FALLOC_FL_KEEP_SIZE, plan.oldSize, growth) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
    return errno;
  return 0;
}

struct Identity {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
};

bool IdentityOf(int fd, Identity* out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *out = {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size)};
  return true;
}

}  // namespace

Outcome Write(int track, const QString& trackPath, int newVersion, const QString& newPath, const QString& undoFolder) {
  struct stat before {};
  Identity fresh;
  if (::fstat(track, &before) != 0 || !IdentityOf(newVersion, &fresh)) return {errno, false};
  Plan plan{qint64(before.st_size), fresh.size, 0, 0};
  if (const int error = bytes::CommonEnds(track, plan.oldSize, newVersion, plan.newSize, &plan.prefix, &plan.suffix))
    return {error, false};

  // The bytes the change replaces, kept where the journal can find them.
  const int folder = ::open(QFile::encodeName(undoFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {errno, false};
  int error = 0;
  bool unrecorded = false;
  copyjournal::Copy undo = copyjournal::MakeCopy(folder, QStringLiteral(".undo"), &error, &unrecorded);
  Identity undoId;
  if (!error) error = bytes::CopyRange(track, plan.prefix, plan.oldSize - plan.suffix - plan.prefix, undo.fd, 0, false);
  if (!error) error = bytes::Sync(undo.fd);
  if (!error && !IdentityOf(undo.fd, &undoId)) error = errno;
  if (!error) error = Reserve(track, plan);
  QString entry;
  if (!error) {
    copyjournal::InPlace record{trackPath,
                                quint64(before.st_dev),
                                quint64(before.st_ino),
                                plan.oldSize,
                                plan.newSize,
                                plan.prefix,
                                plan.suffix,
                                newPath,
                                fresh.device,
                                fresh.inode,
                                undo.path,
                                undoId.device,
                                undoId.inode};
    error = copyjournal::RecordInPlace(record, &entry);
    unrecorded = error != 0;
  }
  Outcome outcome;
  if (!error) {
    outcome.error = Forward(track, newVersion, plan);
    if (outcome.error) {
      // Cut off (a full disk, an I/O error): back to the old version, and its times with it.
      if (Back(track, undo.fd, newVersion, plan) == 0) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ::futimens(track, times);
      } else {
        outcome.touched = true;
      }
    }
  } else {
    outcome.error = error;
    outcome.unrecorded = unrecorded;
  }
  // The record goes once the track is whole, the new version or the old; else the next start finishes.
  if (!outcome.touched) {
    copyjournal::Forget(entry);
    copyjournal::RemoveCopy(folder, &undo);
  } else if (undo.fd >= 0) {
    ::close(undo.fd);
  }
  ::close(folder);
  return outcome;
}

Finish FinishRecorded(const copyjournal::InPlace& write) {
  const auto open = [](const QString& path, int flags) {
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW);
  };
  const auto reachable = [](const QString& path) { return QFileInfo::exists(QFileInfo(path).absolutePath()); };
  const int fresh = open(write.newVersion, O_RDONLY);
  Identity freshId;
  if (fresh < 0 || !IdentityOf(fresh, &freshId) || freshId.device != write.newDevice ||
      freshId.inode != write.newInode || freshId.size != write.newSize) {
    if (fresh >= 0) ::close(fresh);
    return reachable(write.newVersion) ? Finish::Abandoned : Finish::KeepForLater;
  }
  const int track = open(write.track, O_RDWR);
  Identity trackId;
  Finish outcome = Finish::Abandoned;
  if (track < 0) {
    // The disk it is on is not there now, or this user may not write it now: a later start tries again.
    if (errno == EACCES || errno == EROFS || !reachable(write.track)) outcome = Finish::KeepForLater;
  } else if (IdentityOf(track, &trackId) && trackId.device == write.trackDevice && trackId.inode == write.trackInode) {
    // What was cut off is done again from where the versions differ; the bytes before were never written.
    const Plan plan{write.oldSize, write.newSize, write.prefix, write.suffix};
    outcome = Forward(track, fresh, plan) == 0 ? Finish::Finished : Finish::KeepForLater;
  }
  if (track >= 0) ::close(track);
  ::close(fresh);
  return outcome;
}

}  // namespace platform::inplace
