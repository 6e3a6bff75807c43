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
// recorded copy first. The write in place keeps its own record and undo file until the track is whole.
InPlaceWrite::Settled Mend(const InPlace& w, int track, int fresh, AudioKind kind, AudioRange here, AudioRange audio) {
  InPlaceWrite::Settled settled;
  settled.track = w.track;
  settled.verdict = Verdict::Unwritable;
  const qint64 length = audio.end - audio.start;
  const qint64 size = FileBytes::SizeOf(track);
  QString folder = JournalFolder();
  if (folder.isEmpty()) folder = QFileInfo(w.newVersion).path();
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    settled.error = errno;
    return settled;
  }
  const QString suffix = QFileInfo(w.track).suffix();
  int error = 0;
  CopyJournal::Copy mended = CopyJournal::MakeCopy(dir, suffix.isEmpty() ? QString() : u'.' + suffix, &error);
  if (!error) error = FileBytes::CopyRange(track, 0, here.start, mended.fd, 0, false);
  if (!error) error = FileBytes::CopyRange(fresh, audio.start, length, mended.fd, here.start, false);
  if (!error)
    error = size > here.end
                ? FileBytes::CopyRange(track, here.end, size - here.end, mended.fd, here.start + length, false)
                : FileBytes::CopyRange(fresh, audio.end, w.newSize - audio.end, mended.fd, here.start + length, false);
  if (!error) error = FileBytes::Sync(mended.fd);
  bool same = false;
  if (!error) error = FileBytes::SameBytes(mended.fd, here.start, fresh, audio.start, length, &same);
  if (!error && (!same || AudioBetweenTags(mended.fd, kind) != AudioRange{here.start, here.start + length}))
    error = EIO;
  int rw = -1;
  if (!error) {
    // The very file examined, and unchanged since.
    rw = CopyJournal::OpenRegular(w.track, O_RDWR);
    struct stat was {};
    struct stat now {};
    if (rw < 0)
      error = errno;
    else if (::fstat(track, &was) != 0 || ::fstat(rw, &now) != 0 ||
             ExaminedFiles::StampOf(was) != ExaminedFiles::StampOf(now))
      error = ESTALE;
  }
  bool touched = false;
  if (!error) {
    const QString undoFolder = JournalFolder().isEmpty() ? folder : JournalFolder();
    const InPlaceWrite::Outcome outcome = InPlaceWrite::Write(rw, w.track, mended.fd, mended.path, undoFolder);
    error = outcome.error;
    touched = outcome.touched;
  }
  if (rw >= 0) ::close(rw);
  // A write in place left to the next settling needs its new version.
  if (touched) {
    ::close(mended.fd);
    mended = {};
  } else if (mended.fd >= 0) {
    CopyJournal::RemoveCopy(dir, &mended);
  }
  ::close(dir);
  settled.error = error;
  if (!error) settled.verdict = Verdict::Finished;
  return settled;
}

}  // namespace

InPlaceWrite::Settled Settle(const InPlace& w, int track, int fresh, const OldBytes& old) {
  InPlaceWrite::Settled settled;
  settled.track = w.track;
  settled.verdict = Verdict::LeftAlone;
  const AudioKind kind = KindOfName(w.track);
  // A file not laid out as its kind holds nothing of the write's to look for.
  const std::optional<AudioRange> here = AudioBetweenTags(track, kind);
  if (!here) return settled;
  if (fresh < 0) {
    settled.verdict = Verdict::Unsure;
    settled.damaged = {w.newVersion};
    return settled;
  }
  const std::optional<AudioRange> audio = AudioBetweenTags(fresh, kind);
  if (!audio) return settled;
  const qint64 length = audio->end - audio->start;
  bool same = false;
  // The user's tags over the write's whole audio.
  if (here->end - here->start == length &&
      FileBytes::SameBytes(track, here->start, fresh, audio->start, length, &same) == 0 && same)
    return settled;
  // Both versions hold the audio, where they share their start or their end; anywhere else the write did
  // not leave it as it was, and it is not looked for.
  qint64 oldStart = 0;
  if (audio->end <= w.prefix)
    oldStart = audio->start;
  else if (audio->start >= w.newSize - w.suffix)
    oldStart = audio->start - (w.newSize - w.oldSize);
  else
    return settled;
  // The tags the user's editor found ended where the new version's do, or, where the cut had not changed
  // their size yet, the old one's.
  bool untold = false;
  for (const qint64 from : {audio->start, oldStart}) {
    // A cut never leaves a track shorter than both versions: audio that ends sooner is not the cut's.
    if (from + (here->end - here->start) < std::min(audio->end, oldStart + length)) continue;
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
