/*
 * Finds an APE tag from its footer, checks that it fits the file and that its items fill it
 * exactly, and builds a copy of it with new lyrics. Read works backwards from the end of the file
 * and hands out the tag's bytes; Items and WithLyrics then work on those bytes alone and write no
 * file. Both count on Read having accepted the tag, since they do not report one that is
 * malformed.
 */
#include "trackfile/tags/ApeItems.h"

#include <QCoreApplication>

#include "trackfile/journal/FileBytes.h"

namespace trackfile::ApeItems {

namespace {

constexpr qint64 kFrame = 32;  // a header or a footer
constexpr qint64 kId3v1 = 128;
constexpr quint32 kHasHeader = 0x80000000u;
constexpr quint32 kIsHeader = 0x20000000u;

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::ApeItems", text);
}

quint32 Le32(const QByteArray& b, qint64 at) {
  quint32 v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uchar(b.at(at + i));
  return v;
}
QByteArray LeBytes(quint32 v) {
  QByteArray out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = char((v >> (8 * i)) & 0xff);
  return out;
}

bool IsLyrics(const QByteArray& key) {
  return key.compare("LYRICS", Qt::CaseInsensitive) == 0;
}

// Where the items of a tag lie: from its header (or its start) to its footer.
struct Span {
  qint64 items = 0;
  qint64 footer = 0;
};
// Needs at least the 32 bytes of a footer, as the flags are read from it unchecked. A tag of 164
// bytes with a header gives items 32 and footer 132.
Span ItemsOf(const QByteArray& tag) {
  const quint32 flags = Le32(tag, tag.size() - kFrame + 20);
  return {(flags & kHasHeader) ? kFrame : 0, tag.size() - kFrame};
}

// The items between `from` and `to`, `count` of them; false when they do not fill that room.
bool Parse(const QByteArray& tag, qint64 from, qint64 to, quint32 count, QList<Item>* out) {
  qint64 pos = from;
  for (quint32 i = 0; i < count; ++i) {
    // Nine bytes are the least an item takes: size, flags and the zero that ends its key. With the
    // key LYRICS and a value of 5 bytes, an item takes 8 + 6 + 1 + 5 = 20.
    if (pos + 9 > to) return false;
    const qint64 size = Le32(tag, pos);
    const qint64 key = tag.indexOf('\0', pos + 8);
    if (key < 0 || key >= to || key + 1 + size > to) return false;
    if (out) out->append({tag.mid(pos + 8, key - pos - 8), Le32(tag, pos + 4), tag.mid(key + 1, size)});
    pos = key + 1 + size;
  }
  // Bytes left over are refused too: WithLyrics rebuilds the tag from its items, and would drop
  // them.
  return pos == to;
}

QByteArray Rendered(const Item& item) {
  return LeBytes(quint32(item.value.size())) + LeBytes(item.flags) + item.key + '\0' + item.value;
}

}  // namespace

Layout Read(int fd, qint64 budget, QByteArray* tag) {
  Layout layout;
  const qint64 size = FileBytes::SizeOf(fd);
  const auto bytes = [&](qint64 at, qint64 n) {
    QByteArray out(n, '\0');
    qint64 got = 0;
    // A place before the start of the file, as in one shorter than a footer, gives no bytes, which
    // Read takes for no tag.
    if (at < 0 || FileBytes::ReadAt(fd, out.data(), n, at, &got) != 0) got = 0;
    out.truncate(got);
    return out;
  };
  layout.end = size;
  if (size >= kId3v1 && bytes(size - kId3v1, 3) == "TAG") layout.end -= kId3v1;
  const QByteArray footer = bytes(layout.end - kFrame, kFrame);
  if (footer.size() < kFrame || !footer.startsWith("APETAGEX")) return layout;
  const quint32 flags = Le32(footer, 20);
  const qint64 declared = Le32(footer, 12);  // its items and footer
  // The declared size leaves the header out: 132 declared bytes with a header make 164.
  const qint64 whole = declared + ((flags & kHasHeader) ? kFrame : 0);
  if ((flags & kIsHeader) || declared < kFrame || whole > layout.end) {
    layout.damage =
        Tr("the APE tag ending at byte %1 declares %2 bytes, which do not fit the file").arg(layout.end).arg(declared);
    return layout;
  }
  if (whole > budget) {
    layout.tooLarge = true;
    layout.damage = Tr("the APE tag is too large to read");
    return layout;
  }
  // Set before the items are checked, so a start other than -1 does not show that the tag is
  // readable; `damage` does.
  layout.start = layout.end - whole;
  const QByteArray bytesOfTag = bytes(layout.start, whole);
  const Span span = ItemsOf(bytesOfTag);
  if (bytesOfTag.size() != whole || ((flags & kHasHeader) && !bytesOfTag.startsWith("APETAGEX")) ||
      !Parse(bytesOfTag, span.items, span.footer, Le32(footer, 16), nullptr)) {
    layout.damage = Tr("the items of the APE tag at byte %1 do not fill it as it declares").arg(layout.start);
    return layout;
  }
  if (tag) *tag = bytesOfTag;
  return layout;
}

QList<Item> Items(const QByteArray& tag) {
  QList<Item> items;
  if (tag.size() < kFrame) return items;
  const Span span = ItemsOf(tag);
  Parse(tag, span.items, span.footer, Le32(tag, span.footer + 16), &items);
  return items;
}

QByteArray WithLyrics(const QByteArray& tag, const QString& lyrics) {
  const Span span = ItemsOf(tag);
  QByteArray body;
  quint32 count = 0;
  bool placed = false;
  for (const Item& item : Items(tag)) {
    if (!IsLyrics(item.key)) {
      body += Rendered(item);
    } else if (!placed) {
      // UTF-8 text, as the item was marked otherwise (read-only, say).
      body += Rendered({item.key, item.flags & ~quint32(6), lyrics.toUtf8()});
      placed = true;
    } else {
      continue;
    }
    ++count;
  }
  if (!placed) {
    body += Rendered({"LYRICS", 0, lyrics.toUtf8()});
    ++count;
  }
  // The header and footer as they were, with the new size and count.
  const auto frame = [&](qint64 at) {
    QByteArray out = tag.mid(at, kFrame);
    // The size counts the items and the footer but not the header, so a body of 20 bytes is stored
    // as 52 in both frames.
    out.replace(12, 4, LeBytes(quint32(body.size() + kFrame)));
    out.replace(16, 4, LeBytes(count));
    return out;
  };
  return (span.items > 0 ? frame(0) : QByteArray()) + body + frame(span.footer);
}

}  // namespace trackfile::ApeItems
