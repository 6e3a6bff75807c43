#pragma once

// A track changed by making its whole new version first and putting that in the track's place only once
// it is complete, synced and checked. The new version is made beside the track and renamed over it: a
// player reading the old file goes on reading the old bytes, and a cut anywhere leaves the old file or
// the new one whole. Where the new file could not carry all that the track carries (a second hard link,
// another user's file, attributes it cannot be given) or the track's folder may not be written, the new
// version changes the track in place instead, through the journal (InPlaceWrite.h).

#include <sys/stat.h>

#include <QString>
#include <functional>

#include "platform/TrackLyricsStore.h"

namespace platform {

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

// The failure an error of the system stands for: a full disk, no permission, a file changed meanwhile,
// or the error itself.
WriteResult FailedWith(int error, const QString& reason);

// Makes the new version (with the track's extension) and lets `fill` write and check it; `fill` answers
// a failure or nothing. Then, when the track is still as it was, puts it in the track's place.
using FillNewVersion = std::function<WriteResult(int copy, const QString& copyPath)>;
WriteResult ReplaceTrack(const OpenTrack& track, const FillNewVersion& fill);

}  // namespace platform
