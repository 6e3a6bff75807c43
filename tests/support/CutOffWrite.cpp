/*
 * Leaves a track as a write in place looks when its process dies midway. CutOffWriteInPlace puts
 * the new version in a copy beside the track and forks; the child writes until an observer kills
 * it, and the parent reaps it and has AsAnEarlierRun rename the journal's entries.
 */
#include "support/CutOffWrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/InPlaceWrite.h"
#include "trackfile/tags/AudioPayload.h"

namespace testsupport {

bool CutOffWriteInPlace(const QString& track, const QByteArray& newVersion, qint64 killAt) {
  const int dir = ::open(QFile::encodeName(QFileInfo(track).path()).constData(), O_RDONLY | O_DIRECTORY);
  int error = 0;
  trackfile::CopyJournal::Copy fresh = trackfile::CopyJournal::MakeCopy(dir, QStringLiteral(".mp3"), &error);
  if (error || trackfile::FileBytes::WriteAt(fresh.fd, newVersion.constData(), newVersion.size(), 0) != 0) {
    ::close(dir);
    return false;
  }
  // The child must never return into the test: it ends by the signal or by _exit, which skips exit
  // handlers and the flushing of stdio buffers copied from the parent.
  const pid_t pid = ::fork();
  if (pid == 0) {
    trackfile::InPlaceWrite::ObservePieces([&](qint64 offset) {
      // SIGKILL cannot be caught, so no destructor tidies up. If no reported offset reaches
      // killAt, the write runs to its end and the caller gets false.
      if (offset >= killAt) ::raise(SIGKILL);
    });
    const int fd = ::open(QFile::encodeName(track).constData(), O_RDWR);
    // What the check of the new version finds of the two ends, their sum with it, as a write takes it.
    trackfile::SameEnd sameEnd;
    trackfile::CompareAudioPayload(fd, fresh.fd, trackfile::AudioKind::Mpeg, nullptr, &sameEnd, true);
    ::_exit(trackfile::InPlaceWrite::Write(fd, track, fresh.fd, fresh.path, trackfile::JournalFolder(), sameEnd).error);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fresh.fd);
  ::close(dir);
  AsAnEarlierRun(trackfile::JournalFolder());
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void AsAnEarlierRun(const QString& journal) {
  // A child process numbers its entries as this one does: each renaming has names of its own.
  static int renamings = 0;
  // On the first call an entry named run id plus X becomes 0123456789abcdef-1 plus X, on the
  // second 0123456789abcdef-2 plus X.
  const QString ended = QStringLiteral("0123456789abcdef-") + QString::number(++renamings);
  QDir folder(journal);
  const QString run = trackfile::CopyJournal::RunId();
  for (const QString& entry : folder.entryList(QDir::Files))
    if (entry.startsWith(run) && !entry.endsWith(QStringLiteral(".lock"))) {
      EXPECT_TRUE(folder.rename(entry, ended + entry.mid(run.size())));
    }
}

}  // namespace testsupport
