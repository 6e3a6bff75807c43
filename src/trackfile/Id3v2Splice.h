#pragma once

// Frame-level editing of an ID3v2.3/2.4 tag: one frame is replaced (or added) and every other frame,
// the header and the tag's version are kept byte for byte. A whole-tag rewrite would convert or drop
// frames of the older version; this keeps what the file holds.
//
// Forms that only wrap the frames are taken off first, so that the frames themselves stay: an
// unsynchronised tag (or frame) is decoded, an extended header and a footer are dropped; compressed and
// encrypted frames are kept as they are. The tag then goes on without those forms, in its own version.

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
  QByteArray bytes;        // the tag in the form it goes on in: without unsynchronisation, extended header or footer
  bool unwrapped = false;  // the file's tag had such a form
  QByteArray Frame(const RawFrame& frame) const { return bytes.mid(frame.offset, frame.size); }
};

// The size of the tag whose header starts `head` (10 bytes or more), or 0 when there is none.
qint64 TagSizeAt(const QByteArray& head);

// The layout of a whole tag, in the form it goes on in. Nothing (and why, in `reason`) for a tag whose
// frames do not add up. An ID3v2.2 tag is laid out too (three-letter frames), though it cannot be spliced.
std::optional<RawTag> Parse(const QByteArray& tag, QString* reason);

// The tag with the first frame called `id` replaced by `frame`, or `frame` added after the last frame.
// The tag keeps its size when the frames still fit; else it grows with fresh padding. ID3v2.3 and 2.4
// only.
QByteArray Splice(const RawTag& tag, const QByteArray& id, const QByteArray& frame);

// A new tag of the version that holds only `frame`, with padding.
QByteArray NewTag(int major, const QByteArray& frame);

}  // namespace trackfile::Id3v2Splice
