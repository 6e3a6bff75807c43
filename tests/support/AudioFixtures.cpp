/*
 * Builds small audio files in memory, tags included, and reads files back through ffmpeg, ffprobe
 * and mutagen so that tests can compare what other programs see. The helpers in the inner
 * namespace make single fields, blocks, pages and boxes; the functions after them join these into
 * whole files, working from the inside out because each size has to count finished bytes. Most of
 * the audio is patterned filler, so only structure and tags are meaningful there; Encoded makes
 * real sound with ffmpeg. When an outside program fails, the helper records a test failure and
 * returns an empty result instead of stopping the test.
 */
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "support/AudioBytes.h"
#include "util/TextCodec.h"

namespace testsupport::audio {

namespace bytes {

QByteArray LittleEndian32(quint32 v) {
  QByteArray out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// A repeatable pattern that depends only on size and seed; seed 0 starts 0, 31, 62, 93, 124, 27.
// The mask keeps each byte below 0x80, so filler can't contain the 0xff that opens an MPEG or FLAC
// frame and be mistaken for one.
QByteArray Filler(int size, int seed) {
  QByteArray out(size, '\0');
  for (int i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + seed) & 0x7f);
  return out;
}

QByteArray Be16(quint16 v) {
  QByteArray out(2, '\0');
  out[0] = static_cast<char>(v >> 8);
  out[1] = static_cast<char>(v & 0xff);
  return out;
}

// ID3's size form: four bytes of seven bits, highest first, with the top bit of each clear. 300 is
// 2 * 128 + 44 and becomes 00 00 02 2C. Bits above the 28th are lost.
QByteArray SyncSafe(quint32 n) {
  QByteArray out;
  for (int shift : {21, 14, 7, 0}) out.append(static_cast<char>((n >> shift) & 0x7f));
  return out;
}

// Vendor, entry count and NAME=value entries, each text preceded by its little-endian byte length,
// which is counted after the UTF-8 conversion. Vorbis wants a framing bit behind this block;
// OggVorbis adds it itself, since the other formats have none.
QByteArray XiphComment(const Fields& fields) {
  const QByteArray vendor = "Quavero test vendor";
  QByteArray out = LittleEndian32(vendor.size()) + vendor + LittleEndian32(fields.size());
  for (const auto& [name, value] : fields) {
    const QByteArray entry = name.toUtf8() + '=' + value.toUtf8();
    out += LittleEndian32(entry.size()) + entry;
  }
  return out;
}

// --- Ogg ---

quint32 OggCrc(const QByteArray& page) {
  // Ogg's own checksum runs from the highest bit, starts at zero and has no final inversion, so
  // zlib's CRC-32 can't stand in for it. The page's checksum field must be zero while this runs.
  quint32 crc = 0;
  for (char c : page) {
    crc ^= static_cast<quint32>(static_cast<quint8>(c)) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// Puts whole packets on one page. A packet's length is written as a run of 255s and a final
// smaller byte that ends it: 300 gives 255, 45, and exactly 255 gives 255, 0. The number of these
// bytes is itself stored in one byte, so the packets of a page may need at most 255 of them.
QByteArray OggPage(const QList<QByteArray>& packets, quint8 type, quint64 granule, quint32 sequence, quint32 serial) {
  QByteArray lacing, body;
  for (const QByteArray& p : packets) {
    qsizetype left = p.size();
    while (left >= 255) {
      lacing.append(static_cast<char>(255));
      left -= 255;
    }
    lacing.append(static_cast<char>(left));
    body += p;
  }
  QByteArray page = "OggS";
  page.append('\0');
  page.append(static_cast<char>(type));
  for (int i = 0; i < 8; ++i) page.append(static_cast<char>((granule >> (8 * i)) & 0xff));
  page += LittleEndian32(serial) + LittleEndian32(sequence) + LittleEndian32(0);
  page.append(static_cast<char>(lacing.size()));
  page += lacing + body;
  // The checksum covers the finished page with zeros in its own place, so it can only be filled in
  // now. It sits at offset 22, after the mark (4), version (1), type (1), granule (8), serial (4)
  // and sequence (4).
  const QByteArray crc = LittleEndian32(OggCrc(page));
  page.replace(22, 4, crc);
  return page;
}

// Pages of one logical stream, the first and last marked as such.
QByteArray OggStream(const QList<QList<QByteArray>>& pages, const QList<quint64>& granules, quint32 serial = 0x5156u) {
  QByteArray out;
  for (qsizetype i = 0; i < pages.size(); ++i) {
    // 0x02 marks the first page of the stream and 0x04 the last; a stream of a single page gets
    // both, 0x06. There must be a granule for each page.
    const quint8 type = (i == 0 ? 0x02 : 0) | (i == pages.size() - 1 ? 0x04 : 0);
    out += OggPage(pages[i], type, granules[i], static_cast<quint32>(i), serial);
  }
  return out;
}

// --- FLAC ---

QByteArray FlacBlock(int type, bool last, const QByteArray& data) {
  // The top bit of the first byte marks the last metadata block, and a reader expects audio right
  // behind that one. The length has three bytes, hence the dropped high byte, so the data must
  // stay below 16 MiB.
  QByteArray h(1, static_cast<char>((last ? 0x80 : 0) | type));
  h += BigEndian32(data.size()).mid(1);
  return h + data;
}

QByteArray FlacStreamInfo() {
  // Four values share these 64 bits: 20 for the sample rate, 3 for channels less one, 5 for bits
  // per sample less one, and 36 for the sample count. Here that is 44100 Hz, 2 channels, 16 bits
  // and 44100 samples, one second. The zeros around them leave the frame sizes and the audio's MD5
  // unknown, and the block comes to its fixed 34 bytes.
  const quint64 packed = (quint64(44100) << 44) | (quint64(1) << 41) | (quint64(15) << 36) | quint64(44100);
  QByteArray info = Be16(4096) + Be16(4096) + QByteArray(6, '\0');
  for (int i = 7; i >= 0; --i) info.append(static_cast<char>((packed >> (8 * i)) & 0xff));
  return info + QByteArray(16, '\0');
}

// Opens with FLAC's sync code and goes on with filler, so it marks where the audio begins but
// holds no sound to decode.
QByteArray FlacFrame(int seed) {
  return QByteArray("\xff\xf8\x69\x08", 4) + Filler(300, seed);
}

// --- APE tag ---

QByteArray ApeTagBytes(const Fields& items) {
  QByteArray body;
  for (const auto& [key, value] : items) {
    const QByteArray v = value.toUtf8();
    body += LittleEndian32(v.size()) + LittleEndian32(0) + key.toLatin1() + '\0' + v;
  }
  // The same 32 bytes serve as header and footer, told apart by the flags: the top bit says that
  // the tag has a header, and 0x20000000 that this is the header. The size counts the items and
  // the footer but not the header, hence the 32.
  const auto frame = [&](quint32 flags) -> QByteArray {
    return QByteArray("APETAGEX") + LittleEndian32(2000) + LittleEndian32(body.size() + 32) +
           LittleEndian32(items.size()) + LittleEndian32(flags) + QByteArray(8, '\0');
  };
  return frame(0xA0000000u) + body + frame(0x80000000u);
}

// --- MP4 ---

QByteArray Atom(const char* name, const QByteArray& payload) {
  return BigEndian32(8 + payload.size()) + QByteArray(name, 4) + payload;
}

// A box whose payload starts with a version byte and three flag bytes, all zero here. A box that
// needs flags set has to go through Atom and write them itself.
QByteArray FullAtom(const char* name, const QByteArray& payload) {
  return Atom(name, QByteArray(4, '\0') + payload);
}

// The identity matrix in 36 bytes. The first two ones are 16.16 fixed point, 0x10000, while the
// last is 2.30, which makes it 0x40000000.
QByteArray Matrix() {
  return BigEndian32(0x10000) + QByteArray(12, '\0') + BigEndian32(0x10000) + QByteArray(12, '\0') +
         BigEndian32(0x40000000);
}

// A movie box of one sound track whose one chunk is at `chunkOffset`, with `udta` (a whole box, or nothing).
QByteArray Moov(const QByteArray& udta, quint32 chunkOffset) {
  const QByteArray mvhd =
      FullAtom("mvhd", BigEndian32(0) + BigEndian32(0) + BigEndian32(1000) + BigEndian32(1000) + BigEndian32(0x10000) +
                           Be16(0x100) + QByteArray(10, '\0') + Matrix() + QByteArray(24, '\0') + BigEndian32(2));
  // Made with Atom because the flags aren't zero: 7 marks the track as enabled and used in the
  // movie and its preview. The 1000 is the duration in the movie's time scale of 1000 a second.
  const QByteArray tkhd =
      Atom("tkhd", BigEndian32(7) + BigEndian32(0) + BigEndian32(0) + BigEndian32(1) + BigEndian32(0) +
                       BigEndian32(1000) + QByteArray(8, '\0') + Be16(0) + Be16(0) + Be16(0x100) + Be16(0) + Matrix() +
                       BigEndian32(0) + BigEndian32(0));
  const QByteArray mdhd = FullAtom(
      "mdhd", BigEndian32(0) + BigEndian32(0) + BigEndian32(44100) + BigEndian32(2048) + Be16(0x55c4) + Be16(0));
  const QByteArray hdlr =
      FullAtom("hdlr", BigEndian32(0) + QByteArray("soun") + QByteArray(12, '\0') + QByteArray(1, '\0'));
  // AAC LC, 44.1 kHz, two channels, as an encoder describes it.
  const QByteArray esds = FullAtom("esds", QByteArray("\x03\x19\0\0\0"
                                                      "\x04\x11\x40\x15\0\0\0\0\x01\xf4\0\0\x01\xf4\0"
                                                      "\x05\x02\x12\x10"
                                                      "\x06\x01\x02",
                                                      27));
  // The sample rate is 16.16 fixed point. 44100 shifted by 16 is above the range of a signed int,
  // so the unsigned suffix is needed.
  const QByteArray mp4a = Atom("mp4a", QByteArray(6, '\0') + Be16(1) + QByteArray(8, '\0') + Be16(2) + Be16(16) +
                                           Be16(0) + Be16(0) + BigEndian32(44100u << 16) + esds);
  // Two samples of 1024 frames and 8 bytes each, both in the one chunk. The frames add up to the
  // 2048 in mdhd and the bytes to 16, so a change here must be matched there and in the audio
  // passed to Mp4File.
  const QByteArray stbl =
      Atom("stbl", FullAtom("stsd", BigEndian32(1) + mp4a) +
                       FullAtom("stts", BigEndian32(1) + BigEndian32(2) + BigEndian32(1024)) +
                       FullAtom("stsc", BigEndian32(1) + BigEndian32(1) + BigEndian32(2) + BigEndian32(1)) +
                       FullAtom("stsz", BigEndian32(0) + BigEndian32(2) + BigEndian32(8) + BigEndian32(8)) +
                       FullAtom("stco", BigEndian32(1) + BigEndian32(chunkOffset)));
  const QByteArray dinf = Atom("dinf", FullAtom("dref", BigEndian32(1) + Atom("url ", BigEndian32(1))));
  const QByteArray minf = Atom("minf", FullAtom("smhd", BigEndian32(0)) + dinf + stbl);
  const QByteArray trak = Atom("trak", tkhd + Atom("mdia", mdhd + hdlr + minf));

  return Atom("moov", mvhd + trak + udta);
}

// The 1 is the type code for UTF-8 text and the 0 after it the locale; the value follows without a
// terminator, since the box size ends it.
QByteArray TextItem(const char* name, const QByteArray& value) {
  return Atom(name, Atom("data", BigEndian32(1) + BigEndian32(0) + value));
}

// The user data box of an iTunes-style tag holding `items`, with `after` behind the item list in its meta
// box and `beside` behind the meta box.
QByteArray Udta(const QByteArray& items, const QByteArray& after, const QByteArray& beside) {
  const QByteArray metaHdlr = FullAtom(
      "hdlr", BigEndian32(0) + QByteArray("mdir") + QByteArray("appl") + QByteArray(8, '\0') + QByteArray(1, '\0'));
  return Atom("udta", FullAtom("meta", metaHdlr + Atom("ilst", items) + after) + beside);
}

QByteArray TitleArtistItems(const QString& title, const QString& artist) {
  // The track number is binary, type 0: number 3 of 10 between two unused fields.
  const QByteArray trkn =
      Atom("trkn", Atom("data", BigEndian32(0) + BigEndian32(0) + Be16(0) + Be16(3) + Be16(10) + Be16(0)));
  return TextItem("\251nam", title.toUtf8()) + TextItem("\251ART", artist.toUtf8()) + trkn;
}

// ftyp, moov, then the media data; the chunk offset points into it.
QByteArray Mp4File(const QByteArray& udta, const QByteArray& audio) {
  const QByteArray ftyp = Atom("ftyp", QByteArray("M4A ") + BigEndian32(0) + QByteArray("M4A mp42isom"));
  // The chunk offset lies inside a box that comes before the audio, so the movie box is built once
  // with 0 just to be measured. The offset has a fixed width, so the second build has the same
  // size. The 8 steps over the header of mdat.
  const quint32 audioAt = static_cast<quint32>(ftyp.size() + Moov(udta, 0).size() + 8);
  return ftyp + Moov(udta, audioAt) + Atom("mdat", audio);
}

}  // namespace bytes

using namespace bytes;

// A stream of version 3.99 as its encoder lays it out: the descriptor, the header (one frame of half a
// second at 44.1 kHz, 16 bits, stereo), the seek table, the frame; no WAV header kept.
QByteArray MonkeysAudio() {
  const QByteArray frame = Filler(600, 11);
  // The sizes listed here must match what follows: 52 for the descriptor itself, 24 for the
  // header, 4 for a seek table of one entry, then 0 for the WAV header and the length of the frame
  // data.
  const QByteArray descriptor = QByteArray("MAC \x96\x0f\0\0", 8) + LittleEndian32(52) + LittleEndian32(24) +
                                LittleEndian32(4) + LittleEndian32(0) + LittleEndian32(frame.size()) +
                                LittleEndian32(0) + LittleEndian32(0) + QByteArray(16, '\0');
  const QByteArray header = QByteArray("\xd0\x07\x20\x00", 4) + LittleEndian32(73728) + LittleEndian32(22050) +
                            LittleEndian32(1) + QByteArray("\x10\x00\x02\x00", 4) + LittleEndian32(44100);
  // The one seek entry is the frame's position, 52 + 24 + 4 = 80, counted from the start of these
  // bytes. It's right only while nothing is put in front of them.
  return descriptor + header + LittleEndian32(52 + 24 + 4) + frame;
}

QByteArray BigEndian32(quint32 v) {
  QByteArray out(4, '\0');
  for (int i = 0; i < 4; ++i) out[3 - i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// Four bytes must be available from the given position. The cast to unsigned matters: a plain char
// of 0x80 or more could be sign-extended and overwrite the higher bytes already gathered.
quint32 ReadBigEndian32(const QByteArray& b, qint64 at) {
  quint32 v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<quint8>(b.at(at + i));
  return v;
}

quint32 ReadLittleEndian32(const QByteArray& b, qint64 at) {
  quint32 v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<quint8>(b.at(at + i));
  return v;
}

// Encoding 0 writes Latin-1, which can't hold other characters; any other value is treated as 1,
// UTF-16 with a little-endian byte order mark. Characters beyond 16 bits go out as their two
// surrogates. No terminator is added.
QByteArray Id3Text(const QString& text, int encoding) {
  if (encoding == 0) return QByteArray(1, '\0') + text.toLatin1();
  QByteArray out(1, '\1');
  out += QByteArray("\xff\xfe", 2);
  for (QChar c : text) {
    out.append(static_cast<char>(c.unicode() & 0xff));
    out.append(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

QByteArray Id3Lyrics(const QString& text, const QByteArray& language) {
  // Encoding, language, empty description (BOM and terminator), then the text.
  return QByteArray(1, '\1') + language + QByteArray("\xff\xfe\0\0", 4) + Id3Text(text, 1).mid(1);
}

// Joins the frames and padding under one header. Version 2.2 has three-letter ids, three-byte
// sizes and no flags, so the ids passed must suit the version, and flags given for 2.2 are
// ignored.
QByteArray Id3Tag(int major, const QList<Id3Frame>& frames, int padding) {
  QByteArray body;
  for (const Id3Frame& f : frames) {
    const quint32 n = static_cast<quint32>(f.payload.size());
    if (major == 2) {
      body += f.id + BigEndian32(n).mid(1) + f.payload;
      continue;
    }
    // Version 2.4 spreads the size over seven bits a byte, while 2.3 writes it plainly. For 300,
    // 0x2c stays and 600 & 0x7f00 adds 0x200, giving 0x22c; 2.3 writes 0x12c. Below 128 both look
    // the same, so only longer frames tell the versions apart.
    const quint32 size =
        major == 4 ? ((n & 0x7f) | ((n << 1) & 0x7f00) | ((n << 2) & 0x7f0000) | ((n << 3) & 0x7f000000)) : n;
    body += f.id + BigEndian32(size) + Be16(f.flags) + f.payload;
  }
  body += QByteArray(padding, '\0');
  QByteArray header = "ID3";
  header.append(static_cast<char>(major));
  header.append('\0');
  header.append('\0');
  // The tag's own size is in the seven-bit form whatever the version. It counts the padding but
  // not these ten header bytes.
  return header + SyncSafe(body.size()) + body;
}

Id3Frame Id3Compressed(int major, const QByteArray& id, const QByteArray& payload) {
  const QByteArray packed = qCompress(payload);  // the unpacked size, big-endian, then zlib's stream
  // Version 2.3 wants the unpacked size as a plain big-endian number before the zlib stream, which
  // is just what qCompress returns. Version 2.4 wants it in the seven-bit form, so Qt's four bytes
  // are replaced, and its flags name both the compression (0x08) and the length field (0x01).
  if (major == 3) return {id, packed, 0x0080};
  return {id, SyncSafe(payload.size()) + packed.mid(4), 0x0009};
}

// Puts a zero behind each 0xff that could be read as the start of an MPEG frame or that already
// has a zero behind it: FF FB becomes FF 00 FB, FF 00 becomes FF 00 00, and FF 41 stays. An 0xff
// at the very end gets one too. Everything behind the first ten bytes is treated as tag, so no
// audio may follow it.
QByteArray Unsynchronised(const QByteArray& tag) {
  QByteArray body;
  const QByteArray in = tag.mid(10);
  for (qsizetype i = 0; i < in.size(); ++i) {
    body.append(in.at(i));
    const bool next = i + 1 < in.size();
    if (static_cast<quint8>(in.at(i)) == 0xff &&
        (!next || static_cast<quint8>(in.at(i + 1)) >= 0xe0 || in.at(i + 1) == 0))
      body.append('\0');
  }
  QByteArray header = tag.left(6);
  // Sets the header flag that tells a reader to take the zeros out again; the size is then that of
  // the longer body.
  header[5] = static_cast<char>(header.at(5) | 0x80);
  return header + SyncSafe(body.size()) + body;
}

QByteArray WithExtendedHeader(const QByteArray& tag) {
  const int major = tag.at(3);
  // ID3v2.3: its size without the size itself, flags, the size of the padding; ID3v2.4: its whole size,
  // one byte of flags, and no flag set.
  const QByteArray extended =
      major == 3 ? BigEndian32(6) + QByteArray(6, '\0') : SyncSafe(6) + QByteArray("\x01\x00", 2);
  QByteArray header = tag.left(6);
  // Announces the extended header, which must come straight after the ten header bytes. The new
  // size counts it: ten bytes more for version 2.3, six for 2.4.
  header[5] = static_cast<char>(header.at(5) | 0x40);
  const QByteArray body = extended + tag.mid(10);
  return header + SyncSafe(body.size()) + body;
}

QByteArray Id3v1(const QString& title, const QString& artist) {
  return Id3v1(title, artist, QString(), QStringLiteral("2024"), QString(), 5, 12);
}

QByteArray Id3v1(const QString& title, const QString& artist, const QString& album, const QString& year,
                 const QString& comment, int track, int genre) {
  // Pads with zeros and cuts what is too long, so that the tag comes to exactly 128 bytes; readers
  // look for it at that distance from the end. The comment has 28 bytes rather than 30 because a
  // zero and the track number take the last two.
  auto field = [](const QString& s, int size) -> QByteArray { return s.toLatin1().leftJustified(size, '\0', true); };
  return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + field(comment, 28) +
         QByteArray(1, '\0') + QByteArray(1, static_cast<char>(track)) + QByteArray(1, static_cast<char>(genre));
}

// The same layout for text that is already encoded, such as in a Japanese code page. Fields are
// cut by bytes, so a cut can fall inside a character. The 29 zeros are an empty comment and the
// zero before the track number.
QByteArray Id3v1Bytes(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                      const QByteArray& year, int track, int genre) {
  auto field = [](const QByteArray& s, int size) { return s.leftJustified(size, '\0', true); };
  return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + QByteArray(29, '\0') +
         QByteArray(1, static_cast<char>(track)) + QByteArray(1, static_cast<char>(genre));
}

QByteArray Id3TextWithoutBom(const QString& text) {
  // Cuts off three bytes, the encoding and the byte order mark, and puts the encoding back, which
  // leaves little-endian UTF-16 that doesn't say so.
  return QByteArray(1, '\1') + Id3Text(text, 1).mid(3);
}

QByteArray MpegAudio() {
  QByteArray out;
  // The header stands for 128 kbit/s at 44.1 kHz without padding, a frame of 144 * 128000 / 44100
  // = 417 bytes. Header and filler are 4 + 413, so a reader that steps by frame length lands on
  // the next header.
  for (int i = 0; i < 6; ++i) out += QByteArray("\xff\xfb\x90\x64", 4) + Filler(413, i);
  return out;
}

QByteArray Flac(const Fields& comments) {
  // The stream information has to be the first block. The comments stand between an application
  // block and 64 bytes of padding, so a rewrite of them has neighbours to keep and room to grow
  // into.
  return "fLaC" + FlacBlock(0, false, FlacStreamInfo()) + FlacBlock(2, false, "qvts" + Filler(12, 3)) +
         FlacBlock(4, false, XiphComment(comments)) + FlacBlock(1, true, QByteArray(64, '\0')) + FlacFrame(9);
}

QByteArray OggVorbis(const Fields& comments) {
  const QByteArray ident = QByteArray("\x01vorbis") + LittleEndian32(0) + QByteArray(1, '\2') + LittleEndian32(44100) +
                           LittleEndian32(0) + LittleEndian32(128000) + LittleEndian32(0) + QByteArray("\xb8\x01", 2);
  // The last byte is Vorbis's framing bit. This packet shares its page with the setup packet, so
  // comments of another length move the setup data as well.
  const QByteArray comment = QByteArray("\x03vorbis") + XiphComment(comments) + QByteArray(1, '\1');
  const QByteArray setup = QByteArray("\x05vorbis") + Filler(40, 5);
  return OggStream({{ident}, {comment, setup}, {Filler(90, 1), Filler(300, 2)}, {Filler(70, 4)}}, {0, 0, 1024, 2048});
}

QByteArray OggOpus(const Fields& comments) {
  const QByteArray head =
      QByteArray("OpusHead\x01\x02", 10) + Be16(0x3801) + LittleEndian32(48000) + QByteArray(3, '\0');
  const QByteArray tags = "OpusTags" + XiphComment(comments);
  return OggStream({{head}, {tags}, {Filler(120, 1), Filler(80, 2)}, {Filler(70, 4)}}, {0, 0, 1272, 2232});
}

QByteArray OggSpeex(const Fields& comments) {
  QByteArray head = QByteArray("Speex   ") + QByteArray("1.2.0").leftJustified(20, '\0');
  // The 80 is the length of this header, 8 + 20 + 13 * 4, and 0xffffffff is a bit rate of -1,
  // unknown. With 320 samples a frame, two packets give granule 640 and the third 960.
  for (quint32 v : {1u, 80u, 16000u, 1u, 4u, 1u, 0xffffffffu, 320u, 0u, 1u, 0u, 0u, 0u}) head += LittleEndian32(v);
  return OggStream({{head}, {XiphComment(comments)}, {Filler(60, 1), Filler(60, 2)}, {Filler(70, 4)}},
                   {0, 0, 640, 960});
}

QByteArray OggFlacMapping(quint16 headerPackets) {
  // The literal is split because the F of FLAC would otherwise be read as part of the hex escape.
  // The number behind it counts the header packets still to come, which must agree with the pages
  // the caller adds.
  return QByteArray(
             "\x7f"
             "FLAC\x01\x00",
             7) +
         Be16(headerPackets) + "fLaC" + FlacBlock(0, false, FlacStreamInfo());
}

QByteArray OggFlac(const Fields& comments) {
  // Two header packets follow the first, comments and padding, each on a page of its own. The
  // granules fit blocks of 4096 samples: two frames make 8192 and the third 12288.
  return OggStream({{OggFlacMapping(2)},
                    {FlacBlock(4, false, XiphComment(comments))},
                    {FlacBlock(1, true, QByteArray(64, '\0'))},
                    {FlacFrame(1), FlacFrame(2)},
                    {FlacFrame(4)}},
                   {0, 0, 0, 8192, 12288});
}

QByteArray OggFlacCommentLast(const Fields& comments) {
  // Here the comment block itself carries the last-block mark, and there is no padding behind it
  // to take up a change of length.
  return OggStream(
      {{OggFlacMapping(1)}, {FlacBlock(4, true, XiphComment(comments))}, {FlacFrame(1), FlacFrame(2)}, {FlacFrame(4)}},
      {0, 0, 8192, 12288});
}

QByteArray Ape(const Fields& items) {
  // The APE tag lies between the audio and a 128-byte ID3v1 tag, so it doesn't end the file. That
  // last tag reads Title and Artist whatever the items say.
  return MonkeysAudio() + ApeTagBytes(items) + Id3v1(QStringLiteral("Title"), QStringLiteral("Artist"));
}

QByteArray WavPack(const Fields& items) {
  const QByteArray audio = Filler(600, 12);
  // The block size leaves out the mark and the size field: the header has 32 bytes, so 24 of them
  // count, and with 600 of audio that gives 624. The tag starts right behind the block.
  return "wvpk" + LittleEndian32(24 + audio.size()) + Be16(0x1004) + QByteArray(22, '\0') + audio + ApeTagBytes(items);
}

QByteArray Asf() {
  const auto object = [](const char* guid, const QByteArray& data) -> QByteArray {
    QByteArray size(8, '\0');
    // An object's size is eight little-endian bytes and includes the 24 of its own id and size.
    for (int i = 0; i < 8; ++i) size[i] = static_cast<char>(((24 + data.size()) >> (8 * i)) & 0xff);
    return QByteArray(guid, 16) + size + data;
  };
  const QByteArray fileProperties =
      object("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", QByteArray(80, '\0'));
  const QByteArray format = QByteArray("\x61\x01\x02\x00", 4) + LittleEndian32(44100) + LittleEndian32(16000) +
                            QByteArray("\x00\x04\x10\x00\x00\x00", 6);
  const QByteArray streamProperties =
      object("\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65",
             QByteArray("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16) + QByteArray(24, '\0') +
                 LittleEndian32(format.size()) + LittleEndian32(0) + Be16(0x0100) + LittleEndian32(0) + format);
  // The 2 is the number of objects inside the header and must change if one is added or removed.
  const QByteArray header = object("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C",
                                   LittleEndian32(2) + QByteArray("\x01\x02", 2) + fileProperties + streamProperties);
  const QByteArray data = object(
      "\x36\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C",
      QByteArray(16, '\0') + LittleEndian32(2) + LittleEndian32(0) + QByteArray("\x01\x01", 2) + Filler(512, 13));
  return header + data;
}

QByteArray M4a(const QString& title, const QString& artist) {
  // 16 bytes of audio, the two samples of 8 that the movie box describes.
  return Mp4File(Udta(TitleArtistItems(title, artist)), Filler(16, 7));
}

namespace {

// The file after a mutagen-based tagger's save of it: a Python script run on it, `arguments` after its path.
QByteArray Tagged(const QString& path, const char* tagger, const QStringList& arguments) {
  QProcess python;
  // With -c the script sees the path as its first argument and the others after it. It has to save
  // in place, because the same path is read back afterwards.
  python.start(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral("-c"), QString::fromUtf8(tagger), path} + arguments);
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    ADD_FAILURE() << "the tagger did not save " << path.toStdString() << ": "
                  << python.readAllStandardError().toStdString();
    return QByteArray();
  }
  return ReadFile(path);
}

}  // namespace

QByteArray Encoded(const char* extension, const QStringList& arguments, const char* tagger,
                   const QStringList& taggerArguments, double seconds) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("encoded.") + QLatin1String(extension));
  QProcess ffmpeg;
  // The caller's arguments come after the input, so ffmpeg applies them to the output, and the
  // extension of the path picks the container. The folder vanishes on return, which is why the
  // bytes are handed back and not the path.
  ffmpeg.start(QStringLiteral("ffmpeg"),
               QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)} +
                   arguments +
                   QStringList{QStringLiteral("-metadata"), QStringLiteral("title=Night"), QStringLiteral("-metadata"),
                               QStringLiteral("artist=Artist"), path});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
    ADD_FAILURE() << "ffmpeg did not make a ." << extension << ": " << ffmpeg.readAllStandardError().toStdString();
    return QByteArray();
  }
  return tagger ? Tagged(path, tagger, taggerArguments) : ReadFile(path);
}

QByteArray TaggedBy(const QByteArray& file, const char* extension, const char* tagger, const QStringList& arguments) {
  QTemporaryDir dir;
  return Tagged(WriteFile(dir.path(), QStringLiteral("tagged.") + QLatin1String(extension), file), tagger, arguments);
}

QByteArray ApeTag(const Fields& items) {
  return ApeTagBytes(items);
}

// Renews the checksum of one page after its bytes were changed in place. The position must be that
// of the page's first byte, with the whole page present; the page's length is found by adding up
// its segment table.
void SetOggChecksum(QByteArray& stream, qint64 pageAt) {
  const int segments = static_cast<quint8>(stream.at(pageAt + 26));
  qint64 size = 27 + segments;
  for (int i = 0; i < segments; ++i) size += static_cast<quint8>(stream.at(pageAt + 27 + i));
  QByteArray page = stream.mid(pageAt, size);
  page.replace(22, 4, LittleEndian32(0));
  stream.replace(pageAt + 22, 4, LittleEndian32(OggCrc(page)));
}

// Rebuilds packets from segments: one of 255 bytes means that more follows, a shorter one ends the
// packet. The part gathered so far is kept from page to page, so a packet may span several. Serial
// numbers aren't compared, so it suits a single logical stream; reading stops where no page
// begins, and an unfinished packet is dropped.
QList<QByteArray> OggPackets(const QByteArray& stream) {
  QList<QByteArray> packets;
  QByteArray current;
  qint64 pos = 0;
  while (pos + 27 <= stream.size() && stream.mid(pos, 4) == "OggS") {
    const int segments = static_cast<quint8>(stream.at(pos + 26));
    qint64 body = pos + 27 + segments;
    for (int i = 0; i < segments; ++i) {
      const int len = static_cast<quint8>(stream.at(pos + 27 + i));
      current += stream.mid(body, len);
      body += len;
      if (len < 255) {
        packets.append(current);
        current.clear();
      }
    }
    pos = body;
  }
  return packets;
}

QStringList OtherReadersTags(const QString& path) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("quiet"),
                                          QStringLiteral("-show_entries"), QStringLiteral("format_tags:stream_tags"),
                                          QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path});
  if (!probe.waitForFinished(30000)) {
    ADD_FAILURE() << "ffprobe did not run on " << path.toStdString();
    return {};
  }
  QStringList tags;
  // Leaves out a line with "lyrics" in either its key or its value. The value is taken from the
  // first equals sign to the end, so later ones survive: TITLE=a=b becomes title=a=b.
  for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
    if (!line.contains(QStringLiteral("lyrics"), Qt::CaseInsensitive))
      tags.append(line.section(u'=', 0, 0).toLower() + u'=' + line.section(u'=', 1));  // its keys know no case
  return tags;
}

QStringList OtherReadersLyrics(const QString& path) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("quiet"),
                                          QStringLiteral("-show_entries"), QStringLiteral("format_tags:stream_tags"),
                                          QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path});
  EXPECT_TRUE(probe.waitForFinished(30000));
  QStringList values;
  // Only the key is searched here, and for a part of it, which also finds keys with a language
  // behind them such as lyrics-eng.
  for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
    if (line.section(u'=', 0, 0).contains(QStringLiteral("lyrics"), Qt::CaseInsensitive))
      values << line.section(u'=', 1);
  return values;
}

namespace {

// The first argument is the file and an optional second one picks what the script prints. After a
// failure the output is empty, so the callers return an empty list or string.
QByteArray RunMutagen(const QStringList& arguments) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral(QV_SOURCE_DIR "/tests/support/mutagen_view.py")} + arguments);
  if (!python.waitForFinished(30000) || python.exitCode() != 0) {
    ADD_FAILURE() << "mutagen did not read " << arguments.value(0).toStdString() << ": "
                  << python.readAllStandardError().toStdString();
    return QByteArray();
  }
  return python.readAllStandardOutput();
}

}  // namespace

// Gives ffmpeg's MD5 of the decoded data rather than of the file, so two files that differ only in
// their tags compare equal.
QByteArray DecodedAudio(const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                          QStringLiteral("-f"), QStringLiteral("md5"), QStringLiteral("-")});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
    ADD_FAILURE() << "ffmpeg did not decode " << path.toStdString() << ": "
                  << ffmpeg.readAllStandardError().toStdString();
    return QByteArray();
  }
  // ffmpeg can end with exit code 0 although it complained about damaged data; at this log level
  // any message is an error, so it fails the test too.
  if (const QByteArray errors = ffmpeg.readAllStandardError(); !errors.isEmpty()) {
    ADD_FAILURE() << "ffmpeg found errors in " << path.toStdString() << ": " << errors.toStdString();
    return QByteArray();
  }
  return ffmpeg.readAllStandardOutput().trimmed();
}

QStringList MutagenTags(const QString& path) {
  return QString::fromUtf8(RunMutagen({path})).split(u'\n', Qt::SkipEmptyParts);
}

QString MutagenLyrics(const QString& path) {
  return QString::fromUtf8(RunMutagen({path, QStringLiteral("lyrics")}));
}

QStringList WithoutId3v1Readings(const QByteArray& file, QStringList lines) {
  // Nothing is removed unless the file ends in an ID3v1 tag and has no ID3v2 tag at its start;
  // only then can the readings come from the old tag. Its year shows up as TDRC, and lines with
  // characters from 0x80 up go whatever their prefix.
  if (file.startsWith("ID3") || !file.right(128).startsWith("TAG")) return lines;
  lines.removeIf([](const QString& line) {
    return line.startsWith(QStringLiteral("id3 TDRC=")) ||
           std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() >= 0x80; });
  });
  return lines;
}

QStringList MutagenEveryLyrics(const QString& path) {
  // Split at zero characters, since lyrics contain line ends of their own.
  return QString::fromUtf8(RunMutagen({path, QStringLiteral("every-lyrics")})).split(QChar(u'\0'), Qt::SkipEmptyParts);
}

::testing::AssertionResult StillShown(const QStringList& was, const QStringList& now) {
  // Checks that each old line is still there; new lines may appear anywhere. Lines marked id3 may
  // change places, and their version line is ignored. The rest must keep their order: a, b is
  // found in x, a, y, b but not in b, a.
  qsizetype at = 0;
  for (const QString& line : was) {
    if (line.startsWith(QStringLiteral("id3 version="))) continue;
    if (line.startsWith(QStringLiteral("id3 "))) {
      if (!now.contains(line)) return ::testing::AssertionFailure() << "gone: " << line.toStdString();
      continue;
    }
    while (at < now.size() && now[at] != line) ++at;
    // Steps past the line just matched, so two equal old lines need two in the new list.
    if (at++ == now.size())
      return ::testing::AssertionFailure() << "gone or moved: " << line.toStdString() << "\nin\n"
                                           << now.join(u'\n').toStdString();
  }
  return ::testing::AssertionSuccess();
}

// The folder must exist, and an old file of that name is replaced. The file is closed on return,
// so its bytes are written out before the caller uses the path. The path comes back even after a
// failure.
QString WriteFile(const QString& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir + '/' + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    ADD_FAILURE() << "cannot write " << path.toStdString();
  return path;
}

// A file that can't be opened reads as empty and records no failure, so a test that cares has to
// check for that itself.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

}  // namespace testsupport::audio
