#include "trackfile/Id3v2Splice.h"

#include <QCoreApplication>

namespace trackfile::Id3v2Splice {

namespace {

constexpr quint8 kFlagUnsynchronisation = 0x80;
constexpr quint8 kFlagExtendedHeader = 0x40;
constexpr quint8 kFlagFooter = 0x10;
constexpr qint64 kNewPadding = 1024;
constexpr qint64 kMaxBodySize = (1 << 28) - 1;  // what a syncsafe size can say

quint8 Byte(const QByteArray& b, qint64 i) {
  return static_cast<quint8>(b.at(i));
}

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

bool ValidFrameId(const QByteArray& id) {
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return id.size() == 4;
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
  t.bytes = tag.left(size);
  if (t.major != 3 && t.major != 4) return fail("ID3v2 tag of a version that cannot be kept");
  if (t.flags & (kFlagUnsynchronisation | kFlagExtendedHeader | kFlagFooter))
    return fail("ID3v2 tag with unsynchronisation, an extended header or a footer");

  qint64 pos = kHeaderSize;
  while (pos + kHeaderSize <= size && tag.at(pos) != '\0') {
    const QByteArray id = tag.mid(pos, 4);
    std::optional<qint64> frameSize = t.major == 4 ? SyncSafe(tag, pos + 4) : BigEndian(tag, pos + 4);
    if (!ValidFrameId(id) || !frameSize || pos + kHeaderSize + *frameSize > size) return fail("unreadable ID3v2 tag");
    t.frames.append({id, pos, kHeaderSize + *frameSize});
    pos += kHeaderSize + *frameSize;
  }
  for (qint64 i = pos; i < size; ++i)
    if (tag.at(i) != '\0') return fail("unreadable ID3v2 tag");
  return t;
}

QByteArray Splice(const RawTag& tag, const QByteArray& id, const QByteArray& frame) {
  QByteArray frames;
  bool replaced = false;
  for (const RawFrame& f : tag.frames) {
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
