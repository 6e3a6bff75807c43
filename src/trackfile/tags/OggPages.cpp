/*
 * Finds, rebuilds and renumbers the header pages of an Ogg stream so that its comment can hold
 * other lyrics while the audio packets stay as they are. Read checks the pages from the file's
 * start and gathers the header packets into a Layout. WithLyrics makes a new comment packet out of
 * one of them, Pages lays the packets out over the header range again, and Renumbered gives the
 * patches for the later pages' sequence numbers. The functions that parse pages get at the file
 * through a Bytes callback; those made here reuse one buffer, so a pointer holds only until the
 * next call.
 */
#include "trackfile/tags/OggPages.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstring>

#include "trackfile/journal/FileBytes.h"
#include "trackfile/tags/FlacBlocks.h"

namespace trackfile::OggPages {

namespace {

constexpr qint64 kHeader = 27;
constexpr qint64 kMaxPage = kHeader + 255 + 255 * 255;
constexpr quint64 kNoGranule = ~quint64(0);  // a page on which no packet ends

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::OggPages", text);
}

quint32 Be32(const uchar* p) {
  return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
quint32 Le32(const uchar* p) {
  return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}
// Least significant byte first: 300 in four bytes gives 2c 01 00 00.
QByteArray LeBytes(quint64 v, int n) {
  QByteArray out(n, '\0');
  for (int i = 0; i < n; ++i) out[i] = char((v >> (8 * i)) & 0xff);
  return out;
}
const uchar* U(const QByteArray& b) {
  return reinterpret_cast<const uchar*>(b.constData());
}

// The checksum's tables, for eight bytes at a time: table k gives a byte's share with k bytes after it.
constexpr std::array<std::array<quint32, 256>, 8> CrcTables() {
  std::array<std::array<quint32, 256>, 8> tables{};
  // The checksum runs from the top bit down, unreflected, so each byte value enters at bits 24 to
  // 31.
  for (quint32 i = 0; i < 256; ++i) {
    quint32 crc = i << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    tables[0][i] = crc;
  }
  // Table k is table k - 1 with one more zero byte run through it, so it needs the table before it
  // to be complete.
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
  return tables;
}
constexpr std::array<std::array<quint32, 256>, 8> kCrc = CrcTables();

// Takes the running value and gives it back, so that a page can be summed in pieces, as Checksum
// does.
quint32 Crc(quint32 crc, const uchar* p, qint64 n) {
  for (; n >= 8; p += 8, n -= 8) {
    // The running value mixes only with the first four bytes. Of the eight, the first has seven
    // bytes after it and so uses table 7, the last uses table 0.
    const quint32 a = crc ^ Be32(p), b = Be32(p + 4);
    crc = kCrc[7][a >> 24] ^ kCrc[6][(a >> 16) & 0xff] ^ kCrc[5][(a >> 8) & 0xff] ^ kCrc[4][a & 0xff] ^
          kCrc[3][b >> 24] ^ kCrc[2][(b >> 16) & 0xff] ^ kCrc[1][(b >> 8) & 0xff] ^ kCrc[0][b & 0xff];
  }
  for (; n > 0; ++p, --n) crc = (crc << 8) ^ kCrc[0][(crc >> 24) ^ *p];
  return crc;
}

// A page's header as read: what of it fits the file.
struct Head {
  quint8 flags = 0;
  quint32 serial = 0;
  quint32 sequence = 0;
  quint32 checksum = 0;
  QByteArray lacing;
  qint64 size = 0;  // header, lacing and body
  bool Continued() const { return flags & 1; }
};

// The page header at `at` of a file of `size` bytes, whatever its serial: false where none starts there
// or it is cut off before its body.
bool HeadAt(const Bytes& bytes, qint64 size, qint64 at, Head* out) {
  if (at + kHeader > size) return false;
  const uchar* h = bytes(at, kHeader);
  if (!h || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return false;
  out->flags = h[5];
  out->serial = Le32(h + 14);
  out->sequence = Le32(h + 18);
  out->checksum = Le32(h + 22);
  // The fields are copied out before the lacing is read, since that read may overwrite what `h`
  // points at.
  const int segments = h[26];
  if (at + kHeader + segments > size) return false;
  const uchar* lacing = bytes(at + kHeader, segments);
  if (!lacing) return false;
  out->lacing = QByteArray(reinterpret_cast<const char*>(lacing), segments);
  // The size may run past the file's end: only the header and lacing are checked to fit, and the
  // callers compare the rest themselves.
  out->size = kHeader + segments;
  for (const char v : out->lacing) out->size += uchar(v);
  return true;
}

// `lacing` must have at most 255 entries, as its count goes into one byte, and its values must add
// up to the size of `body`.
QByteArray Rendered(quint8 flags, quint64 granule, quint32 serial, quint32 sequence, const QByteArray& lacing,
                    const QByteArray& body) {
  QByteArray page = "OggS" + QByteArray(1, '\0') + QByteArray(1, char(flags)) + LeBytes(granule, 8) +
                    LeBytes(serial, 4) + LeBytes(sequence, 4) + QByteArray(4, '\0') +
                    QByteArray(1, char(lacing.size())) + lacing + body;
  // The checksum is taken last, over the finished page, and goes into the four bytes left as zeros
  // at 22.
  page.replace(22, 4, LeBytes(Checksum(U(page), page.size()), 4));
  return page;
}

// What a codec puts before and after the comment in its packet.
qint64 PrefixOf(Codec codec) {
  switch (codec) {
    case Codec::Vorbis: return 7;  // "\x03vorbis"
    case Codec::Opus: return 8;    // "OpusTags"
    case Codec::Speex: return 0;
    case Codec::Flac: return 4;  // the metadata block's header
  }
  return 0;
}

bool IsFlacFrame(const QByteArray& packet) {
  // The second byte may be f8 or f9. No metadata block starts with ff: that would be block type
  // 127, which FLAC forbids.
  return packet.size() >= 2 && uchar(packet.at(0)) == 0xff && (uchar(packet.at(1)) & 0xfe) == 0xf8;
}

}  // namespace

// The field at bytes 22 to 25 counts as zeros whatever it holds, so the same call serves to check
// a read page and to fill in a new one. `size` must be at least 26.
quint32 Checksum(const uchar* page, qint64 size) {
  static constexpr uchar kZeros[4] = {};
  return Crc(Crc(Crc(0, page, 22), kZeros, 4), page + 26, size - 26);
}

// Gives the page's size, or 0 unless a whole page of this serial with a right checksum starts at
// `at`.
qint64 PageAt(const Bytes& bytes, qint64 size, qint64 at, quint32 serial) {
  Head head;
  if (!HeadAt(bytes, size, at, &head) || head.serial != serial || at + head.size > size) return 0;
  const uchar* page = bytes(at, head.size);
  return page && Checksum(page, head.size) == head.checksum ? head.size : 0;
}

// Gives -1 both when no page follows and when a read fails; a caller that must tell them apart
// keeps the error in its callback, as Renumbered does.
qint64 NextPage(const Bytes& bytes, qint64 size, qint64 from, quint32 serial) {
  constexpr qint64 kScan = 64 * 1024;
  // Windows overlap by three bytes, so a mark across a border is found: the first covers 0 to
  // 65535, the next starts at 65533.
  for (qint64 pos = from; pos + 4 <= size; pos += kScan - 3) {
    const qint64 n = std::min(kScan, size - pos);
    const uchar* window = bytes(pos, n);
    if (!window) return -1;
    // A copy, because PageAt reads through the same callback and may overwrite the window while it
    // is still being searched.
    const QByteArray scanned(reinterpret_cast<const char*>(window), n);
    for (qint64 at = scanned.indexOf("OggS"); at >= 0; at = scanned.indexOf("OggS", at + 1))
      if (PageAt(bytes, size, pos + at, serial) > 0) return pos + at;
    if (pos + n == size) break;
  }
  return -1;
}

Layout Read(int fd, qint64 budget) {
  Layout layout;
  const qint64 size = FileBytes::SizeOf(fd);
  QByteArray buffer;
  const Bytes bytes = [&](qint64 at, qint64 n) -> const uchar* {
    buffer.resize(n);
    qint64 got = 0;
    if (FileBytes::ReadAt(fd, buffer.data(), n, at, &got) != 0 || got != n) return nullptr;
    return U(buffer);
  };
  const auto damaged = [&](const QString& why) {
    layout.damage = why;
    return layout;
  };
  // The packets page by page, up to the one that ends the headers.
  QByteArray packet;
  int packets = 0;  // ended so far, the identification header's included
  int needed = -1;  // how many header packets the codec has, when it tells
  qint64 pos = 0;
  // Where the packet being read began: its page, that page's place among the pages, and whether it
  // began the page.
  qint64 packetPage = 0;
  int packetPageIndex = 0;
  bool packetBeganPage = true;
  for (int page = 0;; ++page) {
    Head head;
    if (!HeadAt(bytes, size, pos, &head) || pos + head.size > size)
      return damaged(pos == 0 ? Tr("the Ogg file does not start with a page")
                              : Tr("the Ogg stream ends within its header packets at byte %1").arg(pos));
    if (page == 0 && (!(head.flags & 2) || head.Continued()))
      return damaged(Tr("the Ogg stream does not start with its first page"));
    if (page > 0 && (head.serial != layout.serial || (head.flags & 2)))
      return damaged(Tr("a second logical Ogg stream starts at byte %1, within the header packets").arg(pos));
    // `packet` is empty exactly when the last one ended, so the page's continued flag must agree
    // with it.
    if (head.Continued() != !packet.isEmpty())
      return damaged(Tr("the Ogg page at byte %1 does not go on from the packet before it").arg(pos));
    // The budget counts from the start of the file, the identification page included.
    if (pos + head.size > budget) {
      layout.tooLarge = true;
      return damaged(Tr("the Ogg header packets are too large to read"));
    }
    // A header page that fails its checksum is damaged: readers skip it, and pages laid out anew over its
    // bytes would hand them what it held.
    if (const uchar* whole = bytes(pos, head.size); !whole || Checksum(whole, head.size) != head.checksum)
      return damaged(Tr("the Ogg header page at byte %1 fails its checksum").arg(pos));
    if (page == 0) layout.serial = head.serial;
    // The range to be rewritten starts at the second page; the identification page is never part
    // of it.
    if (page == 1) {
      layout.from = pos;
      layout.sequence = head.sequence;
    }
    const uchar* body = bytes(pos + kHeader + head.lacing.size(), head.size - kHeader - head.lacing.size());
    if (!body) return damaged(Tr("the Ogg stream ends within its header packets at byte %1").arg(pos));
    const QByteArray data(reinterpret_cast<const char*>(body), head.size - kHeader - head.lacing.size());
    qint64 at = 0;
    for (qsizetype s = 0; s < head.lacing.size(); ++s) {
      const int value = uchar(head.lacing.at(s));
      // Remembered for FLAC, where only the finished packet shows whether it was a header or
      // already audio.
      if (packet.isEmpty() && !(s == 0 && head.Continued())) {
        packetPage = pos;
        packetPageIndex = page;
        packetBeganPage = s == 0;
      }
      packet += data.mid(at, value);
      at += value;
      // A value of 255 means the packet goes on, so one of 510 bytes is laced 255, 255, 0 and ends
      // at the zero.
      if (value == 255) continue;
      // A packet ends here.
      if (packets == 0) {
        if (packet.startsWith("\x01vorbis")) {
          layout.codec = Codec::Vorbis;
          needed = 3;
        } else if (packet.startsWith("OpusHead")) {
          layout.codec = Codec::Opus;
          needed = 2;
        } else if (packet.startsWith("Speex   ") && packet.size() >= 80) {
          layout.codec = Codec::Speex;
          // The count of extra headers is the little-endian number at byte 76, hence the 80 bytes
          // asked for above. It is capped at 64, so a damaged count cannot overflow the sum.
          needed = 2 + int(std::min<quint32>(Le32(U(packet) + 76), 64));
        } else if (packet.startsWith("\x7f"
                                     "FLAC") &&
                   packet.size() >= 51 && packet.mid(9, 4) == "fLaC") {
          layout.codec = Codec::Flac;
          // Byte 13 starts the first metadata block's header, whose top bit marks the last block.
          // Otherwise `needed` stays -1 until a later block carries that mark.
          if (packet.at(13) & 0x80) needed = 1;  // the stream information was the last block
        } else {
          layout.mark = packet.left(8);
          return layout;  // a codec whose comment the program does not know
        }
        layout.known = true;
        if (s + 1 != head.lacing.size())
          layout.unwritable = Tr("the Ogg identification header shares its page with other packets");
      } else if (layout.codec == Codec::Flac && IsFlacFrame(packet)) {
        // The metadata ended without a block marked last, before this frame.
        if (!packetBeganPage) layout.unwritable = Tr("the Ogg header packets share their last page with the audio");
        // The range ends before the page on which the frame began: for a frame that begins on page
        // 4, pages 1 to 3 are the headers, so 3.
        layout.to = packetPage;
        layout.pages = packetPageIndex - 1;
        return layout;
      } else {
        // Must come before the block type is read from the packet's first byte.
        if (packet.isEmpty()) return damaged(Tr("the Ogg stream has an empty header packet at byte %1").arg(pos));
        if (layout.codec == Codec::Flac) {
          // Type 4 is the comment block. The index counts within `layout.packets`, which leaves
          // out the identification header; with several such blocks the last one counts.
          if ((uchar(packet.at(0)) & 0x7f) == 4) layout.comment = int(layout.packets.size());
          // One more than `packets`, which is raised for this packet only below; the comparison
          // after it then ends the loop.
          if (uchar(packet.at(0)) & 0x80) needed = packets + 1;
        }
        layout.packets.append(packet);
      }
      packet.clear();
      ++packets;
      if (packets == needed) {
        if (s + 1 != head.lacing.size())
          layout.unwritable = Tr("the Ogg header packets share their last page with the audio");
        layout.to = pos + head.size;
        // The page's index is also the count, since page 0 is not among those rewritten.
        layout.pages = page;
        layout.endsStream = head.flags & 4;
        if (page == 0) layout.from = layout.to;  // Ogg FLAC of the stream information alone
        if (layout.codec != Codec::Flac) {
          layout.comment = 0;
          const char* mark = layout.codec == Codec::Vorbis ? "\x03vorbis"
                             : layout.codec == Codec::Opus ? "OpusTags"
                                                           : "";
          if (!layout.packets.at(0).startsWith(mark) ||
              !CommentFields(layout.codec, layout.packets.at(0), nullptr, nullptr))
            return damaged(Tr("the Ogg comment packet does not hold a comment"));
        }
        return layout;
      }
    }
    pos += head.size;
  }
}

// Read passes null for both outputs, only to test that the packet parses and that its fields end
// within it.
bool CommentFields(Codec codec, const QByteArray& packet, QByteArray* vendor, QList<QByteArray>* fields) {
  const qint64 prefix = PrefixOf(codec);
  if (packet.size() < prefix) return false;
  qint64 end = 0;
  const QByteArray data = packet.mid(prefix);
  return FlacBlocks::CommentFields(data, vendor, fields, &end) && end <= data.size();
}

// Expects a packet that CommentFields accepts. The codec's prefix is kept, and only the comment
// between it and the trailing data is made anew.
QByteArray WithLyrics(Codec codec, const QByteArray& packet, const QString& lyrics, QString* failure) {
  const qint64 prefix = PrefixOf(codec);
  QByteArray vendor;
  QList<QByteArray> fields;
  qint64 end = 0;
  const QByteArray data = packet.mid(prefix);
  FlacBlocks::CommentFields(data, &vendor, &fields, &end);
  // What follows the comment (the framing bit, a codec's own data) stays behind it.
  const QByteArray comment = FlacBlocks::CommentWithLyrics(vendor, fields, lyrics) + data.mid(end);
  QByteArray head = packet.left(prefix);
  if (codec == Codec::Flac) {
    // The block header has three bytes for the length, so 16777215 is the largest that fits.
    if (comment.size() >= (1 << 24)) {
      if (failure) *failure = Tr("the lyrics do not fit into the Ogg FLAC comment block");
      return QByteArray();
    }
    // The length goes in most significant byte first, 300 as 00 01 2c. Byte 0, with the block type
    // and the last-block mark, stays.
    for (int i = 0; i < 3; ++i) head[1 + i] = char((comment.size() >> (8 * (2 - i))) & 0xff);
  }
  return head + comment;
}

QByteArray Pages(const Layout& layout, const QList<QByteArray>& packets, int* pages) {
  // Each packet's lacing values, and what each segment holds.
  struct Segment {
    int packet;
    qint64 at;
    int size;
    bool ends;
  };
  QList<Segment> segments;
  for (qsizetype p = 0; p < packets.size(); ++p) {
    qint64 at = 0;
    for (;;) {
      // A packet whose size is a multiple of 255 gets a closing segment of size 0; without it the
      // next packet would be read as its continuation.
      const int n = int(std::min<qint64>(255, packets[p].size() - at));
      segments.append({int(p), at, n, n < 255});
      at += n;
      if (n < 255) break;
    }
  }
  const qint64 total = segments.size();
  // The old page count is kept where each page can get between 1 and 255 segments, so later
  // sequence numbers can stay. Else the fewest pages are used: 600 segments stay on 3 pages, but 2
  // pages hold only 510 and become 3.
  const qint64 count = total >= layout.pages && total <= 255 * qint64(layout.pages)
                           ? layout.pages
                           : std::max<qint64>(1, (total + 254) / 255);
  QByteArray out;
  for (qint64 i = 0; i < count; ++i) {
    // Spreads the segments evenly, 10 over 3 pages as 3, 3 and 4, so no page goes over 255.
    const qint64 first = i * total / count, last = (i + 1) * total / count;
    QByteArray lacing, body;
    bool ends = false;
    for (qint64 s = first; s < last; ++s) {
      const Segment& segment = segments[s];
      lacing.append(char(segment.size));
      body += packets[segment.packet].mid(segment.at, segment.size);
      ends = ends || segment.ends;
    }
    // Flag 1 marks a page that starts inside a packet, flag 4 the stream's end, carried over from
    // the old last header page. Flag 2 is not needed, as the stream's first page is not rebuilt.
    const quint8 flags =
        (first > 0 && !segments[first - 1].ends ? 1 : 0) | (i == count - 1 && layout.endsStream ? 4 : 0);
    out += Rendered(flags, ends ? 0 : kNoGranule, layout.serial, layout.sequence + quint32(i), lacing, body);
  }
  *pages = int(count);
  return out;
}

// Only collects the changes and writes nothing. Gives 0 or the first read error, in which case the
// patches are incomplete.
int Renumbered(int fd, const Layout& layout, int delta, Patches* patches) {
  const qint64 size = FileBytes::SizeOf(fd);
  QByteArray buffer;
  int error = 0;
  const Bytes bytes = [&](qint64 at, qint64 n) -> const uchar* {
    buffer.resize(n);
    qint64 got = 0;
    // Once a read has failed no other is tried, so the first error is the one returned.
    if (!error) error = FileBytes::ReadPiece(fd, buffer.data(), n, at, &got);
    return !error && got == n ? U(buffer) : nullptr;
  };
  for (qint64 pos = layout.to; pos < size && !error;) {
    Head head;
    if (!HeadAt(bytes, size, pos, &head) || head.serial != layout.serial) {
      // Bytes that are no page of the stream: its next page is where readers find it.
      pos = NextPage(bytes, size, pos + 1, layout.serial);
      if (pos < 0) break;
      continue;
    }
    // Unsigned arithmetic wraps, so a delta of -1 takes one off.
    const quint32 sequence = head.sequence + quint32(delta);
    if (pos + head.size > size) {
      // Cut short by the end of the file: its checksum cannot be right either way.
      patches->append({pos + 18, LeBytes(sequence, 4)});
      break;
    }
    const uchar* read = bytes(pos, head.size);
    if (!read) break;
    QByteArray page(reinterpret_cast<const char*>(read), head.size);
    // Tested before the number changes: a page that was damaged keeps its old checksum, so that it
    // does not start to pass as a good one.
    const bool right = Checksum(U(page), page.size()) == head.checksum;
    page.replace(18, 4, LeBytes(sequence, 4));
    if (right) page.replace(22, 4, LeBytes(Checksum(U(page), page.size()), 4));
    // Sequence number and checksum lie side by side at bytes 18 to 25, so one patch of eight bytes
    // covers both.
    patches->append({pos + 18, page.mid(18, 8)});
    // The page marked as the stream's last ends the work; whatever follows it keeps its numbers.
    if (head.flags & 4) break;
    pos += head.size;
  }
  return error;
}

}  // namespace trackfile::OggPages
