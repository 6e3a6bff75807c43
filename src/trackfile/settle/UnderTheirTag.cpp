#include "trackfile/settle/UnderTheirTag.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/settle/ExaminedFiles.h"
#include "trackfile/settle/MendInPlace.h"
#include "trackfile/tags/AudioFileStart.h"
#include "trackfile/tags/AudioPayload.h"

namespace trackfile::UnderTheirTag {

namespace {

using JournalRecord::InPlace;
using Verdict = InPlaceWrite::Settled::Verdict;

bool ReadWhole(int fd, qint64 offset, qint64 length, QByteArray* out) {
  out->resize(length);
  qint64 got = 0;
  return FileBytes::ReadAt(fd, out->data(), length, offset, &got) == 0 && got == length;
}

enum class Mix { Cut, Other, CannotTell };

// Whether the track's audio `here` is what the cut left of the versions' audio: each byte the old version's
// or the new one's at the place `from` + its offset, as the file was before the user's tag editor moved it.
// Read along the old version's pieces, so that one that cannot be told holds only its own bytes.
Mix CutsBytes(int track, AudioRange here, qint64 from, int fresh, const InPlace& w, const OldBytes& old) {
  QByteArray mine;
  QByteArray news;
  QByteArray olds;
  bool untold = false;
  for (qint64 p = here.start; p < here.end;) {
    const qint64 q = from + (p - here.start);
    const qint64 piece = q < w.prefix ? w.prefix : w.prefix + ((q - w.prefix) / w.sums.piece + 1) * w.sums.piece;
    const qint64 length = std::min({FileBytes::kChunk, here.end - p, piece - q});
    if (!ReadWhole(track, p, length, &mine)) return Mix::CannotTell;
    const qint64 newLength = std::clamp(w.newSize - q, qint64(0), length);
    const qint64 oldLength = std::clamp(w.oldSize - q, qint64(0), length);
    if (!ReadWhole(fresh, q, newLength, &news)) return Mix::CannotTell;
    const bool oldKnown = oldLength == 0 || old(q, oldLength, &olds);
    for (qint64 i = 0; i < length; ++i) {
      const char byte = mine.at(i);
      if ((i < newLength && news.at(i) == byte) || (i < oldLength && oldKnown && olds.at(i) == byte)) continue;
      if (i < oldLength && !oldKnown)
        untold = true;
      else
        return Mix::Other;
    }
    p += length;
  }
  return untold ? Mix::CannotTell : Mix::Cut;
}

// The track written in place into its mended self: its tags before the audio as they are, the audio from
// the new version, and its tags after it (the versions' where the cut left none), made and checked in a
// recorded copy first (MendInPlace).
InPlaceWrite::Settled Mend(const InPlace& w, int track, int fresh, AudioKind kind, AudioRange here, AudioRange audio) {
  const qint64 length = audio.end - audio.start;
  const qint64 size = FileBytes::SizeOf(track);
  return MendInPlace::Write(w, w.track, track, [&](int copy) {
    int error = FileBytes::CopyRange(track, 0, here.start, copy, 0, false);
    if (!error) error = FileBytes::CopyRange(fresh, audio.start, length, copy, here.start, false);
    if (!error)
      error = size > here.end
                  ? FileBytes::CopyRange(track, here.end, size - here.end, copy, here.start + length, false)
                  : FileBytes::CopyRange(fresh, audio.end, w.newSize - audio.end, copy, here.start + length, false);
    bool same = false;
    if (!error) error = FileBytes::SameBytes(copy, here.start, fresh, audio.start, length, &same);
    if (!error && (!same || AudioBetweenTags(copy, kind) != AudioRange{here.start, here.start + length})) error = EIO;
    return error;
  });
}

// The kind the write's own bytes show, whatever the track's name says.
AudioKind KindOf(const QString& newPath) {
  return ReadAudioFileStart(newPath, AudioKind::None).kind;
}

bool SameAudio(int track, AudioRange here, int fresh, AudioRange audio) {
  bool same = false;
  return here.end - here.start == audio.end - audio.start &&
         FileBytes::SameBytes(track, here.start, fresh, audio.start, audio.end - audio.start, &same) == 0 && same;
}

}  // namespace

bool HoldsWholeAudio(int track, int fresh, const QString& newPath) {
  const AudioKind kind = KindOf(newPath);
  const std::optional<AudioRange> audio = AudioBetweenTags(fresh, kind);
  const std::optional<AudioRange> here = audio ? AudioBetweenTags(track, kind) : std::nullopt;
  return here && SameAudio(track, *here, fresh, *audio);
}

InPlaceWrite::Settled Settle(const InPlace& w, int track, int fresh, const OldBytes& old) {
  InPlaceWrite::Settled settled;
  settled.track = w.track;
  // The user's change is no proof that the track is whole: only a version's whole audio is.
  settled.verdict = Verdict::Changed;
  if (fresh < 0) {
    settled.verdict = Verdict::Unsure;
    settled.damaged = {w.newVersion};
    return settled;
  }
  const AudioKind kind = KindOf(w.newVersion);
  const std::optional<AudioRange> audio = AudioBetweenTags(fresh, kind);
  // A file not laid out as its kind holds nothing of the write's to look for.
  const std::optional<AudioRange> here = AudioBetweenTags(track, kind);
  if (!audio || !here) return settled;
  const qint64 length = audio->end - audio->start;
  // The user's tags over the write's whole audio.
  if (SameAudio(track, *here, fresh, *audio)) {
    settled.verdict = Verdict::LeftAlone;
    return settled;
  }
  // The audio lies where the new version has it, or, where the write moved it, where the old one had it;
  // the bytes themselves tell which (CutsBytes).
  const qint64 moved = audio->start - (w.newSize - w.oldSize);
  const qint64 oldStart = audio->end <= w.prefix || moved < 0 ? audio->start : moved;
  // The tags the user's editor found ended where the new version's do, or, where the cut had not changed
  // their size yet, the old one's.
  bool untold = false;
  for (const qint64 from : {audio->start, oldStart}) {
    // A cut never leaves a track shorter than both versions: audio that ends sooner is not the cut's.
    if (from + (here->end - here->start) < std::min({audio->end, oldStart + length, w.oldSize})) continue;
    const Mix mix = CutsBytes(track, *here, from, fresh, w, old);
    if (mix == Mix::Cut) return Mend(w, track, fresh, kind, *here, *audio);
    untold = untold || mix == Mix::CannotTell;
    if (oldStart == audio->start) break;
  }
  if (untold) {
    settled.verdict = Verdict::Unsure;
    settled.damaged = {w.undo};
  }
  return settled;
}

}  // namespace trackfile::UnderTheirTag
