#pragma once

// Frame-level editing of an ID3v2.3/2.4 tag: one frame is replaced (or added) and every other frame,
// the header and the tag's version are kept byte for byte. A whole-tag rewrite would convert or drop
// frames of the older version; this keeps what the file holds.
//
// Forms that only wrap the frames are taken off first, so that the frames themselves stay: an
// unsynchronised tag (or frame) is decoded, an extended header and a footer are dropped; compressed and
// encrypted frames are kept as they are. The tag then goes on without those forms, in its own version.
//
// Tags are read as leniently as other readers read them: an ID3v2.4 tag whose frame sizes are plain
// numbers (as old encoders wrote them) where syncsafe ones do not line up, an empty frame, and a last
// frame whose size runs past the tag's end (its data is what the tag holds). Their frames go on in the
// proper form: syncsafe sizes, each frame's size its data's. Only a tag whose frames cannot be told apart
// is unreadable.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace trackfile::Id3v2Splice {

inline constexpr qint64 kHeaderSize = 10;

struct RawFrame {
  QByteArray id;  // four characters (three in ID3v2.2)
  qint64 offset;  // from the start of the tag
  qint64 size;    // header included
};

struct RawTag {
  int major = 0;
  int minor = 0;
  quint8 flags = 0;
  qint64 totalSize = 0;  // of the tag in the file: header and body, padding and footer included
  QList<RawFrame> frames;
  QByteArray tail;         // what follows the frames but zeros: no reader reads it; it stays, after the padding
  QByteArray bytes;        // the tag in the form it goes on in: without unsynchronisation, extended header or footer
  bool unwrapped = false;  // the file's tag had such a form
  QByteArray Frame(const RawFrame& frame) const { return bytes.mid(frame.offset, frame.size); }
};

// The size of the tag whose header starts `head` (10 bytes or more), or 0 when there is none.
qint64 TagSizeAt(const QByteArray& head);

// The layout of a whole tag, in the form it goes on in. Nothing (and why, in `reason`) for a tag whose
// frames do not add up. An ID3v2.2 tag is laid out too (three-letter frames), though it cannot be spliced.
std::optional<RawTag> Parse(const QByteArray& tag, QString* reason);

// An ID3v2.2 tag in a later version, each frame's contents as they were (a picture's image format named
// by its MIME type): ID3v2.4 where every frame has a form there, else ID3v2.3, which keeps the frames
// ID3v2.4 lacks (the date and time, the volume and equalisation). The frames it holds are those of the
// tag, in order. Nothing, with the frames that no later version has a form for named in `reason`, when
// one has none.
std::optional<RawTag> Later(const RawTag& tag, QString* reason);

// Parse, with an ID3v2.2 tag then in its later version: the tag in the form a write puts it on in.
std::optional<RawTag> ParseToWrite(const QByteArray& tag, QString* reason);

// The tag with the frame at index `at` of its frames replaced by `frame` (or `frame` added after the last
// frame, for -1), and the frames at the indexes of `dropped` left out. The tag keeps its size when the
// frames still fit; else it grows with fresh padding. ID3v2.3 and 2.4 only; empty when too large.
QByteArray Splice(const RawTag& tag, qsizetype at, const QByteArray& frame, const QList<qsizetype>& dropped = {});
// The same with the first frame called `id` replaced.
QByteArray Splice(const RawTag& tag, const QByteArray& id, const QByteArray& frame);

// A new tag of the version that holds only `frame`, with padding.
QByteArray NewTag(int major, const QByteArray& frame);

// The size field of a frame header of the version: syncsafe in ID3v2.4, plain before.
QByteArray FrameSize(int major, qint64 size);

}  // namespace trackfile::Id3v2Splice
