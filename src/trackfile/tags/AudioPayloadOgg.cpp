#include <QByteArray>
#include <QCryptographicHash>
#include <array>
#include <cstring>

#include "trackfile/tags/AudioPayload.h"
#include "trackfile/tags/AudioPayloadWindow.h"
#include "trackfile/tags/OggPages.h"

namespace trackfile {

namespace payload {

namespace {

// Consecutive bytes of one packet on one page.
struct OggPiece {
  qint64 from = 0;
  qint64 length = 0;
  qint64 packet = 0;   // its index in the stream
  qint64 granule = 0;  // of the page
  bool ends = false;   // the packet ends with this piece
};

// The pieces of the packets of the logical stream that starts the file, in order, up to its last page.
// As readers do, it steps over bytes between pages that are no page of the stream (a gap) to the next page
// that is, and it takes a last page cut short by the end of the file for what it holds: bytes after the
// stream's last page, or after its last whole page header, are what follows the stream. With `checksums`
// off it reads the pages' headers alone, and tells no defects.
class OggWalker {
 public:
  explicit OggWalker(Window& w, bool checksums = true) : w_(w), checksums_(checksums) {}

  // False at the end of the stream, and when its layout cannot be followed (Failed).
  bool Next(OggPiece* piece) {
    if (segment_ < segments_ && body_ >= bodyEnd_) segment_ = segments_;  // the rest of a page cut off
    while (segment_ == segments_) {
      if (failed_ || last_ || cut_ || ended_ || pos_ == w_.Size()) return false;
      if (!ReadPage()) {
        failed_ = true;
        return false;
      }
    }
    qint64 length = 0;
    bool ends = false;
    while (segment_ < segments_ && !ends) {
      const int value = lacing_[segment_++];
      length += value;
      ends = value < 255;
    }
    if (body_ + length > bodyEnd_) {  // the page is cut off within this piece
      length = bodyEnd_ - body_;
      ends = false;
    }
    *piece = {body_, length, packet_, granule_, ends};
    body_ += length;
    open_ = !ends;
    if (ends) ++packet_;
    return true;
  }
  bool Failed() const { return failed_; }
  // Why the layout cannot be followed, where it is a property of the file's own pages.
  OggTrouble Trouble() const { return trouble_; }
  // Pages with a wrong checksum or out of sequence, or cut off.
  qint64 Defects() const { return defects_; }
  bool SawLastPage() const { return last_; }
  // Where the stream ends: what follows it starts here.
  qint64 End() const { return cut_ ? w_.Size() : pos_; }
  // Where the page after the last one read starts.
  qint64 NextPage() const { return pos_; }
  // The bytes stepped over between pages: how many, and what they hold.
  qint64 GapBytes() const { return gapBytes_; }
  QByteArray Gaps() { return gaps_.result(); }

 private:
  bool Troubled(OggTrouble::Kind kind, const QString& why) {
    trouble_ = {kind, pos_};
    return w_.Fail(why);
  }

  bool ReadPage() {
    const qint64 left = w_.Size() - pos_;
    const uchar* head = left >= 27 ? w_.At(pos_, 27, "an Ogg page") : nullptr;
    if (left >= 27 && !head) return false;
    if (!head || std::memcmp(head, "OggS", 4) != 0 || head[4] != 0) {
      if (!started_) return Troubled(OggTrouble::NoFirstPage, QStringLiteral("no Ogg page at byte %1").arg(pos_));
      // Bytes that are no page: the next page of the stream is where readers find it.
      const OggPages::Bytes bytes = [this](qint64 at, qint64 n) { return w_.At(at, n, "an Ogg page"); };
      const qint64 next = OggPages::NextPage(bytes, w_.Size(), pos_ + 1, serial_);
      if (next < 0) {
        ended_ = true;  // what is left follows the stream
        return true;
      }
      for (qint64 at = pos_; at < next;) {
        const qint64 n = std::min(kWindow, next - at);
        const uchar* gap = w_.At(at, n, "an Ogg page");
        if (!gap) return false;
        gaps_.addData(QByteArrayView(gap, n));
        at += n;
      }
      gapBytes_ += next - pos_;
      pos_ = next;
      head = w_.At(pos_, 27, "an Ogg page");
      if (!head) return false;
    }
    const uchar flags = head[5];
    const qint64 granule = qint64(Le64(head + 6));
    const quint32 serial = Le32(head + 14), sequence = Le32(head + 18), checksum = Le32(head + 22);
    const int segments = head[26];
    if (pos_ + 27 + segments > w_.Size()) {
      ended_ = true;  // a page header cut off: what is left follows the stream
      return true;
    }
    const uchar* lacing = w_.At(pos_ + 27, segments, "an Ogg page");
    if (!lacing) return false;
    qint64 size = 27 + segments;
    for (int i = 0; i < segments; ++i) size += lacing[i];
    std::copy(lacing, lacing + segments, lacing_.begin());

    if (!started_ && (!(flags & 2) || (flags & 1)))
      return Troubled(OggTrouble::NoFirstPage, QStringLiteral("the Ogg stream does not start with its first page"));
    if (started_ && (serial != serial_ || (flags & 2)))
      return Troubled(OggTrouble::SecondStream,
                      QStringLiteral("a second logical Ogg stream starts at byte %1").arg(pos_));
    if (bool(flags & 1) != open_)
      return Troubled(OggTrouble::Broken,
                      QStringLiteral("the Ogg page at byte %1 does not go on from the packet before it").arg(pos_));
    cut_ = pos_ + size > w_.Size();
    if (checksums_) {
      const uchar* page = cut_ ? nullptr : w_.At(pos_, size, "an Ogg page");
      if (!cut_ && !page) return false;
      if (cut_ || (started_ && sequence != sequence_ + 1) || OggPages::Checksum(page, size) != checksum) ++defects_;
    }
    started_ = true;
    serial_ = serial;
    sequence_ = sequence;
    granule_ = granule;
    last_ = flags & 4;
    segments_ = segments;
    segment_ = 0;
    body_ = pos_ + 27 + segments;
    bodyEnd_ = std::min(pos_ + size, w_.Size());
    pos_ += size;
    return true;
  }

  Window& w_;
  bool checksums_;
  qint64 pos_ = 0;  // of the next page
  std::array<uchar, 255> lacing_{};
  int segments_ = 0;
  int segment_ = 0;  // the next lacing value
  qint64 body_ = 0;  // where the next piece starts
  qint64 bodyEnd_ = 0;
  qint64 granule_ = 0;
  qint64 packet_ = 0;
  qint64 defects_ = 0;
  qint64 gapBytes_ = 0;
  QCryptographicHash gaps_{QCryptographicHash::Sha1};
  quint32 serial_ = 0;
  quint32 sequence_ = 0;
  bool started_ = false;
  bool open_ = false;  // a packet goes on onto the next page
  bool last_ = false;
  OggTrouble trouble_;
  bool cut_ = false;    // the last page read is cut off by the end of the file
  bool ended_ = false;  // no further page of the stream: the rest follows it
  bool failed_ = false;
};

enum class OggCodec { Vorbis, Opus, Speex, Flac };

struct OggHeaders {
  OggCodec codec = OggCodec::Vorbis;
  qint64 comment = -1;       // the packet the tag library writes the comment into; -1 for none
  qint64 count = 0;          // the packets before the audio
  bool commentLast = false;  // FLAC: the comment block is marked as the last metadata block
};

// What the header packet `index` that starts with `start` (of `length` bytes) tells; `done` once the
// headers are known.
bool OggHeader(Window& w, qint64 index, const QByteArray& start, qint64 length, OggHeaders* out, bool* done) {
  if (index == 0) {
    if (start.startsWith("\x01vorbis")) {
      *out = {OggCodec::Vorbis, 1, 3};
    } else if (start.startsWith("OpusHead")) {
      *out = {OggCodec::Opus, 1, 2};
    } else if (start.startsWith("Speex   ") && start.size() >= 80) {
      *out = {OggCodec::Speex, 1, 2 + qint64(Le32(reinterpret_cast<const uchar*>(start.constData()) + 76))};
    } else if (start.startsWith("\x7f"
                                "FLAC") &&
               start.size() >= 51 && start.mid(9, 4) == "fLaC") {
      *out = {OggCodec::Flac, -1, 1};  // the stream information block is in this packet
      *done = start.at(13) & 0x80;
    } else if (start == "fLaC") {
      *out = {OggCodec::Flac, -1, 1};  // the first mapping: the blocks follow, one a packet
    } else {
      return w.Fail(QStringLiteral("holds an Ogg stream of a kind that cannot be checked"));
    }
    return true;
  }
  if (out->codec != OggCodec::Flac) {
    const char* mark = out->codec == OggCodec::Vorbis ? "\x03vorbis" : out->codec == OggCodec::Opus ? "OpusTags" : "";
    if (!start.startsWith(mark)) return w.Fail(QStringLiteral("its Ogg comment packet is not where it belongs"));
    *done = true;
    return true;
  }
  // FLAC: metadata blocks, one a packet, up to the one marked last or the first audio frame.
  const uchar first = start.size() > 0 ? uchar(start.at(0)) : 0, second = start.size() > 1 ? uchar(start.at(1)) : 0;
  if (length >= 2 && first == 0xff && (second & 0xfe) == 0xf8) {
    *done = true;
    return true;
  }
  if (length < 4) return w.Fail(QStringLiteral("Ogg FLAC metadata packet %1 is too short").arg(index));
  if ((first & 0x7f) == 4) {
    out->comment = index;  // the last comment block is the one written
    out->commentLast = first & 0x80;
  }
  out->count = index + 1;
  *done = first & 0x80;
  return true;
}

bool ScanOggHeaders(Window& w, OggHeaders* out) {
  constexpr qint64 kStart = 96;  // what the header packets show in their first bytes
  OggWalker walker(w);
  OggPiece piece;
  QByteArray start;
  qint64 length = 0;
  while (walker.Next(&piece)) {
    const qint64 n = std::min(kStart - start.size(), piece.length);
    const uchar* bytes = w.At(piece.from, n, "an Ogg packet");
    if (!bytes) return false;
    start.append(reinterpret_cast<const char*>(bytes), n);
    length += piece.length;
    if (!piece.ends) continue;
    bool done = false;
    if (!OggHeader(w, piece.packet, start, length, out, &done)) return false;
    if (done) return true;
    start.clear();
    length = 0;
  }
  return walker.Failed() ? false : w.Fail(QStringLiteral("its Ogg stream ends within its header packets"));
}

// A stream's packets read a piece at a time, the packet `skip` left out.
struct OggCursor {
  OggCursor(Window& w, qint64 skip) : walker(w), skip(skip) {}
  // Stands on unread bytes of a packet, on its end, or at the end of the stream; false when the
  // layout cannot be followed.
  bool Fill() {
    while (!ended && (!have || (used == piece.length && !piece.ends))) {
      if (!walker.Next(&piece)) {
        ended = true;
        return !walker.Failed();
      }
      have = piece.packet != skip;
      used = 0;
    }
    return true;
  }
  qint64 Left() const { return piece.length - used; }

  OggWalker walker;
  qint64 skip;
  OggPiece piece;
  qint64 used = 0;
  bool have = false;
  bool ended = false;
};

}  // namespace

// The tag library replaces the comment packet and lays out the pages that held it anew, renumbering
// the pages after them; every other packet keeps its bytes.
Verdict CompareOgg(Window& before, Window& after) {
  OggHeaders headers, afterHeaders;
  if (!ScanOggHeaders(before, &headers)) return before.Unreadable();
  if (!ScanOggHeaders(after, &afterHeaders)) return after.Unreadable();
  if (headers.codec != afterHeaders.codec || headers.comment != afterHeaders.comment)
    return Differs(QStringLiteral("the Ogg header packets are of another kind or order"));
  // A decoder reads FLAC metadata blocks up to the one marked last: the mark must stay where it was.
  if (headers.commentLast != afterHeaders.commentLast)
    return Differs(QStringLiteral("the Ogg FLAC comment block is marked last in one file only"));

  OggCursor b(before, headers.comment), a(after, headers.comment);
  for (;;) {
    if (!b.Fill()) return before.Unreadable();
    if (!a.Fill()) return after.Unreadable();
    if (b.ended || a.ended) {
      if (b.ended == a.ended) break;
      return Differs(b.ended ? QStringLiteral("the new file has more Ogg packets")
                             : QStringLiteral("the new file has fewer Ogg packets"));
    }
    const qint64 packet = b.piece.packet;
    const qint64 n = std::min(b.Left(), a.Left());
    if (n == 0) {
      if (b.Left() != a.Left()) return Differs(QStringLiteral("Ogg packet %1 is of another length").arg(packet));
      if (packet >= headers.count && b.piece.granule != a.piece.granule)
        return Differs(QStringLiteral("the Ogg page that ends packet %1 has granule position %2 in the old file and %3 "
                                      "in the new one")
                           .arg(packet)
                           .arg(b.piece.granule)
                           .arg(a.piece.granule));
      b.have = a.have = false;
      continue;
    }
    const uchar* x = before.At(b.piece.from + b.used, n, "an Ogg packet");
    if (!x) return before.Unreadable();
    const uchar* y = after.At(a.piece.from + a.used, n, "an Ogg packet");
    if (!y) return after.Unreadable();
    if (std::memcmp(x, y, size_t(n)) != 0) return Differs(QStringLiteral("Ogg packet %1 differs").arg(packet));
    b.used += n;
    a.used += n;
  }
  if (a.walker.Defects() > b.walker.Defects())
    return Differs(
        QStringLiteral("the new file has %1 Ogg pages with a wrong checksum or out of sequence, the old one %2")
            .arg(a.walker.Defects())
            .arg(b.walker.Defects()));
  if (a.walker.SawLastPage() != b.walker.SawLastPage())
    return Differs(QStringLiteral("the end of the Ogg stream is marked in one file only"));
  if (a.walker.GapBytes() != b.walker.GapBytes() || a.walker.Gaps() != b.walker.Gaps())
    return Differs(QStringLiteral("the bytes between the Ogg pages are not the same"));
  const qint64 endBefore = b.walker.End(), endAfter = a.walker.End();
  return CompareSpans(before, {endBefore, before.Size() - endBefore}, after, {endAfter, after.Size() - endAfter},
                      QStringLiteral("what follows the Ogg stream"));
}

bool OggAudio(Window& w, Span* audio) {
  OggHeaders headers;
  if (!ScanOggHeaders(w, &headers)) return false;
  OggWalker walker(w, false);
  OggPiece piece;
  while (walker.Next(&piece))
    if (piece.ends && piece.packet == headers.count - 1) {
      // The page that ends the last header packet has been read: the next one starts the audio.
      const qint64 start = walker.NextPage();
      *audio = {start, w.Size() - start};
      return true;
    }
  return w.Fail(QStringLiteral("its Ogg stream ends within its header packets"));
}

}  // namespace payload

OggTrouble FollowOggStream(int fd) {
  using namespace payload;
  Window w(fd, "the file");
  if (!w.Open()) return {OggTrouble::Unreadable, 0};
  OggWalker walker(w, false);
  OggPiece piece;
  while (walker.Next(&piece)) {
  }
  if (!walker.Failed()) return {};
  return walker.Trouble().kind != OggTrouble::None ? walker.Trouble() : OggTrouble{OggTrouble::Unreadable, 0};
}

}  // namespace trackfile
