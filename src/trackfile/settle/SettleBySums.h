#pragma once

// Settling a write in place of a summed record: no single file decides. Each piece of the undo file and of
// the new version is used only where it sums to what the record says; a piece of the track is old or new
// by its sum, and "changed since" only where intact bytes of both versions show that it is neither (where a
// version's bytes are damaged or gone, it cannot be told, and nothing is done). The track is known by these
// bytes, wherever its disk comes back: the file at the recorded path, or one in the recorded folder,
// whose bytes are this write's; one that lost its end (a file system that lost its data) is mended too. It
// is finished from whichever intact source holds each piece, or, where only the old bytes are intact,
// undone; where nothing intact is left, the files found damaged are named. What each file was found to
// hold is remembered while it stays as it was (ExaminedFiles).

#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/InPlaceWrite.h"

namespace trackfile::SettleBySums {

InPlaceWrite::Settled Settle(const JournalRecord::InPlace& write);

// Whether the open file is this write's undo file (it ends with this very record), or its new version
// (every piece the write writes sums as recorded). Only such a file is removed once the write is settled,
// whatever its inode is now.
bool IsUndoFile(int fd, const JournalRecord::InPlace& write);
bool IsNewVersion(int fd, const JournalRecord::InPlace& write);

}  // namespace trackfile::SettleBySums
