#include "trackfile/journal/ReplaceTrack.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/FileAttributes.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/InPlaceWrite.h"
#include "trackfile/journal/TrackWork.h"

namespace trackfile {

namespace {

WriteResult Changed(const QString& reason) {
  return {WriteFailure::Changed, 0, reason};
}

bool FolderWritable(const OpenTrack& track) {
  return ::faccessat(track.Folder(), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// Where the new version is made: beside the track, or in the journal's folder when the track's folder
// may not be written. Owned by the caller only when it is not the track's folder.
int StagingFolder(const OpenTrack& track, bool* beside) {
  *beside = FolderWritable(track);
  if (*beside) return track.Folder();
  const QString journal = JournalFolder();
  if (journal.isEmpty()) {
    errno = EACCES;
    return -1;
  }
  return ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The new version takes the track's place by a rename: only a file with no second link, into which the
// new one can take everything it carries. False when it cannot, with nothing changed; else the answer.
// Step 4a of a write (ReplaceTrack.h): ReadAttributes and GiveAttributes, FileBytes::Sync (the new version
// with them), OpenTrack::Moved, renameat, CopyJournal::NamesDurable.
bool Rename(const OpenTrack& track, int stage, CopyJournal::Copy* copy, WriteResult* result) {
  if (track.Stat().st_nlink != 1) return false;
  FileAttributes attributes;
  if (ReadAttributes(track.Fd(), &attributes) != 0 || !GiveAttributes(attributes, copy->fd, nullptr)) return false;
  if (const int error = FileBytes::Sync(copy->fd)) {
    *result = FailedWith(error, QStringLiteral("the new version could not be synced"));
    return true;
  }
  // The last look before the track is touched.
  if (const QString moved = track.Moved(); !moved.isEmpty()) {
    *result = Changed(moved);
    return true;
  }
  if (::renameat(stage, QFile::encodeName(copy->name).constData(), track.Folder(),
                 QFile::encodeName(track.Name()).constData()) != 0) {
    // A folder that lets only a file's owner replace it: the file changes where it is.
    if (errno == EPERM || errno == EACCES) return false;
    *result = FailedWith(errno, QStringLiteral("the new version could not take the track's place"));
    return true;
  }
  // The record goes once the rename is on the disk: a power cut before it brings back the copy beside
  // the old track, which its record then removes.
  if (CopyJournal::NamesDurable(track.Folder(), copy->fd)) CopyJournal::Forget(copy->entry);
  ::close(copy->fd);
  *copy = {};
  *result = WriteResult();
  return true;
}

// The new version and its name in its folder on the disk.
int SyncNewVersion(int copy, int stage) {
  const int error = FileBytes::Sync(copy);
  return error ? error : FileBytes::Sync(stage);
}

// Step 4b's start: the track opened for writing, the new version synced, then InPlaceWrite::Write.
WriteResult InPlace(const OpenTrack& track, int stage, CopyJournal::Copy* copy, const SameEnd& sameEnd) {
  const int rw = ::openat(track.Folder(), QFile::encodeName(track.Name()).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (rw < 0) return FailedWith(errno, QStringLiteral("the track could not be opened for writing"));
  struct stat st {};
  WriteResult result;
  if (::fstat(rw, &st) != 0 || !SameFile(st, track.Stat())) {
    result = Changed(QStringLiteral("another file took the track's place"));
  } else if (const QString moved = track.Moved(); !moved.isEmpty()) {
    result = Changed(moved);
  } else if (const int error = SyncNewVersion(copy->fd, stage)) {
    result = FailedWith(error, QStringLiteral("the new version could not be synced"));
  } else {
    QString undoFolder = JournalFolder();
    if (undoFolder.isEmpty()) undoFolder = CopyJournal::PathOf(stage);
    const InPlaceWrite::Outcome outcome =
        InPlaceWrite::Write(rw, track.Path(), copy->fd, copy->path, undoFolder, sameEnd);
    if (outcome.unrecorded) {
      result = {WriteFailure::Journal, outcome.error, QStringLiteral("the in-place write could not be recorded")};
    } else if (outcome.changed) {
      result = Changed(QStringLiteral("the track was changed by another program during the write in place"));
    } else if (outcome.error) {
      result =
          FailedWith(outcome.error, outcome.inUndoFolder ? QStringLiteral("the undo file could not be made")
                                                         : QStringLiteral("the track could not be written in place"));
      result.folder = outcome.inUndoFolder ? undoFolder : QFileInfo(track.Path()).path();
    }
    result.unfinished = outcome.touched;
    // A write left to the next start needs its new version.
    if (outcome.touched) {
      ::close(copy->fd);
      *copy = {};
    }
  }
  ::close(rw);
  return result;
}

}  // namespace

bool LikelyInPlace(const OpenTrack& track) {
  return track.Stat().st_nlink != 1 || !FolderWritable(track);
}

// Steps 2 to 5 of a write (ReplaceTrack.h): StagingFolder, CopyJournal::StartCopy (the entry, the empty copy,
// its identity), `fill` (step 3), CopyJournal::NameCopy, then Rename or InPlace, and CopyJournal::RemoveCopy.
WriteResult ReplaceTrack(const OpenTrack& track, const FillNewVersion& fill, const SameEnd* sameEnd) {
  // A quit stops the making of the new version at its next piece, and the copy goes with its record: it
  // is this write's own and nothing else. A track that changes in place is finished or undone instead.
  if (InPlaceWrite::Stopping()) return FailedWith(ECANCELED, QStringLiteral("the program quits"));
  const QString suffix = QFileInfo(track.Name()).suffix();
  bool beside = false;
  const int stage = StagingFolder(track, &beside);
  if (stage < 0) return FailedWith(errno, QStringLiteral("no folder to make the new version in"));
  const std::atomic<bool>* stop = FileBytes::StopCopiesWhen(&InPlaceWrite::Stopping());
  int error = 0;
  bool unrecorded = false;
  // A copy made without a name is filled while its record is written, and named once that is on the disk.
  CopyJournal::Copy copy =
      CopyJournal::StartCopy(stage, suffix.isEmpty() ? QString() : u'.' + suffix, &error, &unrecorded);
  const auto notMade = [&](int why) {
    return unrecorded ? WriteResult{WriteFailure::Journal, why, QStringLiteral("the new version could not be recorded")}
                      : FailedWith(why, QStringLiteral("the new version could not be made"));
  };
  WriteResult result;
  if (error) {
    result = notMade(error);
  } else {
    result = fill(copy.fd, copy.path);
    if (result.Written()) {
      if (const int why = CopyJournal::NameCopy(stage, &copy, &unrecorded))
        result = notMade(why);
      else if (const QString moved = track.Moved(); !moved.isEmpty())
        result = Changed(moved);
      else if (!(beside && Rename(track, stage, &copy, &result)))
        result = InPlace(track, stage, &copy, sameEnd ? *sameEnd : SameEnd());
    }
  }
  // Where the disk is full: the new version's folder, unless a later step said which.
  if (result.failure == WriteFailure::DiskFull && result.folder.isEmpty()) result.folder = CopyJournal::PathOf(stage);
  // A quit that gave up on this disk leaves the copy to its record: nothing more is asked of the disk.
  if (copy.fd >= 0 && !TrackWork::QuitGaveUp()) CopyJournal::RemoveCopy(stage, &copy);
  if (!beside) ::close(stage);
  FileBytes::StopCopiesWhen(stop);
  return result;
}

}  // namespace trackfile
