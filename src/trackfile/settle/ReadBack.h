#pragma once

// Writes that went to their end into tracks that could not be read back where they are (RecheckWhenBack):
// each settling of the disk such a track lies on reads it again, and tells what it holds once it can be
// read.

#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "trackfile/TrackFile.h"

namespace trackfile::ReadBack {

// The file systems those tracks lie on now, each with one of those tracks: each such settling reads its
// own disk's again.
QList<std::pair<FileSystem, QString>> FileSystems();

// Each of those tracks on `only` now (all, without it) that can be read is told in `out`, with the lyrics
// or without; the rest wait. Another disk's are left to its own settling: it may hang.
void Recheck(Leftovers* out, std::optional<FileSystem> only);

}  // namespace trackfile::ReadBack
