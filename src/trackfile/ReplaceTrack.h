#pragma once

// A track changed by making its whole new version first and putting that in the track's place only once
// it is complete, synced and checked. The new version is made beside the track and renamed over it: a
// player reading the old file goes on reading the old bytes, and a cut anywhere leaves the old file or
// the new one whole. Where the new file could not carry all that the track carries (a second hard link,
// another user's file, attributes it cannot be given) or the track's folder may not be written, the new
// version changes the track in place instead, through the journal (InPlaceWrite.h).

#include <QString>
#include <functional>

#include "trackfile/OpenTrack.h"

namespace trackfile {

// Makes the new version (with the track's extension) and lets `fill` write and check it; `fill` answers
// a failure or nothing. Then, when the track is still as it was, puts it in the track's place. `sameEnd`,
// when given, is read once `fill` has answered: how many bytes at the ends of the track and the new version
// its check compared byte for byte and found the same, which a write in place need not compare again.
using FillNewVersion = std::function<WriteResult(int copy, const QString& copyPath)>;
WriteResult ReplaceTrack(const OpenTrack& track, const FillNewVersion& fill, const qint64* sameEnd = nullptr);

}  // namespace trackfile
