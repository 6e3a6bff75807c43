/*
 * Holds a list of writes, address and lyrics, in memory behind one mutex. RecheckWhenBack adds to
 * it, FileSystems tells which disks are worth a settling, and Recheck takes the list out, reads
 * the tracks and puts back those that still give no answer.
 */
#include "trackfile/settle/ReadBack.h"

#include <QUrl>
#include <algorithm>
#include <mutex>

#include "trackfile/MountTable.h"

namespace trackfile {

namespace {

// Writes that went to their end into tracks that could not be read back, by address, with their lyrics.
std::mutex gUnconfirmedMutex;
QList<std::pair<QString, QString>> gUnconfirmed;

}  // namespace

void RecheckWhenBack(const QString& url, const QString& lyrics) {
  const std::lock_guard<std::mutex> lock(gUnconfirmedMutex);
  // One entry for each address: a later write replaces the earlier, whose lyrics the track is no
  // longer expected to hold.
  gUnconfirmed.removeIf([&](const auto& write) { return write.first == url; });
  gUnconfirmed << std::pair{url, lyrics};
}

QList<std::pair<FileSystem, QString>> ReadBack::FileSystems() {
  QList<std::pair<FileSystem, QString>> lanes;
  const std::lock_guard<std::mutex> lock(gUnconfirmedMutex);
  if (gUnconfirmed.isEmpty()) return lanes;
  const MountTable::Snapshot mounts;
  for (const auto& write : std::as_const(gUnconfirmed)) {
    const QString track = QUrl(write.first).toLocalFile();
    const FileSystem fs = mounts.DeviceAt(track);
    if (std::none_of(lanes.cbegin(), lanes.cend(), [&](const auto& lane) { return lane.first == fs; }))
      lanes << std::pair{fs, track};
  }
  return lanes;
}

void ReadBack::Recheck(Leftovers* out, std::optional<FileSystem> only) {
  QList<std::pair<QString, QString>> writes;
  {
    const std::lock_guard<std::mutex> lock(gUnconfirmedMutex);
    // Taken out whole so that the mutex is free during the reads below, which can be slow or hang;
    // RecheckWhenBack can add meanwhile.
    writes.swap(gUnconfirmed);
  }
  const MountTable::Snapshot mounts;
  QList<std::pair<QString, QString>> waiting;
  for (const auto& [url, lyrics] : writes) {
    if (only && mounts.DeviceAt(QUrl(url).toLocalFile()) != *only) {
      waiting << std::pair{url, lyrics};
      continue;
    }
    // Missing and unreadable tracks wait on. Any other answer is final and leaves the list: landed
    // when the track can carry lyrics and holds exactly these, else notLanded.
    const TrackFileLyrics now = TagLibLyricsStore().Read(url);
    if (now.because == NoLyricsBecause::Missing || now.because == NoLyricsBecause::Unreadable) {
      waiting << std::pair{url, lyrics};
      continue;
    }
    (now.canCarry && now.lyrics == lyrics ? out->landed : out->notLanded) << QUrl(url).toLocalFile();
  }
  const std::lock_guard<std::mutex> lock(gUnconfirmedMutex);
  // An address added during the reads is newer and wins: if A was taken out and B came in for the
  // same track, A is dropped.
  for (const auto& write : waiting)
    if (std::none_of(gUnconfirmed.begin(), gUnconfirmed.end(), [&](const auto& w) { return w.first == write.first; }))
      gUnconfirmed << write;
}

}  // namespace trackfile
