#pragma once

// What settling a cut-off write found of each file it looked at, kept while the file stays as it was.
// While a write's record is kept (its track not found, or not writable now), every mount or unmount
// settles it again; a file whose identity, size, change and modification times are what they were when
// it was read, held against the same record and the same witnesses, is not read again.

#include <sys/stat.h>

#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <optional>

#include "trackfile/journal/InPlaceWrite.h"
#include "trackfile/journal/JournalRecord.h"

namespace trackfile::ExaminedFiles {

// What a file holds, held against what the cut-off write could have left.
struct Examined {
  InPlaceWrite::State state = InPlaceWrite::State::Unknown;
  qint64 size = 0;
  // Per piece of the write: where each version is whole already.
  QList<bool> newHeld;
  QList<bool> oldHeld;
  QStringList failed;  // with Unknown: the witnesses found damaged or gone where they were needed
};

// What tells that a file has not changed since.
struct Stamp {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 changedNs = 0;
  qint64 modifiedNs = 0;
  bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const struct stat& st);

// The record and its witnesses (the undo file and the new version, as they stand: no stamp for one that
// is not there) as one key: a result holds only for the same.
quint64 WriteKey(const JournalRecord::InPlace& write, const std::optional<Stamp>& undo,
                 const std::optional<Stamp>& newVersion);

// What the file of this stamp was found to hold, for the write of this key; nothing when it has not been
// read as it stands now.
std::optional<Examined> Recall(quint64 write, const Stamp& file);
// Keeps what the file was found to hold when it was read from `readSinceNs` (the real-time clock) on. A
// file changed less than a second before that is not kept: a change in the same tick of the file
// system's clock would leave its times as they were.
void Remember(quint64 write, const Stamp& file, const Examined& examined, qint64 readSinceNs);
// The real-time clock, as the file system's times count.
qint64 NowNs();

}  // namespace trackfile::ExaminedFiles
