/*
 * Finds the tags behind an MP3's audio and rebuilds them with the lyrics taken out. Find moves an
 * end mark backwards from the file size, cutting off one tag at a time, so the pieces it lists lie
 * end to end. The field readers split one piece's bytes and keep each field's raw bytes, and
 * WithoutLyrics joins the kept ones under newly computed sizes and counts. The readers stop
 * silently at the first field that does not fit; for an APE tag, Tail::damage is what reports
 * that.
 */
#include "trackfile/tags/TrailingTags.h"

#include <QCoreApplication>
#include <QtEndian>

namespace trackfile::TrailingTags {

namespace {

constexpr qint64 kApeFooter = 32;
constexpr quint32 kApeHasHeader = 0x80000000u;
constexpr quint32 kApeIsHeader = 0x20000000u;
const QByteArray kLyrics3End = "LYRICS200";
const QByteArray kLyrics3Begin = "LYRICSBEGIN";

quint32 Le32(const QByteArray& b, qsizetype at) {
  return qFromLittleEndian<quint32>(b.constData() + at);
}
QByteArray LeBytes(quint32 v) {
  QByteArray out(4, '\0');
  qToLittleEndian(v, out.data());
  return out;
}

// A decimal number of `digits` digits at `at`; -1 where it is none.
qint64 Digits(const QByteArray& b, qsizetype at, int digits) {
  if (at < 0 || at + digits > b.size()) return -1;
  qint64 v = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = b.at(at + i);
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::TrailingTags", text);
}

// Why the APE tag `tag` (read whole, header or footer at either end) is none; empty when it is one.
QString ApeDamage(const QByteArray& tag, qint64 offset) {
  const QByteArray footer = tag.right(kApeFooter);
  const bool header = Le32(footer, 20) & kApeHasHeader;
  if (header && !tag.startsWith("APETAGEX"))
    return Tr("the footer of the APE tag at the end of the file does not lead back to its header at byte %1")
        .arg(offset);
  const quint32 count = Le32(footer, 16);
  qsizetype pos = header ? kApeFooter : 0;
  const qsizetype itemsEnd = tag.size() - kApeFooter;
  quint32 i = 0;
  // An item takes at least 9 bytes: value size (4), item flags (4) and the zero that ends its key.
  for (; i < count && pos + 9 <= itemsEnd; ++i) {
    const qsizetype keyEnd = tag.indexOf('\0', pos + 8);
    if (keyEnd < 0 || keyEnd >= itemsEnd || keyEnd + 1 + qint64(Le32(tag, pos)) > itemsEnd) break;
    pos = keyEnd + 1 + Le32(tag, pos);
  }
  // Both must hold: a count met early leaves bytes over, a loop cut short leaves items over. One
  // item with key Title and a 5-byte value takes 8 + 5 + 1 + 5 = 19 bytes, so without a header pos
  // and itemsEnd are both 19 in a tag of 51 bytes.
  if (i != count || pos != itemsEnd)
    return Tr("the items of the APE tag at byte %1 do not fill it as its footer declares").arg(offset);
  return QString();
}

}  // namespace

Tail Find(const Reader& read, qint64 size, qint64 audioStart) {
  Tail tail;
  qint64 end = size;
  if (end - audioStart >= 128 && read(end - 128, 3) == "TAG") {
    tail.pieces.prepend({Kind::Id3v1, end - 128, 128});
    end -= 128;
  }
  // An APE tag and a Lyrics3v2 block, each at most once, in either order.
  for (int round = 0; round < 2; ++round) {
    bool found = false;
    if (end - audioStart >= kApeFooter) {
      const QByteArray footer = read(end - kApeFooter, kApeFooter);
      if (footer.size() == kApeFooter && footer.startsWith("APETAGEX")) {
        const quint32 flags = Le32(footer, 20);
        // The stored size counts items and footer but not the header: 51 with the header flag set
        // makes 83 bytes.
        const qint64 whole = qint64(Le32(footer, 12)) + ((flags & kApeHasHeader) ? kApeFooter : 0);
        // Leaving the loop keeps end where it is, so the rejected bytes stay on the audio's side
        // of Tail::start.
        if ((flags & kApeIsHeader) || whole < kApeFooter || whole > end - audioStart) break;
        // A short read skips the check, yet the piece is still listed.
        if (const QByteArray bytes = read(end - whole, whole); bytes.size() == whole && tail.damage.isEmpty())
          tail.damage = ApeDamage(bytes, end - whole);
        tail.pieces.prepend({Kind::Ape, end - whole, whole});
        end -= whole;
        found = true;
      }
    }
    if (!found && end - audioStart >= 15 && read(end - 9, 9) == kLyrics3End) {
      const qint64 length = Digits(read(end - 15, 6), 0, 6);
      // The six digits count from LYRICSBEGIN up to themselves. With the single field IND0000210
      // they read 000021 (11 + 10), and the block takes 36 bytes.
      const qint64 whole = length + 15;
      // The -1 for non-digits fails the first test as well.
      if (length < kLyrics3Begin.size() || whole > end - audioStart || read(end - whole, 11) != kLyrics3Begin) break;
      tail.pieces.prepend({Kind::Lyrics3, end - whole, whole});
      end -= whole;
      found = true;
    }
    if (!found) break;
  }
  tail.start = end;
  return tail;
}

QList<Field> ApeItems(const QByteArray& tag, quint32* version, quint32* flags) {
  QList<Field> out;
  if (tag.size() < kApeFooter) return out;
  const QByteArray footer = tag.right(kApeFooter);
  if (version) *version = Le32(footer, 8);
  // The header bit is cleared so that one flags value can serve both ends when the tag is
  // rendered.
  if (flags) *flags = Le32(footer, 20) & ~kApeIsHeader;
  const quint32 count = Le32(footer, 16);
  qsizetype pos = (Le32(footer, 20) & kApeHasHeader) ? kApeFooter : 0;
  const qsizetype itemsEnd = tag.size() - kApeFooter;
  for (quint32 i = 0; i < count && pos + 9 <= itemsEnd; ++i) {
    const qint64 valueSize = Le32(tag, pos);
    const qsizetype key = pos + 8;
    const qsizetype keyEnd = tag.indexOf('\0', key);
    if (keyEnd < 0 || keyEnd >= itemsEnd || keyEnd + 1 + valueSize > itemsEnd) break;
    const qsizetype next = keyEnd + 1 + valueSize;
    out.append({tag.mid(key, keyEnd - key), tag.mid(keyEnd + 1, valueSize), tag.mid(pos, next - pos)});
    pos = next;
  }
  return out;
}

QList<Field> Lyrics3Fields(const QByteArray& block) {
  QList<Field> out;
  const qsizetype fieldsEnd = block.size() - 15;
  for (qsizetype pos = kLyrics3Begin.size(); pos + 8 <= fieldsEnd;) {
    const qint64 size = Digits(block, pos + 3, 5);
    if (size < 0 || pos + 8 + size > fieldsEnd) break;
    out.append({block.mid(pos, 3), block.mid(pos + 8, size), block.mid(pos, 8 + size)});
    pos += 8 + size;
  }
  return out;
}

bool IsLyrics(Kind kind, const QByteArray& name) {
  return name.compare(kind == Kind::Ape ? "LYRICS" : "LYR", Qt::CaseInsensitive) == 0;
}

QByteArray WithoutLyrics(Kind kind, const QByteArray& bytes) {
  if (kind == Kind::Ape) {
    quint32 version = 0, flags = 0;
    QByteArray items;
    quint32 count = 0;
    for (const Field& f : ApeItems(bytes, &version, &flags))
      if (!IsLyrics(kind, f.name)) {
        items += f.stored;
        ++count;
      }
    // Called after the loop, so it sees the final items and count. Header and footer differ only
    // in the header bit; with no item left, a tag with count 0 is still written.
    const auto frame = [&](bool header) -> QByteArray {
      return QByteArray("APETAGEX") + LeBytes(version) + LeBytes(quint32(items.size() + kApeFooter)) + LeBytes(count) +
             LeBytes(flags | (header ? kApeIsHeader : 0)) + QByteArray(8, '\0');
    };
    return ((flags & kApeHasHeader) ? frame(true) : QByteArray()) + items + frame(false);
  }
  if (kind != Kind::Lyrics3) return bytes;
  QByteArray fields;
  bool more = false;
  for (const Field& f : Lyrics3Fields(bytes)) {
    if (IsLyrics(kind, f.name)) continue;
    QByteArray stored = f.stored;
    // The indications: no lyrics now, and so no time stamps in them.
    if (f.name == "IND") {
      // The value starts at byte 8, after name and size: IND0000211 becomes IND0000200, and later
      // indications stay.
      for (qsizetype i = 8; i < qMin<qsizetype>(stored.size(), 10); ++i) stored[i] = '0';
    } else {
      more = true;
    }
    fields += stored;
  }
  if (!more) return QByteArray();
  const QByteArray body = kLyrics3Begin + fields;
  // The length leaves out itself and the end mark, as Find expects: keeping just ETT00005Title
  // gives 11 + 13, written 000024.
  return body + QByteArray::number(body.size()).rightJustified(6, '0') + kLyrics3End;
}

}  // namespace trackfile::TrailingTags
