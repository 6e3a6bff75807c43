/*
 * Walks a FLAC stream's metadata from its mark to the first audio frame and builds the same
 * metadata anew with other lyrics. Read comes first: it follows each header's declared size to the
 * next header and records type, offset and size in a Layout. WithLyrics then cuts the block data
 * out of the caller's metadata bytes by those offsets, edits the comment blocks, settles the
 * padding and renders everything again. CommentFields serves both, as a check in Read and as the
 * parser in WithLyrics. The functions share no state beyond what is passed between them.
 */
#include "trackfile/tags/FlacBlocks.h"

#include <QCoreApplication>
#include <algorithm>

#include "trackfile/journal/FileBytes.h"

namespace trackfile::FlacBlocks {

namespace {

// The most a header's three size bytes can say, 16777215. Rendered writes just the low 24 bits of
// a size, so WithLyrics has to refuse larger blocks beforehand.
constexpr qint64 kMaxBlock = (1 << 24) - 1;
constexpr qint64 kFreshPadding = 1024;

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::FlacBlocks", text);
}

quint32 Be24(const uchar* p) {
  return quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
}
// Does no bounds check, so callers make sure that four bytes follow `at`. The bytes are read as
// unsigned, since a signed 0xff would spread ones over the higher bits.
quint32 Be32(const QByteArray& b, qint64 at) {
  const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
  return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
// Comment data stores its lengths lowest byte first, unlike block headers and picture fields: 2c
// 01 00 00 is 300.
quint32 Le32(const QByteArray& b, qint64 at) {
  const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
  return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}
QByteArray LeBytes(quint32 v) {
  QByteArray out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = char((v >> (8 * i)) & 0xff);
  return out;
}

// Whether a picture block's fields fill its data exactly.
bool PictureFits(const QByteArray& d) {
  // The picture type takes the first four bytes. In 64 bits, a declared length near 4 GiB moves
  // `pos` past the end instead of wrapping round.
  qint64 pos = 4;
  for (int text = 0; text < 2; ++text) {
    if (pos + 4 > d.size()) return false;
    pos += 4 + Be32(d, pos);
  }
  // Width, height, colour depth and number of colours, four bytes each. With both texts and the
  // image empty, a block that fits is 4 + 4 + 4 + 16 + 4 = 32 bytes long.
  pos += 16;
  if (pos + 4 > d.size()) return false;
  pos += 4 + Be32(d, pos);
  return pos == d.size();
}

QByteArray Rendered(int type, bool last, const QByteArray& data) {
  QByteArray out(4, '\0');
  // The top bit marks the last block and the other seven hold the type: a comment block that comes
  // last begins with 0x84.
  out[0] = char((last ? 0x80 : 0) | type);
  out[1] = char((data.size() >> 16) & 0xff);
  out[2] = char((data.size() >> 8) & 0xff);
  out[3] = char(data.size() & 0xff);
  return out + data;
}

// A field that holds lyrics for readers: LYRICS, or UNSYNCEDLYRICS, as other taggers name it.
bool IsLyrics(const QByteArray& field) {
  // The whole name before the first '=' has to match, so "LYRICSX=..." stays, and so does a field
  // without '='.
  const qsizetype eq = field.indexOf('=');
  return eq >= 0 && (field.left(eq).compare("LYRICS", Qt::CaseInsensitive) == 0 ||
                     field.left(eq).compare("UNSYNCEDLYRICS", Qt::CaseInsensitive) == 0);
}

QByteArray CommentData(const QByteArray& vendor, const QList<QByteArray>& fields) {
  QByteArray data = LeBytes(vendor.size()) + vendor + LeBytes(fields.size());
  for (const QByteArray& f : fields) data += LeBytes(f.size()) + f;
  return data;
}

}  // namespace

QString BlockName(int type) {
  switch (type) {
    case StreamInfo: return Tr("stream information");
    case Padding: return Tr("padding");
    case 2: return Tr("application");
    case 3: return Tr("seek table");
    case VorbisComment: return Tr("comment");
    case 5: return Tr("cue sheet");
    case Picture: return Tr("picture");
  }
  return Tr("unknown");
}

// Appends to `fields` without clearing it, and may have filled part of the outputs before it
// returns false. Either output may be null, which is how Read uses it as a mere check.
bool CommentFields(const QByteArray& data, QByteArray* vendor, QList<QByteArray>* fields, qint64* end) {
  if (data.size() < 8) return false;
  const qint64 vendorSize = Le32(data, 0);
  if (4 + vendorSize + 4 > data.size()) return false;
  if (vendor) *vendor = data.mid(4, vendorSize);
  qint64 pos = 4 + vendorSize;
  const qint64 count = Le32(data, pos);
  pos += 4;
  // A huge false count does no harm to the loop: each field needs at least its four length bytes,
  // so it stops at the first one that does not fit.
  for (qint64 i = 0; i < count; ++i) {
    if (pos + 4 > data.size()) return false;
    const qint64 n = Le32(data, pos);
    if (pos + 4 + n > data.size()) return false;
    if (fields) fields->append(data.mid(pos + 4, n));
    pos += 4 + n;
  }
  if (end) *end = pos;
  return end || pos == data.size();
}

// The result holds exactly one lyrics field, named LYRICS even where UNSYNCEDLYRICS stood, and
// also when `lyrics` is empty. TITLE, UNSYNCEDLYRICS, ARTIST, LYRICS becomes TITLE, LYRICS,
// ARTIST.
QByteArray CommentWithLyrics(const QByteArray& vendor, const QList<QByteArray>& fields, const QString& lyrics) {
  const QByteArray field = "LYRICS=" + lyrics.toUtf8();
  QList<QByteArray> kept;
  bool placed = false;
  for (const QByteArray& f : fields) {
    if (!IsLyrics(f)) {
      kept.append(f);
    } else if (!placed) {
      kept.append(field);
      placed = true;
    }
  }
  if (!placed) kept.append(field);
  return CommentData(vendor, kept);
}

Layout Read(int fd, qint64 start, qint64 budget) {
  Layout layout;
  layout.start = start;
  const qint64 size = FileBytes::SizeOf(fd);
  // A failed read gives no bytes, so the callers below treat it like the end of the file.
  const auto bytes = [&](qint64 at, qint64 n) {
    QByteArray out(n, '\0');
    qint64 got = 0;
    if (FileBytes::ReadAt(fd, out.data(), n, at, &got) != 0) got = 0;
    out.truncate(got);
    return out;
  };
  // Returns a copy of the layout, with the blocks accepted so far, so `noAudio` and `tooLarge`
  // have to be set before the call.
  const auto damaged = [&](const QString& why) {
    layout.damage = why;
    return layout;
  };
  if (bytes(start, 4) != "fLaC") return damaged(Tr("no FLAC stream mark"));
  qint64 pos = start + 4;
  for (bool last = false; !last;) {
    const QByteArray head = bytes(pos, 4);
    if (head.size() < 4) return damaged(Tr("the FLAC metadata ends before its last block"));
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const int type = h[0] & 0x7f;
    last = h[0] & 0x80;
    const qint64 data = Be24(h + 1);
    // Types up to 126 are kept for later kinds of blocks, which readers step over; 127 is none.
    if (layout.blocks.isEmpty() ? type != StreamInfo : (type == 127 || type == StreamInfo)) {
      if (layout.blocks.isEmpty()) return damaged(Tr("the FLAC stream does not begin with its stream information"));
      // This header was reached through the size of the block before it, so that block is the one
      // named as damaged.
      const Block& before = layout.blocks.last();
      return damaged(Tr("the FLAC %1 block at byte %2 declares %3 bytes, which do not end where the next block begins")
                         .arg(BlockName(before.type))
                         .arg(before.offset)
                         .arg(before.size));
    }
    if (pos + 4 + data > size)
      return damaged(Tr("the FLAC %1 block at byte %2 runs past the end of the file").arg(BlockName(type)).arg(pos));
    // The budget counts from the stream mark, with the mark and the headers included.
    if (pos + 4 + data - start > budget) {
      layout.tooLarge = true;
      return damaged(Tr("the FLAC metadata is too large to read"));
    }
    if (type == StreamInfo && data != 34)
      return damaged(Tr("the FLAC stream information block declares %1 bytes instead of 34").arg(data));
    if (type == VorbisComment || type == Picture) {
      // Read after the checks against file size and budget, which bound how much memory a declared
      // size can claim.
      const QByteArray contents = bytes(pos + 4, data);
      if (type == VorbisComment ? !CommentFields(contents, nullptr, nullptr) : !PictureFits(contents))
        return damaged(Tr("the FLAC %1 block at byte %2 declares %3 bytes, which its contents do not fill exactly")
                           .arg(BlockName(type))
                           .arg(pos)
                           .arg(data));
    }
    // Appended once its checks have passed, so `blocks.last()` in the messages is the block before
    // the failure.
    layout.blocks.append({type, pos, data});
    pos += 4 + data;
  }
  const QByteArray frame = bytes(pos, 2);
  if (frame.isEmpty()) {
    layout.noAudio = true;
    return damaged(Tr("no audio frame follows the FLAC metadata"));
  }
  // A frame begins with a 14-bit sync code and a zero bit. The mask leaves out the lowest bit,
  // which tells fixed from variable block sizes, so both ff f8 and ff f9 pass.
  if (frame.size() < 2 || uchar(frame[0]) != 0xff || (uchar(frame[1]) & 0xfe) != 0xf8) {
    const Block& before = layout.blocks.last();
    return damaged(Tr("the FLAC %1 block at byte %2 declares %3 bytes, which do not end where the first frame begins")
                       .arg(BlockName(before.type))
                       .arg(before.offset)
                       .arg(before.size));
  }
  layout.audio = pos;
  return layout;
}

// Needs a readable layout and the `metadata` bytes it describes, beginning at the stream mark.
QByteArray WithLyrics(const Layout& layout, const QByteArray& metadata, const QString& lyrics,
                      const QList<QByteArray>& carried, QString* failure) {
  struct Part {
    int type;
    QByteArray data;
  };
  QList<Part> parts;
  // Block offsets count from the start of the file, `metadata` from the mark, and 4 steps over the
  // header. The first block's data thus begins at byte 8.
  for (const Block& b : layout.blocks) parts.append({b.type, metadata.mid(b.offset - layout.start + 4, b.size)});

  // How many bytes the blocks grow by, negative when they shrink; a new block's header counts too.
  qint64 delta = 0;
  auto comment = std::find_if(parts.begin(), parts.end(), [](const Part& p) { return p.type == VorbisComment; });
  if (comment == parts.end()) {
    const QByteArray data = CommentWithLyrics("Quavero", carried, lyrics);
    delta = 4 + data.size();
    // Goes in second place, because the stream information has to stay first.
    comment = parts.insert(parts.begin() + 1, {VorbisComment, data});
  } else {
    // The lyrics go where the first block's first lyrics field stood (or after its last field); every
    // other lyrics field, in this block or a later one, goes.
    for (auto block = comment; block != parts.end(); ++block) {
      if (block->type != VorbisComment) continue;
      QByteArray vendor;
      QList<QByteArray> fields;
      CommentFields(block->data, &vendor, &fields);
      if (block != comment) fields.removeIf(IsLyrics);
      const QByteArray data =
          block == comment ? CommentWithLyrics(vendor, fields, lyrics) : CommentData(vendor, fields);
      delta += data.size() - block->data.size();
      block->data = data;
    }
  }
  if (std::any_of(parts.cbegin(), parts.cend(), [](const Part& p) { return p.data.size() > kMaxBlock; })) {
    if (failure) *failure = Tr("the lyrics do not fit into the FLAC comment block");
    return QByteArray();
  }
  // The first padding block takes up the difference; one that is too small gets fresh room.
  const auto padding = std::find_if(parts.begin(), parts.end(), [](const Part& p) { return p.type == Padding; });
  if (padding != parts.end()) {
    const qint64 left = padding->data.size() - delta;
    // Padding of 1000 bytes with a growth of 300 becomes 700, and the metadata keeps its length,
    // so the audio can stay where it is. Otherwise the length changes.
    padding->data = QByteArray(left >= 0 && left <= kMaxBlock ? left : kFreshPadding, '\0');
  } else if (delta <= -4) {
    // With no padding block, a shrinkage of 20 bytes becomes a 4-byte header and 16 zeros. Less
    // than 4 bytes cannot hold a header, so the metadata then gets shorter.
    parts.append({Padding, QByteArray(-delta - 4, '\0')});
  }
  QByteArray out = "fLaC";
  // The last-block bit is set anew by position, since an added block may have become the last.
  for (qsizetype i = 0; i < parts.size(); ++i) out += Rendered(parts[i].type, i == parts.size() - 1, parts[i].data);
  return out;
}

}  // namespace trackfile::FlacBlocks
