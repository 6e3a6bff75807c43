#pragma once

// A write in place into a track cut off by a kill, as a run that has since ended leaves it: the whole new
// version beside the track, the undo file and the entry in the journal, and the track part-way changed.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace testsupport {

// Writes `newVersion` (an MP3 file) in place into the track at `track` (a second link keeps it from being
// replaced), with what the check of the new version found of their ends, in a child process killed once
// the track's offset `killAt` is written, through the journal folder the process has set
// (trackfile::SetJournalFolder). Then the journal's entries bear an ended run's name.
// False when the child did not end by the kill.
bool CutOffWriteInPlace(const QString& track, const QByteArray& newVersion, qint64 killAt);

// This process's entries in the journal folder `journal`, renamed as those of a run that has ended.
void AsAnEarlierRun(const QString& journal);

}  // namespace testsupport
