/*
 * Builds the mended track in a copy, syncs it, and only then has InPlaceWrite::Write carry it into
 * the track. One error value runs through the steps: each goes ahead only while it is zero, so the
 * first failure stops the rest and is what the caller gets, with the verdict still Unwritable.
 */
#include "trackfile/settle/MendInPlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/settle/ExaminedFiles.h"

namespace trackfile::MendInPlace {

using Verdict = InPlaceWrite::Settled::Verdict;

InPlaceWrite::Settled Write(const JournalRecord::InPlace& w, const QString& path, int track, const Fill& fill) {
  InPlaceWrite::Settled settled;
  settled.track = path;
  settled.verdict = Verdict::Unwritable;
  QString folder = JournalFolder();
  // Without a journal folder the copy is made where the cut-off write had its new version.
  if (folder.isEmpty()) folder = QFileInfo(w.newVersion).path();
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    settled.error = errno;
    return settled;
  }
  // A track named a.flac gives its copy ".flac"; a name without a suffix gives an empty string,
  // not a lone dot.
  const QString suffix = QFileInfo(path).suffix();
  int error = 0;
  CopyJournal::Copy mended = CopyJournal::MakeCopy(dir, suffix.isEmpty() ? QString() : u'.' + suffix, &error);
  if (!error) error = fill(mended.fd);
  if (!error) error = FileBytes::Sync(mended.fd);
  int rw = -1;
  if (!error) {
    // The very file examined, and unchanged since.
    rw = CopyJournal::OpenRegular(path, O_RDWR);
    struct stat was {};
    struct stat now {};
    if (rw < 0)
      error = errno;
    else if (::fstat(track, &was) != 0 || ::fstat(rw, &now) != 0 ||
             ExaminedFiles::StampOf(was) != ExaminedFiles::StampOf(now))
      error = ESTALE;
  }
  // Stays false when the write in place was not reached, so that the copy is removed below.
  bool touched = false;
  if (!error) {
    const InPlaceWrite::Outcome outcome = InPlaceWrite::Write(rw, path, mended.fd, mended.path, folder);
    error = outcome.error;
    touched = outcome.touched;
  }
  if (rw >= 0) ::close(rw);
  // A write in place left to the next settling needs its new version.
  if (touched) {
    ::close(mended.fd);
    // Only the descriptor is closed here; the file is left at its path, even when the write gave
    // no error.
    mended = {};
  } else if (mended.fd >= 0) {
    CopyJournal::RemoveCopy(dir, &mended);
  }
  ::close(dir);
  settled.error = error;
  if (!error) settled.verdict = Verdict::Finished;
  return settled;
}

}  // namespace trackfile::MendInPlace
