#pragma once

// A track changed by making its whole new version first and putting that in the track's place only once
// it is complete, synced and checked. The new version is made beside the track and renamed over it: a
// player reading the old file goes on reading the old bytes, and a cut anywhere leaves the old file or
// the new one whole. Where the new file could not carry all that the track carries (a second hard link,
// another user's file, attributes it cannot be given) or the track's folder may not be written, the new
// version changes the track in place instead, through the journal (InPlaceWrite.h).

#include <QString>
#include <functional>

#include "trackfile/journal/OpenTrack.h"
#include "trackfile/journal/SameEnd.h"

namespace trackfile {

// Makes the new version (with the track's extension) and lets `fill` write and check it; `fill` answers
// a failure or nothing. Then, when the track is still as it was, syncs it and puts it in the track's place.
// `sameEnd`, when given, is read once `fill` has answered: what its check found of the ends of the track and
// the new version, which a write in place need not compare (or sum) again.
using FillNewVersion = std::function<WriteResult(int copy, const QString& copyPath)>;
WriteResult ReplaceTrack(const OpenTrack& track, const FillNewVersion& fill, const SameEnd* sameEnd = nullptr);

// Whether the track will most likely change in place: it has a second link, or its folder may not be
// written. Its check may then take for the write in place what it reads anyway.
bool LikelyInPlace(const OpenTrack& track);

}  // namespace trackfile
