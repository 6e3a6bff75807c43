#pragma once

// A track at its recorded path that holds bytes the cut-off write never left, judged on what the user can
// change: its tags. A tag editor, or a player keeping ratings in the file, rewrites the tags (and may move
// what follows them when they change size), never the audio between them (AudioBetweenTags, of the kind
// the new version's bytes show, whatever the track's name says). Where that audio is whole, the track is
// the user's. Where each byte of it is the old version's or the new one's at its place (all of it moved by
// the change of the tags' size), the track was damaged by the cut, not changed by the user, whatever its
// tags say now: its audio is mended under the user's tags from the new version, by a write in place of its
// own (MendInPlace), so that a cut meanwhile leaves that write for the next settling. Where it holds
// anything else (another song copied over it, a layout that cannot be followed), nothing shows that the
// track no longer needs what can mend it (Changed). Where the new version is not intact, or the old
// version is damaged just where it would tell a byte, nothing is written (Unsure).

#include <QByteArray>
#include <functional>

#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/InPlaceWrite.h"

namespace trackfile::UnderTheirTag {

// What the old version holds at [offset, offset + length), from what of it is intact; false where that
// cannot be told.
using OldBytes = std::function<bool(qint64 offset, qint64 length, QByteArray* out)>;

// The track open at `track` (read only; opened anew to be written into, when it is still the file examined),
// the new version open at `newVersion` when every byte of it sums as the record says (-1 otherwise).
// Finished once mended; LeftAlone when the track is the user's over a version's whole audio; Changed,
// Unsure (`damaged`: what would tell) or Unwritable when kept.
InPlaceWrite::Settled Settle(const JournalRecord::InPlace& write, int track, int newVersion, const OldBytes& old);

// Whether the track open at `track` holds, between its tags, the whole audio of the new version open at
// `newVersion` (at `newPath`), of the kind that version's bytes show: the old version's is the same bytes.
bool HoldsWholeAudio(int track, int newVersion, const QString& newPath);

}  // namespace trackfile::UnderTheirTag
