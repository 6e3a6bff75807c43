#pragma once

// The track a write is about, held open from its start: its folder, found again wherever it moves
// meanwhile, and the file itself, so that what the write checks is what it replaces.

#include <sys/stat.h>

#include <QString>

#include "trackfile/TrackFile.h"

namespace trackfile {

// The track as the write found it, open: its folder, found again wherever it moves meanwhile, and the
// file itself.
class OpenTrack {
 public:
  OpenTrack() = default;
  ~OpenTrack();
  OpenTrack(const OpenTrack&) = delete;
  OpenTrack& operator=(const OpenTrack&) = delete;

  // Opens the file at `path` (no link in its last part) for reading. 0 or the errno.
  int Open(const QString& path);
  int Folder() const { return folder_; }
  int Fd() const { return fd_; }
  const QString& Path() const { return path_; }
  const QString& Name() const { return name_; }
  const struct stat& Stat() const { return st_; }
  // A path that opens this very file, whatever happens to its name.
  QString FdPath() const;
  // Empty while the file is as it was opened and where it was; else what happened to it.
  QString Moved() const;

 private:
  int folder_ = -1;
  int fd_ = -1;
  QString folderPath_;
  QString name_;
  QString path_;
  struct stat st_ {};
};

// Whether two states are of one file.
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The failure an error of the system stands for: a full disk, no permission, a file changed meanwhile,
// or the error itself.
WriteResult FailedWith(int error, const QString& reason);
// The failure an error of the system stands for when the track was being read: the file removed
// meanwhile, no permission, or it could not be read (its disk or share gone).
WriteResult ReadFailedWith(int error, const QString& reason);

}  // namespace trackfile
