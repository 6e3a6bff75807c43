#pragma once

// Whether a lyrics write left a track's audio as it was. The new version of a file (its tag spliced, or
// saved by the tag library) is compared with the old one in everything a tag write may not change:
// the audio, and what places or frames it. The files are read by offset from open descriptors, a
// megabyte at a time, so they may be renamed meanwhile and be of any size; no state is shared, so
// comparisons may run on any thread.

#include <QString>
#include <QtGlobal>
#include <optional>

#include "trackfile/journal/SameEnd.h"
#include "trackfile/tags/AudioFileStart.h"
#include "trackfile/tags/PayloadMatch.h"

namespace trackfile {

// Compares the audio of two files of one kind, `before` and `after` (open, readable descriptors):
//   Mpeg      every byte after a leading ID3v2 tag, trailing tags included; where an APE tag or Lyrics3v2
//             block at the end changed (the tag checks compare them), the bytes before them and the
//             ID3v1 tag;
//   Flac      every byte after the metadata blocks, but the tags it ends with (an APE tag, an ID3v1 tag);
//   Ogg       one logical stream of Vorbis, Opus, Speex or FLAC: its packets but the comment (for FLAC,
//             the comment block's last-block mark too), the granule positions of the pages that end its
//             audio packets, no page newly broken (checksum, sequence), the end of stream mark, the bytes
//             between its pages that are none (stepped over as readers step over them), and every byte
//             after the stream (a last page cut short by the end of the file counts as the stream's);
//   Mp4       the payloads of the top-level media data boxes, in order, and where the sample tables'
//             chunk offsets point into them;
//   Ape, WavPack  every byte before the trailing APE tag and ID3v1 tag;
//   Asf       every byte after the header object;
//   Wave, Aiff  every chunk but the ID3 chunk, its kind and data, in order (a size that says nothing read as
//             what the bytes show), and every byte after the form.
// Unreadable when either file's layout cannot be followed, or a file cannot be read; other kinds are
// Unreadable. Whichever of Differs and Unreadable shows first is the answer. Where a span keeps its place
// and the new file shares blocks with the old one on the disk (a clone), those blocks hold the old bytes
// and are not read. `why`, when given, is set to what differed or was unreadable, in English for the log;
// empty when Same. `sameEnd`, when given, is set to what was found of the two files' ends (SameEnd), their
// sum only when `sum` asks for it. Reads as the file work does (FileBytes::ReadPiece): a quit stops a
// comparison, which is then Unreadable.
PayloadMatch CompareAudioPayload(int beforeFd, int afterFd, AudioKind kind, QString* why = nullptr,
                                 SameEnd* sameEnd = nullptr, bool sum = false);

// Where a file's audio lies between the tags a tag editor rewrites, as [start, end): after a leading ID3v2
// tag, FLAC's metadata blocks, an ASF header object, the pages of an Ogg stream's header packets or the
// boxes before an MP4 file's one media data box; before trailing APE tags, Lyrics3v2 blocks and ID3v1 tags
// or the boxes after that media data box; a WAV or AIFF file's one chunk of samples (its header, its
// samples, its pad byte). Nothing for a file whose layout cannot be followed and for another kind. (A
// change of an Ogg stream's tag may renumber every page after it: then its audio's bytes are not the same.)
struct AudioRange {
  qint64 start = 0;
  qint64 end = 0;
  bool operator==(const AudioRange&) const = default;
};
std::optional<AudioRange> AudioBetweenTags(int fd, AudioKind kind);

// What keeps the Ogg stream that starts the open file from being followed to its end as the comparison
// follows it (the pages' headers read, not their checksums; a gap between pages stepped over, a last page
// cut short taken for what it holds), and where.
struct OggTrouble {
  enum Kind {
    None,
    NoFirstPage,   // the file does not start with the stream's first page
    SecondStream,  // a page of another logical stream among the stream's pages
    Broken,        // a page that does not go on from the packet before it (or starts one where it should)
    Unreadable,    // the file could not be read
  };
  Kind kind = None;
  qint64 at = 0;  // the page's byte
};
OggTrouble FollowOggStream(int fd);

}  // namespace trackfile
