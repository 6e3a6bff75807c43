#pragma once

// The chunks of a WAV file (RIFF, little-endian sizes) or an AIFF or AIFC file (IFF, big-endian), read and
// written by the program itself. Their tags are an ID3v2 tag in a chunk of its own ("id3 " or "ID3 ");
// a write replaces that chunk, or adds one at the end of the form, and sets the form's size: every other
// chunk (the format, the samples, LIST INFO, markers) and whatever follows the form keep their bytes, but
// for a size that said nothing (a streaming writer's 0 or 0xFFFFFFFF), which gets what the bytes show.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace trackfile::RiffChunks {

struct Chunk {
  QByteArray id;
  qint64 offset = 0;  // of its header, from the start of the file
  qint64 size = 0;    // of its data, as its header says (a pad byte follows an odd size)
  qint64 End() const { return offset + 8 + size + (size % 2); }
};

struct Layout {
  bool bigEndian = false;  // AIFF and AIFC
  QByteArray form;         // "WAVE", "AIFF" or "AIFC"
  // Where the form ends: as its size says, or as its bytes show where a WAV's size says nothing (0 or
  // 0xFFFFFFFF, as a streaming writer leaves it) or leaves out an ID3 chunk a tagger appended after it.
  qint64 end = 0;
  bool sizeShown = false;  // `end` is what the bytes show, not what the form's size says
  QList<Chunk> chunks;
  qsizetype id3 = -1;  // the chunk that holds the ID3v2 tag; -1 for none
  // A WAV's data chunk whose size says nothing (0 or 0xFFFFFFFF): readers play it to the end of the file,
  // and its `size` here is that; -1 for none.
  qsizetype openData = -1;
  QString damage;          // why the chunks cannot be followed, in the user's language; empty when they can
  bool tooLarge = false;   // with `damage`: the ID3 chunk is larger than what is read of a file
  bool noAudio = false;    // with `damage`: the data chunk holds nothing
  bool otherKind = false;  // with `damage`: a WAV of 64-bit sizes (RF64, BW64)
  bool Readable() const { return damage.isEmpty(); }
};

// The chunks of a file of `fileSize` bytes read through `read` (at most `n` bytes at `at`; fewer where the
// file cannot be read), the ID3 chunk within `budget` bytes.
Layout Follow(const std::function<QByteArray(qint64 at, qint64 n)>& read, qint64 fileSize, qint64 budget);
// The same of the open file.
Layout Read(int fd, qint64 budget);

// The ID3v2 tag the layout's ID3 chunk holds; empty for none.
QByteArray Id3Tag(int fd, const Layout& layout);

// A chunk of the layout's byte order holding `data`, with its pad byte.
QByteArray ChunkBytes(const Layout& layout, const QByteArray& id, const QByteArray& data);
// The four bytes of the form's size for a form of `size` bytes after its size field.
QByteArray FormSize(const Layout& layout, qint64 size);

}  // namespace trackfile::RiffChunks
