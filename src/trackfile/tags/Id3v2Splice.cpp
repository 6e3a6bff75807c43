#include "trackfile/tags/Id3v2Splice.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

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

// `v` in four bytes of `bits` bits each, the highest first.
QByteArray FourBytes(qint64 v, int bits) {
  QByteArray out(4, '\0');
  for (int i = 3; i >= 0; --i) {
    out[i] = static_cast<char>(v & ((1 << bits) - 1));
    v >>= bits;
  }
  return out;
}

QByteArray SyncSafeBytes(qint64 v) {
  return FourBytes(v, 7);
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
    if (static_cast<quint8>(bytes.at(i)) == 0xff && i + 1 < bytes.size() && bytes.at(i + 1) == '\0') ++i;
  }
  return out;
}

QByteArray BigEndianBytes(qint64 v) {
  return FourBytes(v, 8);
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
// Bytes no reader reads (`tail`) end the body, after the zeros, where readers stop before them.
QByteArray Build(int major, int minor, quint8 flags, const QByteArray& frames, qint64 oldBodySize,
                 const QByteArray& tail = QByteArray()) {
  const qint64 used = frames.size() + tail.size();
  const qint64 body = used <= oldBodySize ? oldBodySize : used + kNewPadding;
  QByteArray out = Header(major, minor, flags, body);
  out.append(frames);
  out.append(QByteArray(body - used, '\0'));
  out.append(tail);
  return out;
}

const QHash<QByteArray, QByteArray>& Later22();

// Whether the body holds only blanks and zeros from `pos` on: padding some taggers write with spaces.
bool BlankPadding(const QByteArray& body, qint64 pos) {
  for (qint64 i = pos; i < body.size(); ++i)
    if (body.at(i) != ' ' && body.at(i) != '\0') return false;
  return true;
}

// The frames of a tag's body from `pos` on, each whole in the form it goes on in (its size its data's),
// read with plain or syncsafe sizes; nothing when they cannot be told apart. Frames end at a zero byte
// where a frame would begin (the padding: readers stop there, whatever follows) or at the end of the
// body; the last may run past that end, and holds what the tag holds of it (`cut`). `tail`: what follows
// the frames up to the last byte that is not zero (bytes no reader reads, kept as they are).
struct Frames {
  QList<QByteArray> list;
  bool cut = false;
  QByteArray tail;
  bool Clean() const { return !cut && tail.isEmpty(); }
};
std::optional<Frames> Walk(const QByteArray& body, qint64 pos, int major, bool plain) {
  const qint64 header = major == 2 ? 6 : kHeaderSize;
  const int idSize = major == 2 ? 3 : 4;
  Frames out;
  while (pos + header <= body.size() && body.at(pos) != '\0' && !BlankPadding(body, pos)) {
    QByteArray id = body.mid(pos, idSize);
    // A tagger's slip: an ID3v2.3 frame under its ID3v2.2 name and a zero, read as readers read it, as the
    // frame of that kind.
    if (major == 3 && id.endsWith('\0') && Later22().contains(id.left(3))) id = Later22().value(id.left(3));
    const std::optional<qint64> size = major == 2             ? std::optional(BigEndian(body, pos + 2) & 0xffffff)
                                       : major == 4 && !plain ? SyncSafe(body, pos + 4)
                                                              : std::optional(BigEndian(body, pos + 4));
    if (!ValidFrameId(id, idSize) || !size) return std::nullopt;
    const qint64 data = std::min(*size, body.size() - pos - header);
    out.cut = data < *size;
    QByteArray frame = id + body.mid(pos + idSize, header - idSize);
    if (major != 2)
      frame.replace(4, 4, FrameSize(major, data));
    else
      frame.replace(3, 3, BigEndianBytes(data).mid(1));
    out.list.append(frame + body.mid(pos + header, data));
    pos += header + data;
  }
  qint64 end = body.size();
  while (end > pos && body.at(end - 1) == '\0') --end;
  out.tail = body.mid(pos, end - pos);
  return out;
}

QString Why(const char* text) {
  return QCoreApplication::translate("trackfile::Id3v2Splice", text);
}

// The ID3v2.3 frame each ID3v2.2 frame became, and the frames of other programs' own that readers know.
// CRM (an encrypted meta frame) and LNK (which names a three-letter frame) have none.
const QHash<QByteArray, QByteArray>& Later22() {
  static const QHash<QByteArray, QByteArray> table{
      {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"}, {"EQU", "EQUA"},
      {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"}, {"POP", "POPM"},
      {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"},
      {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"},
      {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"},
      {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"},
      {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"},
      {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"},
      {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"},
      {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"},
      {"WXX", "WXXX"}, {"TCP", "TCMP"}, {"TS2", "TSO2"}, {"TSA", "TSOA"}, {"TSC", "TSOC"}, {"TSP", "TSOP"},
      {"TST", "TSOT"}, {"MVN", "MVNM"}, {"MVI", "MVIN"}, {"GP1", "GRP1"}};
  return table;
}

// ID3v2.3 frames that ID3v2.4 renamed; those it has no form for.
const QHash<QByteArray, QByteArray>& Renamed24() {
  static const QHash<QByteArray, QByteArray> table{{"TYER", "TDRC"}, {"TORY", "TDOR"}, {"IPLS", "TIPL"}};
  return table;
}
bool Lacks24(const QByteArray& id) {
  return id == "EQUA" || id == "RVAD" || id == "TDAT" || id == "TIME" || id == "TRDA" || id == "TSIZ";
}

// A text, comment or lyrics frame's contents without the zeros after its last string: ID3v2.2 and 2.3
// end strings so, where ID3v2.4 reads each zero as the start of one more value.
QByteArray WithoutTrailingTerminators(const QByteArray& id, const QByteArray& payload) {
  if (payload.isEmpty() || !(id.startsWith('T') || id == "COMM" || id == "USLT")) return payload;
  const int encoding = Byte(payload, 0);
  const qint64 unit = encoding == 1 || encoding == 2 ? 2 : 1;
  const auto terminatorAfter = [&](qint64 from) -> qint64 {
    for (qint64 i = from; i + unit <= payload.size(); i += unit)
      if (payload.at(i) == '\0' && (unit == 1 || payload.at(i + 1) == '\0')) return i + unit;
    return -1;
  };
  // Where the last string begins: after the description of a user text, comment or lyrics frame.
  qint64 last = id == "COMM" || id == "USLT" ? 4 : 1;
  if (id == "TXXX" || id == "COMM" || id == "USLT") last = terminatorAfter(last);
  if (last < 0) return payload;
  qint64 end = payload.size();
  while (end - unit >= last && (end - last) % unit == 0 && payload.at(end - 1) == '\0' &&
         payload.at(end - unit) == '\0')
    end -= unit;
  return payload.left(end);
}

// An ID3v2.2 picture's contents with its image format ("PNG", "JPG") as a MIME type.
QByteArray PictureWithMimeType(const QByteArray& payload) {
  if (payload.size() < 4) return payload;
  const QByteArray format = payload.mid(1, 3).toUpper();
  const QByteArray mime = format == "JPG" ? QByteArray("image/jpeg") : "image/" + format.toLower();
  return payload.left(1) + mime + '\0' + payload.mid(4);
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
  if (t.major < 2 || t.major > 4) return fail("ID3v2 tag of an unknown version");
  const bool footer = t.major == 4 && (t.flags & kFlagFooter);
  QByteArray body = tag.mid(kHeaderSize, size - kHeaderSize - (footer ? kHeaderSize : 0));
  // ID3v2.2 and 2.3 unsynchronise the whole tag; ID3v2.4 each frame.
  const bool wholeUnsynchronised = t.major < 4 && (t.flags & kFlagUnsynchronisation);
  if (wholeUnsynchronised) body = Resynchronised(body);
  qint64 pos = 0;
  if (t.major >= 3 && (t.flags & kFlagExtendedHeader)) {
    if (body.size() < 4) return fail("unreadable ID3v2 tag");
    const std::optional<qint64> extended = t.major == 4 ? SyncSafe(body, 0) : std::optional(BigEndian(body, 0) + 4);
    if (!extended || *extended < 4 || *extended > body.size()) return fail("unreadable ID3v2 tag");
    pos = *extended;
  }
  t.unwrapped = t.flags & (kFlagUnsynchronisation | kFlagExtendedHeader | kFlagFooter);
  const quint8 flags = t.flags & ~(kFlagUnsynchronisation | kFlagExtendedHeader | kFlagFooter);

  // ID3v2.4 sizes are syncsafe; old encoders wrote plain ones. The reading whose frames line up wins.
  std::optional<Frames> frames = Walk(body, pos, t.major, false);
  if (t.major == 4 && (!frames || !frames->Clean())) {
    std::optional<Frames> plain = Walk(body, pos, 4, true);
    if (plain && (!frames || plain->Clean())) frames = plain;
  }
  if (!frames) return fail("unreadable ID3v2 tag");
  QByteArray bytes;
  QList<RawFrame> list;
  for (QByteArray frame : frames->list) {
    // An ID3v2.4 frame of an unsynchronised tag, or marked so itself, is decoded and goes on unmarked.
    if (t.major == 4) {
      const quint16 frameFlags = quint16(Byte(frame, 8) << 8 | Byte(frame, 9));
      if ((frameFlags & kFrameUnsynchronisation) || (t.flags & kFlagUnsynchronisation)) {
        const QByteArray data = Resynchronised(frame.mid(kHeaderSize));
        const quint16 cleared = frameFlags & ~kFrameUnsynchronisation;
        frame = frame.left(4) + SyncSafeBytes(data.size()) + char(cleared >> 8) + char(cleared & 0xff) + data;
        t.unwrapped = true;
      }
    }
    list.append({frame.left(t.major == 2 ? 3 : 4), kHeaderSize + bytes.size(), frame.size()});
    bytes.append(frame);
  }
  t.tail = frames->tail;
  // The tag goes on as long as it was in the file, the forms taken off become padding.
  t.flags = flags;
  t.frames = list;
  t.bytes =
      Build(t.major, t.minor, flags, bytes, std::max<qint64>(size - kHeaderSize, bytes.size() + t.tail.size()), t.tail);
  return t;
}

QByteArray Splice(const RawTag& tag, qsizetype at, const QByteArray& frame, const QList<qsizetype>& dropped) {
  if (tag.major != 3 && tag.major != 4) return QByteArray();
  QByteArray frames;
  for (qsizetype i = 0; i < tag.frames.size(); ++i) {
    if (i == at)
      frames.append(frame);
    else if (!dropped.contains(i))
      frames.append(tag.Frame(tag.frames[i]));
  }
  if (at < 0) frames.append(frame);
  if (frames.size() + tag.tail.size() > kMaxBodySize) return QByteArray();
  return Build(tag.major, tag.minor, tag.flags, frames, tag.totalSize - kHeaderSize, tag.tail);
}

QByteArray Splice(const RawTag& tag, const QByteArray& id, const QByteArray& frame) {
  qsizetype at = -1;
  for (qsizetype i = 0; i < tag.frames.size() && at < 0; ++i)
    if (tag.frames[i].id == id) at = i;
  return Splice(tag, at, frame);
}

QByteArray NewTag(int major, const QByteArray& frame) {
  return Build(major, 0, 0, frame, 0);
}

std::optional<RawTag> Later(const RawTag& tag, QString* reason) {
  QStringList none;
  bool to24 = true;
  for (const RawFrame& f : tag.frames) {
    const QByteArray id = Later22().value(f.id);
    if (id.isEmpty()) none.append(QString::fromLatin1(f.id));
    to24 = to24 && !Lacks24(id);
  }
  if (!none.isEmpty()) {
    if (reason)
      *reason = Why("the ID3v2.2 tag holds frames that no later version has a form for: %1").arg(none.join(u", "));
    return std::nullopt;
  }
  RawTag out;
  out.major = to24 ? 4 : 3;
  out.totalSize = tag.totalSize;
  QByteArray frames;
  for (const RawFrame& f : tag.frames) {
    QByteArray id = Later22().value(f.id);
    if (to24) id = Renamed24().value(id, id);
    QByteArray payload = tag.bytes.mid(f.offset + 6, f.size - 6);
    if (f.id == "PIC") payload = PictureWithMimeType(payload);
    if (to24) payload = WithoutTrailingTerminators(id, payload);
    const QByteArray frame = id + FrameSize(out.major, payload.size()) + QByteArray(2, '\0') + payload;
    out.frames.append({id, kHeaderSize + frames.size(), frame.size()});
    frames.append(frame);
  }
  out.tail = tag.tail;
  out.bytes = Build(out.major, 0, 0, frames, tag.totalSize - kHeaderSize, tag.tail);
  return out;
}

std::optional<RawTag> ParseToWrite(const QByteArray& tag, QString* reason) {
  std::optional<RawTag> raw = Parse(tag, reason);
  if (raw && raw->major == 2) raw = Later(*raw, reason);
  return raw;
}

QByteArray FrameSize(int major, qint64 size) {
  return major == 4 ? SyncSafeBytes(size) : BigEndianBytes(size);
}

}  // namespace trackfile::Id3v2Splice
