#pragma once

// Settling a write in place of a bare record, which holds no sums: its undo file, its new version and its
// track are known by the identity the record gives them (device and inode), and the track is finished or
// undone only while each of its bytes is what the files say the cut could have left. Without sums a
// damaged file cannot be told from a track the user changed: a byte that neither file holds keeps the
// files, and the user is told. What the track was found to hold is remembered while it stays as it was.

#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/InPlaceWrite.h"

namespace trackfile::SettleByBytes {

InPlaceWrite::Settled Settle(const JournalRecord::InPlace& write);

}  // namespace trackfile::SettleByBytes
