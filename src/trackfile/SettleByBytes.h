#pragma once

// Settling a write in place that an older run recorded without the sums of its pieces: its undo file,
// its new version and its track are known by the identity the record gives them (device and inode), and
// the track is finished or undone only while each of its bytes is what the files say the cut could
// have left.

#include "trackfile/CopyJournal.h"
#include "trackfile/InPlaceWrite.h"

namespace trackfile::SettleByBytes {

InPlaceWrite::Settled Settle(const CopyJournal::InPlace& write);

}  // namespace trackfile::SettleByBytes
