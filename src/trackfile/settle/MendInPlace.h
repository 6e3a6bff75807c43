#pragma once

// A track mended where it is, keeping what the user did to it since the cut (their tags, what they added
// at its end): the mended track is made and checked in a recorded copy first, then written in place by a
// write of its own, with its own record and undo file, so that a cut meanwhile leaves that write for the
// next settling.

#include <QString>
#include <functional>

#include "trackfile/journal/InPlaceWrite.h"
#include "trackfile/journal/JournalRecord.h"

namespace trackfile::MendInPlace {

// Fills the empty copy open at `copy` with the mended track, and checks it: 0, or the error (EIO where
// what it holds is not what it should).
using Fill = std::function<int(int copy)>;

// The track at `path`, open at `track` as it was examined, made into what `fill` writes, when it is still
// the very file examined (else ESTALE). Finished once the track holds it; Unwritable (`error`) when not.
InPlaceWrite::Settled Write(const JournalRecord::InPlace& write, const QString& path, int track, const Fill& fill);

}  // namespace trackfile::MendInPlace
