/*
 * Takes an ID3v2 tag apart into its frames and builds a tag again around one changed frame. Parse
 * sizes the tag with TagSizeAt, takes off the wrapping forms and lays out a fresh copy in
 * RawTag::bytes; the frame offsets it lists point into that copy, not into the file. Splice walks
 * this list and, like NewTag, leaves size and padding to Build. Nothing is shared between calls,
 * and no file is touched here.
 */
#include "trackfile/Id3v2Splice.h"

#include <QCoreApplication>

namespace trackfile::Id3v2Splice {

namespace {

constexpr quint8 kFlagUnsynchronisation = 0x80;
constexpr quint8 kFlagExtendedHeader = 0x40;
constexpr quint8 kFlagFooter = 0x10;
constexpr quint16 kFrameUnsynchronisation = 0x0002;
constexpr qint64 kNewPadding = 1024;
constexpr qint64 kMaxBodySize = (1 << 28) - 1;  // what a syncsafe size can say

quint8 Byte(const QByteArray& b, qint64 i) {
  return static_cast<quint8>(b.at(i));
}

// Seven bits a byte, highest first: 00 00 02 01 is 2 * 128 + 1 = 257. A set top bit means no valid
// size. The caller makes sure that four bytes are there.
std::optional<qint64> SyncSafe(const QByteArray& b, qint64 at) {
  qint64 v = 0;
  for (int i = 0; i < 4; ++i) {
    const quint8 c = Byte(b, at + i);
    if (c & 0x80) return std::nullopt;
    v = (v << 7) | c;
  }
  return v;
}

qint64 BigEndian(const QByteArray& b, qint64 at) {
  qint64 v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | Byte(b, at + i);
  return v;
}

QByteArray SyncSafeBytes(qint64 v) {
  QByteArray out(4, '\0');
  for (int i = 3; i >= 0; --i) {
    out[i] = static_cast<char>(v & 0x7f);
    v >>= 7;
  }
  return out;
}

bool ValidFrameId(const QByteArray& id, int size) {
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return id.size() == size;
}

// Unsynchronised bytes as they were: the zero after each 0xff taken out.
QByteArray Resynchronised(const QByteArray& bytes) {
  QByteArray out;
  out.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    out.append(bytes.at(i));
    // Only one zero goes: ff 00 00 becomes ff 00. An ff at the very end stays as it is.
    if (static_cast<quint8>(bytes.at(i)) == 0xff && i + 1 < bytes.size() && bytes.at(i + 1) == '\0') ++i;
  }
  return out;
}

QByteArray Header(int major, int minor, quint8 flags, qint64 bodySize) {
  QByteArray h("ID3");
  h.append(static_cast<char>(major));
  h.append(static_cast<char>(minor));
  h.append(static_cast<char>(flags));
  h.append(SyncSafeBytes(bodySize));
  return h;
}

// Frames, then zeros up to the body size, behind a header; the body never shrinks below what it was.
QByteArray Build(int major, int minor, quint8 flags, const QByteArray& frames, qint64 oldBodySize) {
  // Frames of 300 bytes in an old body of 500 leave it at 500, with 200 zeros; 600 bytes make it
  // 600 + 1024 = 1624.
  const qint64 body = frames.size() <= oldBodySize ? oldBodySize : frames.size() + kNewPadding;
  QByteArray out = Header(major, minor, flags, body);
  out.append(frames);
  out.append(QByteArray(body - frames.size(), '\0'));
  return out;
}

QString Why(const char* text) {
  return QCoreApplication::translate("trackfile::Id3v2Splice", text);
}

}  // namespace

qint64 TagSizeAt(const QByteArray& head) {
  if (head.size() < kHeaderSize || !head.startsWith("ID3")) return 0;
  const auto body = SyncSafe(head, 6);
  if (!body) return 0;
  // The size in the header counts neither header nor footer: a body of 257 bytes with a footer
  // makes a tag of 277.
  const bool footer = Byte(head, 3) == 4 && (Byte(head, 5) & kFlagFooter);
  return kHeaderSize + *body + (footer ? kHeaderSize : 0);
}

std::optional<RawTag> Parse(const QByteArray& tag, QString* reason) {
  auto fail = [&](const char* why) -> std::optional<RawTag> {
    if (reason) *reason = Why(why);
    return std::nullopt;
  };
  const qint64 size = TagSizeAt(tag);
  if (size == 0 || size > tag.size()) return fail("unreadable ID3v2 tag");
  RawTag t;
  t.major = Byte(tag, 3);
  t.minor = Byte(tag, 4);
  t.flags = Byte(tag, 5);
  t.totalSize = size;
  if (t.major < 2 || t.major > 4) return fail("ID3v2 tag of an unknown version");
  const bool footer = t.major == 4 && (t.flags & kFlagFooter);
  QByteArray body = tag.mid(kHeaderSize, size - kHeaderSize - (footer ? kHeaderSize : 0));
  // ID3v2.2 and 2.3 unsynchronise the whole tag; ID3v2.4 each frame.
  const bool wholeUnsynchronised = t.major < 4 && (t.flags & kFlagUnsynchronisation);
  // Decoded before anything is located, since the positions and sizes below are applied to the
  // decoded body.
  if (wholeUnsynchronised) body = Resynchronised(body);
  qint64 pos = 0;
  if (t.major >= 3 && (t.flags & kFlagExtendedHeader)) {
    if (body.size() < 4) return fail("unreadable ID3v2 tag");
    // ID3v2.4 counts the size field itself, ID3v2.3 does not: a stored 6 there means 10 bytes to
    // skip.
    const std::optional<qint64> extended = t.major == 4 ? SyncSafe(body, 0) : std::optional(BigEndian(body, 0) + 4);
    if (!extended || *extended < 4 || *extended > body.size()) return fail("unreadable ID3v2 tag");
    pos = *extended;
  }
  // Taken from the file's flags, before they are replaced by the cleared ones below.
  t.unwrapped = t.flags & (kFlagUnsynchronisation | kFlagExtendedHeader | kFlagFooter);
  const quint8 flags = t.flags & ~(kFlagUnsynchronisation | kFlagExtendedHeader | kFlagFooter);

  const qint64 header = t.major == 2 ? 6 : kHeaderSize;
  const int idSize = t.major == 2 ? 3 : 4;
  QByteArray frames;
  QList<RawFrame> list;
  // A zero where an id would start is padding.
  while (pos + header <= body.size() && body.at(pos) != '\0') {
    const QByteArray id = body.mid(pos, idSize);
    // ID3v2.2 has three size bytes, so the four read from the id's last letter on lose their top
    // one to the mask.
    std::optional<qint64> frameSize = t.major == 4   ? SyncSafe(body, pos + 4)
                                      : t.major == 3 ? std::optional(BigEndian(body, pos + 4))
                                                     : std::optional(BigEndian(body, pos + 2) & 0xffffff);
    if (!ValidFrameId(id, idSize) || !frameSize || pos + header + *frameSize > body.size())
      return fail("unreadable ID3v2 tag");
    QByteArray frame = body.mid(pos, header + *frameSize);
    // An ID3v2.4 frame of an unsynchronised tag, or marked so itself, is decoded and goes on unmarked.
    if (t.major == 4) {
      const quint16 frameFlags = quint16(Byte(frame, 8) << 8 | Byte(frame, 9));
      if ((frameFlags & kFrameUnsynchronisation) || (t.flags & kFlagUnsynchronisation)) {
        const QByteArray data = Resynchronised(frame.mid(kHeaderSize));
        const quint16 cleared = frameFlags & ~kFrameUnsynchronisation;
        // Decoding may have shortened the data, so the frame's size is written anew.
        frame = frame.left(4) + SyncSafeBytes(data.size()) + char(cleared >> 8) + char(cleared & 0xff) + data;
        t.unwrapped = true;
      }
    }
    list.append({id, kHeaderSize + frames.size(), frame.size()});
    frames.append(frame);
    // Steps by the size in the body read, which can be larger than the decoded frame.
    pos += header + *frameSize;
  }
  // Anything but zeros after the last frame refuses the tag, rather than losing those bytes.
  for (qint64 i = pos; i < body.size(); ++i)
    if (body.at(i) != '\0') return fail("unreadable ID3v2 tag");
  // The tag goes on as long as it was in the file, the forms taken off become padding.
  t.flags = flags;
  t.frames = list;
  // With a footer, 277 bytes in the file give a body of 267: the footer's ten become padding.
  const qint64 bodySize = std::max<qint64>(size - kHeaderSize, frames.size());
  t.bytes = Header(t.major, t.minor, flags, bodySize) + frames + QByteArray(bodySize - frames.size(), '\0');
  return t;
}

QByteArray Splice(const RawTag& tag, const QByteArray& id, const QByteArray& frame) {
  if (tag.major != 3 && tag.major != 4) return QByteArray();
  QByteArray frames;
  bool replaced = false;
  for (const RawFrame& f : tag.frames) {
    // Later frames with the same id are kept.
    if (!replaced && f.id == id) {
      frames.append(frame);
      replaced = true;
    } else {
      frames.append(tag.Frame(f));
    }
  }
  if (!replaced) frames.append(frame);
  if (frames.size() > kMaxBodySize) return QByteArray();
  return Build(tag.major, tag.minor, tag.flags, frames, tag.totalSize - kHeaderSize);
}

QByteArray NewTag(int major, const QByteArray& frame) {
  return Build(major, 0, 0, frame, 0);
}

}  // namespace trackfile::Id3v2Splice
