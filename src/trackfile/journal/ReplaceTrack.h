#pragma once

// A track changed by making its whole new version first and putting that in the track's place only once
// it is complete, synced and checked. The new version is made beside the track and renamed over it: a
// player reading the old file goes on reading the old bytes, and a cut anywhere leaves the old file or
// the new one whole. Where the new file could not carry all that the track carries (a second hard link,
// another user's file, attributes it cannot be given) or the track's folder may not be written, the new
// version changes the track in place instead, through the journal (InPlaceWrite.h).
//
// The order of a write, and what each step leaves behind when it is cut off (a kill, a crash, a power
// cut; a full disk or an I/O error is undone at once):
//
//  1. The track is opened once, and checked against what the player's read saw (device, inode, size,
//     times). Cut here: nothing exists.
//  2. The journal (a folder of the program's own, locked by each run that uses it) records the copy by
//     name, the copy is made, and the same entry takes its identity. Where the disk makes a file without a
//     name (O_TMPFILE), the copy is made so first and recorded once, name and identity, before it takes its
//     name. Cut here: at most an empty copy that its entry names, which the next start removes, or a file
//     without a name, which the disk frees by itself. A copy without a name is filled (step 3) while its
//     entry is written and synced beside, and takes its name once its entry is on the disk.
//  3. The complete new version is written into the copy (beside the track, or in the journal's folder),
//     its lyrics read back, its audio compared byte for byte with the track's (where the copy shares its
//     blocks with the track on the disk, a clone, those blocks are the track's bytes and are not read), and
//     every other tag field by field. Cut here: a recorded copy; the next start removes it, and only that
//     very file. Or a copy without a name, gone with the run, and at most an entry naming nothing there,
//     which the next start drops. A quit stops it at its next piece and removes it with its record.
//  4a. Where the copy can be given all that the track carries (one link, owner, group, mode, extended
//     attributes, ACL), it is then synced and renamed over the track. The rename is atomic: the old file
//     or the new one.
//  4b. Otherwise the new version is synced and the track changes in place. First the undo file (in the
//     journal's folder) takes every old byte the write will change and the new bytes of the changed range,
//     the sums of both versions' pieces taken as they pass, and ends with the write's record; synced; the
//     space the growth needs is reserved; then the journal records the write (sizes, the shared start and
//     end, the pieces' sums, the track's path), with a sum of its own text. Only then are the track's bytes
//     written, from where the versions first differ: the changed range alone when the size stays, the whole
//     moved tail when it changes. Cut here: the track is mixed; each of its bytes is the old one or the new
//     one at its place.
//  5. The track, synced, is read back once and each of its pieces held against the sums the record took of
//     the new version's bytes; the entry dropped, the copies removed, each record going only once its
//     copy's removal (or the rename of 4a) is synced in its folder (CopyJournal::NamesDurable). A copy that
//     cannot be removed (its share gone) stays recorded until a later settling removes it, also while its
//     share is not mounted. What the last close of a removed copy or of a replaced track frees (a large
//     file's pages, and its blocks, which some disks discard at once) is left until the write has
//     answered, within its work (FileBytes::CloseLater).
//
// Who does each step: one name for each, which a grep finds; the helpers each calls are listed beside its
// code. TagLibLyricsStore::Write runs the steps in this order, on the file work of the track's file system
// (WriteTrack, RunWork).
//
//  1   OpenTrack::Open
//  2   CopyJournal::StartCopy, CopyJournal::NameCopy
//  3   FillAndCheck (tags/TagLibLyricsStore.cpp)
//  4a  Rename (ReplaceTrack.cpp)
//  4b  InPlaceWrite::Write
//  5   TrackHoldsNewVersion (InPlaceWrite.cpp); the lyrics read back and the copies removed by the callers
//
// Behind the face: TagLibLyricsStore (the tags) calls ReplaceTrack (the new version and its place), which
// calls InPlaceWrite (the bytes in place) and CopyJournal (the records); every byte is read and written
// through FileBytes, on the lane of TrackWork that holds the track's file system.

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
