// Files in the shapes other programs leave them, made here: each shape's bytes, its name and its file's name.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "support/AudioBytes.h"
#include "support/AudioFixtures.h"
#include "util/TextCodec.h"

namespace testsupport::audio {

using namespace bytes;

namespace {

// A picture of one pixel (or of `side` by `side`), drawn here.
QByteArray Picture(int seed, int side = 1) {
  // The image goes through a QBuffer straight into `png`, so the caller gets an encoded PNG file
  // and not raw pixels.
  QImage image(side, side, QImage::Format_RGB32);
  // Only the red part follows the seed: seed 1 gives 40, seed 7 gives 280 % 256 = 24. Seeds 32
  // apart give the same colour, so pictures that a test must tell apart need seeds closer together
  // than that.
  image.fill(QColor(seed * 40 % 256, 90, 160));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Bytes an unsynchronisation must break up: 0xff before a sync and before a zero.
const QByteArray kFalseSyncs("\xff\xe0\xff\x00\xff\xfb\x01", 7);

QByteArray LatinFrame(const char* text) {
  // Id3Text's default encoding puts a 0 byte in front of the text, so "Night" makes a payload of 6
  // bytes and "Artist" one of 7. The shapes that patch frame sizes by offset count on these
  // lengths.
  return Id3Text(QString::fromLatin1(text));
}

// A FLAC picture block's data: its type, a PNG, one pixel of 24 bits.
QByteArray FlacPicture(quint32 type, const QByteArray& png) {
  // In the block's order: type, MIME length and MIME, an empty description, width, height, depth,
  // number of palette colours (0 for none), then the picture's length and bytes. Width and height
  // are fixed at 1, so the PNG must come from Picture with its default side.
  return BigEndian32(type) + BigEndian32(9) + "image/png" + BigEndian32(0) + BigEndian32(1) + BigEndian32(1) +
         BigEndian32(24) + BigEndian32(0) + BigEndian32(png.size()) + png;
}

// The object of this GUID in an ASF header: where it starts.
qint64 AsfObjectAt(const QByteArray& file, const char* guid) {
  // The length is given because a GUID holds zero bytes, at which a plain C string would end. The
  // answer is -1 when the object is missing. Callers add field offsets to it without a check, so
  // the file has to hold the object.
  return file.indexOf(QByteArray(guid, 16));
}

// Joins finished blocks behind the stream mark and puts two audio frames after them. Nothing is
// set here: the caller puts the stream information first and marks the last block itself, since
// the shapes differ in just that.
QByteArray FlacWithBlocks(const QList<QByteArray>& blocks) {
  QByteArray out = "fLaC";
  for (const QByteArray& b : blocks) out += b;
  return out + FlacFrame(9) + FlacFrame(10);
}

// A chunk of a RIFF (little-endian sizes) or IFF (big-endian) file, padded to an even size.
QByteArray Chunk(const char* id, const QByteArray& data, bool bigEndian) {
  // The declared size is that of the data alone. The pad byte after an odd length is not counted:
  // 5 bytes of data declare 5 and take 8 + 5 + 1 = 14 bytes in the file. ChunkAt steps over chunks
  // by the same rule.
  const QByteArray size = bigEndian ? BigEndian32(data.size()) : LittleEndian32(data.size());
  return QByteArray(id, 4) + size + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

QByteArray Riff(const QList<QByteArray>& chunks) {
  // The RIFF size counts the "WAVE" mark and the chunks but not the 8 bytes in front, so it is the
  // file's length less 8. Shapes that append a chunk later set it anew by that sum.
  QByteArray body = "WAVE";
  for (const QByteArray& c : chunks) body += c;
  return "RIFF" + LittleEndian32(body.size()) + body;
}

// The big-endian counterpart of Riff; the type is a parameter because AIFF and AIFC share the FORM
// container. `type` must have four characters.
QByteArray Iff(const char* type, const QList<QByteArray>& chunks) {
  QByteArray body(type, 4);
  for (const QByteArray& c : chunks) body += c;
  return "FORM" + BigEndian32(body.size()) + body;
}

// 16-bit stereo samples at 44.1 kHz (filler, as elsewhere), as a WAV's fmt and data chunks; an AIFF's COMM
// and SSND.
QByteArray WaveFormat() {
  // 16 bytes of data: PCM (1), 2 channels, the sample rate, bytes a second (44100 * 4 = 176400), 4
  // bytes a sample frame and 16 bits a sample. With its header the chunk takes 24 bytes.
  return Chunk("fmt ",
               QByteArray("\x01\x00\x02\x00", 4) + LittleEndian32(44100) + LittleEndian32(44100 * 4) +
                   QByteArray("\x04\x00\x10\x00", 4),
               false);
}
QByteArray AiffCommon(bool compressed) {
  // Channels, sample frames, bits, then the rate as an 80-bit extended float: exponent 0x400e is 2
  // to the 15th, and the mantissa's top bits 0xac44 are 44100. The 2205 frames must agree with the
  // length of kSamples.
  QByteArray common = Be16(2) + BigEndian32(2205) + Be16(16) + QByteArray("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
  // AIFC adds the compression type and its name as a counted string: 0x0e for the 14 letters, and
  // a zero that makes the 15 bytes even.
  if (compressed) common += QByteArray("NONE") + QByteArray("\x0enot compressed\0", 16);
  return Chunk("COMM", common, true);
}
// 2205 sample frames of 4 bytes are 8820 bytes, a twentieth of a second. Like kOldLyrics it is set
// up at program start, so the shapes must not be made from another source file's static
// initialisers, which may run before it.
const QByteArray kSamples = Filler(2205 * 4, 17);

QByteArray ShiftJis(const char* text) {
  // The literal is UTF-8 in the source. The answer is the bare encoded text: a caller that puts it
  // into an ID3v2 frame adds the encoding byte itself, while Id3v1Bytes takes it as it is.
  return TextCodec::Encode(QString::fromUtf8(text), TextCodec::kShiftJIS);
}

// Frames of a tag that holds old lyrics ("old words"), as many taggers leave them.
const QString kOldLyrics = QStringLiteral("old words");

// A mutagen-based tagger's APE tag: the title, artist and album, old lyrics under the name its first
// argument gives (none when empty), a front cover, and another cover (the second argument names it)
// larger than the front one. Its save orders the items by their size.
const char* const kTwoCovers = R"(
import sys
from mutagen.apev2 import APEv2File, APEValue, BINARY
f = APEv2File(sys.argv[1])
if f.tags is None:
    f.add_tags()
f.tags['Title'] = 'Night'
f.tags['Artist'] = 'Artist'
f.tags['Album'] = 'Album'
if sys.argv[2]:
    f.tags[sys.argv[2]] = 'old words'
f.tags['Cover Art (Front)'] = APEValue(b'front.png\0' + bytes.fromhex(sys.argv[4]), BINARY)
f.tags[sys.argv[3]] = APEValue(b'other.png\0' + bytes.fromhex(sys.argv[5]), BINARY)
f.save()
)";

// An encoder's MP3 (ffmpeg's, of LAME) without a tag, which a decoder plays.
QByteArray LameMpeg() {
  // Version 0 keeps ffmpeg from writing an ID3v2 tag, so the title and artist that Encoded hands
  // it do not appear, and a shape's own tags are the only ones in the file. Each call runs the
  // encoder again.
  return Encoded("mp3", {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-id3v2_version"),
                         QStringLiteral("0")});
}

// mutagen's ID3v2.3 tag in front of an MP3: the title and artist, lyrics frames of the languages given
// (each "old words" and its language), and timed lyrics.
const char* const kLyricsOfLanguages = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, USLT, SYLT
t = ID3()
t.add(TIT2(encoding=1, text='Night'))
t.add(TPE1(encoding=1, text='Artist'))
for lang in sys.argv[2:]:
    t.add(USLT(encoding=1, lang=lang, desc='', text='old words ' + lang))
t.add(SYLT(encoding=1, lang='eng', format=2, type=1, desc='', text=[('timed', 0), ('words', 500)]))
t.save(sys.argv[1], v2_version=3)
)";

// Where the first chunk of this id starts in a RIFF or IFF file; -1 for none.
qint64 ChunkAt(const QByteArray& file, const char* id, bool bigEndian) {
  // The walk starts at 12, behind the container's mark, size and type, and does not look at the
  // container's size. That lets it find chunks past a RIFF size that is wrong or was just
  // overwritten. It stays on the top level and does not enter a LIST.
  for (qint64 pos = 12; pos + 8 <= file.size();) {
    if (file.mid(pos, 4) == id) return pos;
    // Held in 64 bits, a size of 0xffffffff stays positive and takes the position past the end,
    // which ends the loop. A size of 0 still moves on by the 8 bytes of header.
    const qint64 size = bigEndian ? ReadBigEndian32(file, pos + 4) : ReadLittleEndian32(file, pos + 4);
    pos += 8 + size + size % 2;
  }
  return -1;
}

// ffmpeg's WAV (LIST INFO before the data), saved by a mutagen-based tagger: an id3 chunk after the data.
QByteArray TaggedWave() {
  // The tag is added first, since ffmpeg's LIST INFO gives mutagen no tag to fill. Encoding 3 is
  // UTF-8, which came with ID3v2.4, the version mutagen saves when it is not told another.
  return Encoded("wav", {}, R"(
import sys
from mutagen.wave import WAVE
from mutagen.id3 import TIT2, TPE1, TALB
f = WAVE(sys.argv[1])
f.add_tags()
f.tags.add(TIT2(encoding=3, text='Night'))
f.tags.add(TPE1(encoding=3, text='Artist'))
f.tags.add(TALB(encoding=3, text='Album'))
f.save()
)");
}

// Nothing is cached: each call builds the bytes anew, and for many shapes that means running
// ffmpeg and sometimes a Python script. The switch has no default, so a compiler that warns of
// missing cases names a shape without one. A new shape needs its enumerator, a case here and a row
// in ShapeRows.
QByteArray MakeShape(Shape shape) {
  // Frames shared by the unsynchronised tag and the one with an extended header. The byte-order
  // marks of the UTF-16 texts hold a 0xff, and kFalseSyncs in the private frame has three to break
  // up, so its 7 bytes become 10. The picture's 13 bytes in front are the encoding, the MIME type
  // and its zero, type 3 (front cover) and an empty description's zero.
  const QList<Id3Frame> v23{{"TIT2", Id3Text(QStringLiteral("Night"), 1)},
                            {"TPE1", Id3Text(QStringLiteral("Artist"), 1)},
                            {"TALB", LatinFrame("Album")},
                            {"TYER", LatinFrame("1999")},
                            {"TDAT", LatinFrame("0512")},
                            {"APIC", QByteArray("\0image/png\0\x03\0", 13) + Picture(1)},
                            {"PRIV", QByteArray("quavero.test\0", 13) + kFalseSyncs}};
  // Entries for the two shapes whose comment block declares 40 bytes; together they have to take
  // more than that for the declared size to end among them.
  const Fields sixEntries{{"TITLE", "Night"}, {"ARTIST", "Artist"}, {"ALBUM", "Album"},
                          {"DATE", "1999"},   {"GENRE", "Rock"},    {"TRACKNUMBER", "7"}};
  switch (shape) {
    // Genre 17 is Rock in ID3v1's list. A track number makes the tag version 1.1, which takes the
    // last two bytes of the comment field for a zero and the number.
    case Shape::Id3v1Only: return MpegAudio() + Id3v1("Night", "Artist", "Album", "1999", "A comment", 7, 17);
    case Shape::Id3v1AndApe:
      // The ID3v1 tag has to be the last 128 bytes, so the APE tag stands before it, and a reader
      // looks for the APE footer just in front of those 128 bytes. The composer is in the APE tag
      // alone, as ID3v1 has no field for it.
      return MpegAudio() +
             ApeTagBytes({{"Title", "Night"},
                          {"Artist", "Artist"},
                          {"Album", "Album"},
                          {"Year", "1999"},
                          {"Track", "7"},
                          {"Genre", "Rock"},
                          {"Composer", "Writer"}}) +
             Id3v1("Night", "Artist", "Album", "1999", QString(), 7, 17);
    case Shape::Id3v22:
    case Shape::Id3v22Convertible: {
      // ID3v2.2's picture frame names its format in three letters ("PNG") where later versions
      // have a MIME type, so its start is 6 bytes and not 13. The encrypted frame goes in at index
      // 4, between the year and the track, so that frames which can be converted stand on both
      // sides of it.
      QList<Id3Frame> frames{{"TT2", LatinFrame("Night")},
                             {"TP1", LatinFrame("Artist")},
                             {"TAL", LatinFrame("Album")},
                             {"TYE", LatinFrame("1999")},
                             {"TRK", LatinFrame("7/12")},
                             {"TCO", LatinFrame("(17)")},
                             {"TEN", LatinFrame("An old player 4.0")},
                             {"COM", QByteArray("\0eng", 4) + QByteArray("iTunNORM\0 0000044E 00000000", 27)},
                             {"PIC", QByteArray("\0PNG\x03\0", 6) + Picture(2)}};
      // An encrypted meta frame, which has no ID3v2.3 or 2.4 form.
      if (shape == Shape::Id3v22) frames.insert(4, {"CRM", QByteArray("owner@example\0about\0", 20) + Filler(16, 3)});
      return Id3Tag(2, frames, 64) + MpegAudio();
    }
    // The scheme is applied to the finished tag, so it runs over frame headers, texts and picture
    // alike and not frame by frame.
    case Shape::Unsynchronised: return Unsynchronised(Id3Tag(3, v23, 32)) + MpegAudio();
    case Shape::ExtendedHeader: return WithExtendedHeader(Id3Tag(3, v23, 32)) + MpegAudio();
    case Shape::ExtendedHeader24: {
      // The padding is 0 because ID3v2.4 allows none in a tag with a footer.
      QByteArray tag = WithExtendedHeader(Id3Tag(4,
                                                 {{"TIT2", Id3Text(QStringLiteral("Night"), 1)},
                                                  {"TPE1", LatinFrame("Artist")},
                                                  {"TALB", LatinFrame("Album")},
                                                  {"TDRC", LatinFrame("1999-05-12")}},
                                                 0));
      // Byte 5 of the header holds the tag's flags. The bit is set before the header is copied, so
      // that header and footer carry the same flags.
      tag[5] = static_cast<char>(tag.at(5) | 0x10);  // a footer: the header again, "3DI"
      QByteArray footer = tag.left(10);
      footer.replace(0, 3, "3DI");
      return tag + footer + MpegAudio();
    }
    case Shape::CompressedFrames:
      // Plain and compressed frames take turns, so a reader has to go by each frame's own flags.
      // The comment is 5 bytes of encoding, language and empty description and 8 times 27 letters,
      // 221 bytes before packing.
      return Id3Tag(3,
                    {{"TIT2", LatinFrame("Night")},
                     Id3Compressed(3, "TPE1", Id3Text(QStringLiteral("Artist"), 1)),
                     {"TALB", LatinFrame("Album")},
                     Id3Compressed(3, "COMM",
                                   QByteArray("\0eng\0", 5) + QByteArray("A comment that packs well. ").repeated(8)),
                     Id3Compressed(3, "APIC", QByteArray("\0image/png\0\x03\0", 13) + Picture(4))},
                    16) +
             MpegAudio();
    case Shape::ZeroSizeFrame:
      // The artist stands behind the empty frame on purpose: only a reader that steps over a frame
      // of size 0 gets to it, while the title in front can be read either way.
      return Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TXXX", QByteArray()}, {"TPE1", LatinFrame("Artist")}}, 16) +
             MpegAudio();
    case Shape::FlacTwoCommentBlocks:
      // The title is only in the first block and the album only in the second, so neither block
      // alone gives a reader the whole tag.
      return FlacWithBlocks({FlacBlock(0, false, FlacStreamInfo()),
                             FlacBlock(4, false, XiphComment({{"TITLE", "Night"}, {"ARTIST", "Artist 1"}})),
                             FlacBlock(4, false, XiphComment({{"ARTIST", "Artist 2"}, {"ALBUM", "Album"}})),
                             FlacBlock(1, true, QByteArray(128, '\0'))});
    case Shape::FlacShortComment:
    case Shape::FlacUnparsable: {
      const bool last = shape == Shape::FlacShortComment;
      QByteArray comment = FlacBlock(4, last, XiphComment(sixEntries));
      // A metadata block's size is 24 bits wide, in bytes 1 to 3, behind the byte of last flag and
      // type. Hence mid(1), which drops the top byte of the four: 00 00 00 28 becomes 00 00 28.
      // The comment's bytes all stay in the file, behind the declared end.
      comment.replace(1, 3, BigEndian32(40).mid(1));  // the vendor, the count and part of the first entry
      QList<QByteArray> blocks{FlacBlock(0, false, FlacStreamInfo()), comment};
      // The last flag decides what a reader makes of the leftover entries. Marked last, they lie
      // where it looks for audio. Otherwise it looks for the next block's header 4 + 40 = 44 bytes
      // after this block's start, amid the text of the entries.
      if (!last) blocks.append(FlacBlock(1, true, QByteArray(64, '\0')));
      return FlacWithBlocks(blocks);
    }
    case Shape::ApeId3v2InFront:
      // The stream's own header starts only after the tag, so a reader has to step over the tag
      // before it can tell the format. Positions in the file are shifted by the tag's length.
      return Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}, {"TALB", LatinFrame("Album")}},
                    32) +
             MonkeysAudio();
    case Shape::Mp4PaddedItems: {
      // The data atom is a type (1, text), a locale and the value. The 12 zeros are inside its
      // declared size, so a reader gets them as part of the value unless it strips them.
      const QByteArray freeform =
          Atom("----", FullAtom("mean", "com.apple.iTunes") + FullAtom("name", "iTunSMPB") +
                           Atom("data", BigEndian32(1) + BigEndian32(0) + QByteArray(" 00000000 00000840 000001C0") +
                                            QByteArray(12, '\0')));
      // The title has 6 zeros behind its text, the artist 2 and the album none. The names' first
      // byte is written in octal because an octal escape ends after three digits, while after a
      // hexadecimal one the "A" of "ART" or the "a" of "alb" would be read as another digit. Type
      // 21 marks an integer.
      const QByteArray items =
          TextItem("\251nam", QByteArray("Night") + QByteArray(6, '\0')) +
          TextItem("\251ART", QByteArray("Artist") + QByteArray(2, '\0')) + TextItem("\251alb", "Album") + freeform +
          Atom("akID", Atom("data", BigEndian32(21) + BigEndian32(0) + QByteArray(1, '\x01'))) +
          Atom("xid ", Atom("data", BigEndian32(1) + BigEndian32(0) + QByteArray("Label:isrc:XX0000000001") +
                                        QByteArray(3, '\0')));
      // Free space behind the items, and a private box of another program's beside the tag.
      return Mp4File(Udta(items, Atom("free", QByteArray(512, '\0')),
                          Atom("Xtra", BigEndian32(0x20) + QByteArray("private bytes\0\xff\x01", 16))),
                     Filler(16, 7));
    }
    case Shape::SpeexTwoStreams: {
      // A second logical stream multiplexed with the Speex one: both first pages, then their pages in turn.
      QByteArray head = QByteArray("Speex   ") + QByteArray("1.2.0").leftJustified(20, '\0');
      // Thirteen numbers of 4 bytes after the 8 bytes of mark and 20 of version: 28 + 52 = 80, the
      // header size that the second number declares. The third is the sample rate, 16000, and the
      // eighth the frame size, 320 samples.
      for (quint32 v : {1u, 80u, 16000u, 1u, 4u, 1u, 0xffffffffu, 320u, 0u, 1u, 0u, 0u, 0u}) head += LittleEndian32(v);
      const quint32 other = 0x7777u;
      // Both streams' first pages (flag 0x02) come before other pages, as Ogg requires of
      // multiplexed streams, and each stream counts its own pages from 0. The Speex positions
      // follow from 320 samples a packet: two packets end at 640, the third at 960. Flag 0x04
      // closes each stream on its own last page.
      return OggPage({head}, 0x02, 0, 0) + OggPage({QByteArray("\x01other", 6) + Filler(20, 8)}, 0x02, 0, 0, other) +
             OggPage({XiphComment({{"TITLE", "Night"}, {"ARTIST", "Artist"}})}, 0, 0, 1) +
             OggPage({Filler(30, 9)}, 0, 100, 1, other) + OggPage({Filler(60, 1), Filler(60, 2)}, 0, 640, 2) +
             OggPage({Filler(30, 10)}, 0x04, 200, 2, other) + OggPage({Filler(70, 4)}, 0x04, 960, 3);
    }
    case Shape::Mp4BoxPastEnd: {
      QByteArray file = M4a("Night", "Artist");
      // A box's size stands in the 4 bytes before its type, so the box starts 4 bytes before the
      // letters found. The last match is taken, in case the same letters occur earlier in the
      // file.
      const qint64 mdat = file.lastIndexOf("mdat") - 4;
      // Only the declared size grows; the file keeps its length, so the box ends 4096 bytes
      // further on than it did.
      file.replace(mdat, 4, BigEndian32(ReadBigEndian32(file, mdat) + 4096));
      return file;
    }
    case Shape::Mp4NoMediaData: {
      const QByteArray file = M4a("Night", "Artist");
      // The cut is made at the box's size field, so what is left ends with a whole box and not
      // with a stray size.
      return file.left(file.lastIndexOf("mdat") - 4);
    }
    case Shape::Id3v24PlainSizes: {
      // The comment's 300 bytes read as a syncsafe size are 172, which leads into its own text.
      QByteArray tag =
          Id3Tag(3,
                 {{"TIT2", LatinFrame("Night")},
                  {"TPE1", LatinFrame("Artist")},
                  {"COMM", QByteArray("\0eng\0", 5) + QByteArray("A long comment. ").repeated(19).left(295)},
                  {"APIC", QByteArray("\0image/png\0\x03\0", 13) + Picture(5)},
                  {"TALB", LatinFrame("Album")}},
                 64);
      // Built as version 3, the tag has plain frame sizes; changing only the version byte makes
      // them ID3v2.4 frames with the wrong kind of size. Sizes below 128 read the same both ways,
      // so the title and artist look right, and the 300-byte comment is the first to give it away:
      // 0x012c is 128 + 44 = 172 as syncsafe. The tag's own size is syncsafe in both versions and
      // stays valid.
      tag[3] = 4;
      return tag + MpegAudio();
    }
    case Shape::Utf16WithoutBom:
      // The artist keeps its mark, so one tag mixes both kinds and a reader has to decide frame by
      // frame. The lyrics frame has its encoding byte at its start, before the language, so mid(1)
      // drops the one that Id3TextWithoutBom puts in front of the text.
      return Id3Tag(3,
                    {{"TIT2", Id3TextWithoutBom(QStringLiteral("Night"))},
                     {"TPE1", Id3Text(QStringLiteral("Artist"), 1)},
                     {"TALB", Id3TextWithoutBom(QStringLiteral("Album"))},
                     // The description with its mark, the text without one.
                     {"USLT", QByteArray("\1eng\xff\xfe\0\0", 8) + Id3TextWithoutBom(kOldLyrics).mid(1)}},
                    32) +
             MpegAudio();
    case Shape::LastFrameRunsPast: {
      // Without padding the artist's frame ends exactly where the tag ends, so its fields can be
      // found by counting from the end.
      QByteArray tag = Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}}, 0);
      // The size field starts 13 bytes before the end: 4 for itself, 2 of flags and 7 of payload.
      // Declaring 10 instead of 7 takes the frame 3 bytes into the audio, while the tag header's
      // size stays as it was.
      tag.replace(tag.size() - 13, 4, BigEndian32(10));  // "\0Artist" is 7 bytes; the size says 10
      return tag + MpegAudio();
    }
    case Shape::McdiStopsTagLibrary: {
      // 200 bytes of table of contents: as a plain number its size bytes read 328, where the comment's
      // capitals stand; the tag library reads on from there, and loses the frames after it.
      const QByteArray toc = Filler(200, 21);
      // The text and its length are tuned to the wrong size. Of 328 bytes, 200 are the table, 10
      // this frame's header and 5 its start, which leaves 113 in the text. The phrase is 27
      // letters long, so 113 falls on letter 5 of its fifth copy, "CAPI", four capitals that pass
      // for a frame ID. Changing the words or the table's length moves that spot.
      QByteArray comment = QByteArray("\0eng\0", 5) + QByteArray("SOME CAPITALS IN A COMMENT ").repeated(8);
      return Id3Tag(4,
                    {{"TIT2", LatinFrame("Night")},
                     {"MCDI", toc},
                     {"COMM", comment},
                     {"TPE1", LatinFrame("Artist")},
                     {"TALB", LatinFrame("Album")}},
                    64) +
             MpegAudio();
    }
    case Shape::FramesRunTogether: {
      QByteArray tag = Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}}, 32);
      // Offset 14 is the first frame's size: 10 bytes of tag header and 4 of ID. Declaring 9 for
      // the 6 bytes of payload takes a reader 3 bytes into the artist's header, to the "1" of
      // "TPE1", where no frame ID can be read.
      tag.replace(10 + 4, 4, BigEndian32(9));  // "\0Night" is 6 bytes: the next header starts at "ht"
      return tag + MpegAudio();
    }
    case Shape::Id3v22VolumeAndDate:
      // The date is spread over three frames: the year, the day and month (DDMM) and the time
      // (HHMM). 1999, 0512 and 2130 together say 5 December 1999, 21:30.
      return Id3Tag(2,
                    {{"TT2", LatinFrame("Night")},
                     {"TP1", LatinFrame("Artist")},
                     {"TAL", LatinFrame("Album")},
                     {"TYE", LatinFrame("1999")},
                     {"TDA", LatinFrame("0512")},
                     {"TIM", LatinFrame("2130")},
                     {"RVA", QByteArray("\x03\x10\x01\x00\x01\x00", 6)},
                     {"COM", QByteArray("\0eng", 4) + QByteArray("iTunNORM\0 0000044E 00000000", 27)},
                     {"PIC", QByteArray("\0PNG\x03\0", 6) + Picture(6)}},
                    64) +
             MpegAudio();
    case Shape::FlacId3v2InFront:
    case Shape::FlacId3v2InFrontAsMp3:
      // The two tags share the title and artist, but the lyrics are only in the ID3v2 tag and the
      // album only in the FLAC comments, so it shows which tag a reader used. The two shapes
      // differ in nothing but the file name in ShapeRows, which sets the extension against the
      // content.
      return Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}, {"USLT", Id3Lyrics(kOldLyrics)}},
                    16) +
             Flac({{"TITLE", "Night"}, {"ARTIST", "Artist"}, {"ALBUM", "Album"}});
    case Shape::WaveInfoAndId3:
    case Shape::WaveInfoOnly: {
      // A LIST chunk holds a type, here "INFO", and then chunks of its own. These are padded like
      // those on the top level, so the list's size is even.
      const QByteArray info = Chunk("LIST",
                                    "INFO" + Chunk("INAM", "Night\0", false) + Chunk("IART", "Artist\0", false) +
                                        Chunk("ICMT", "from a ripper\0", false),
                                    false);
      QList<QByteArray> chunks{WaveFormat(), info, Chunk("data", kSamples, false)};
      // The tag's 15 bytes of padding make it 10 + 16 + 17 + 16 + 15 = 74 bytes, an even length,
      // so its chunk ends without a pad byte.
      if (shape == Shape::WaveInfoAndId3)
        chunks.append(Chunk(
            "id3 ",
            Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}, {"TALB", LatinFrame("Album")}},
                   15),
            false));
      return Riff(chunks);
    }
    case Shape::AiffId3:
      // The 8 zeros in front of the samples are SSND's offset and block size. The marker chunk
      // holds a count of 1, then the marker's ID, its position and a counted name: 5 and "Verse",
      // 6 bytes, so no filler is needed to make it even.
      return Iff("AIFF",
                 {AiffCommon(false), Chunk("SSND", QByteArray(8, '\0') + kSamples, true),
                  Chunk("MARK", Be16(1) + Be16(1) + BigEndian32(100) + QByteArray("\x05Verse", 6), true),
                  Chunk("ID3 ", Id3Tag(4, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}}, 16), true)});
    case Shape::AifcPlain:
      // AIFC wants the format version chunk, and its COMM also names the compression, hence the
      // `true`. The samples themselves are the same as in the AIFF.
      return Iff("AIFC", {Chunk("FVER", BigEndian32(0xA2805140u), true), AiffCommon(true),
                          Chunk("SSND", QByteArray(8, '\0') + kSamples, true)});
    case Shape::WaveSizePastEnd: {
      QByteArray file = Riff({WaveFormat(), Chunk("data", kSamples, false)});
      // The fitting value would be the length less 8. Only the outer size is changed; the chunks
      // inside keep sizes that are true, so the audio can still be found by walking them.
      file.replace(4, 4, LittleEndian32(file.size() + 4096));
      return file;
    }
    // The mark, size and type take 12 bytes, the format chunk 24 and the empty data chunk's header
    // 8: 44 in all, with no samples behind them.
    case Shape::WaveEmptyDataChunk: return Riff({WaveFormat(), Chunk("data", QByteArray(), false)});
    case Shape::WaveSizesUnknown:
    case Shape::WaveSizesZero: {
      QByteArray file = Encoded("wav", {});
      const QByteArray unknown = shape == Shape::WaveSizesUnknown ? LittleEndian32(0xffffffffu) : LittleEndian32(0);
      file.replace(4, 4, unknown);
      // The data chunk can still be found after the RIFF size was overwritten, because ChunkAt
      // does not read that one. It stops at the data chunk before its size is replaced, and what
      // comes before keeps its true sizes.
      return file.replace(ChunkAt(file, "data", false) + 4, 4, unknown);
    }
    case Shape::WaveRiffSizeZero: return TaggedWave().replace(4, 4, LittleEndian32(0));
    case Shape::WaveShortList: {
      QByteArray file = Encoded("wav", {}) + Chunk("LIST", QByteArray(2, '\0'), false);
      // The outer size is set after the append so that it takes in the new chunk: the LIST is the
      // only odd thing about the file. Its 2 bytes are too few for the four-letter type a reader
      // expects at its start.
      return file.replace(4, 4, LittleEndian32(file.size() - 8));
    }
    case Shape::WaveId3PastRiffSize: {
      QByteArray file = TaggedWave();
      const qint64 id3 = ChunkAt(file, "id3 ", false);
      // The RIFF now ends exactly where the id3 chunk begins. The chunk's bytes are untouched, so
      // a reader that goes on to the end of the file finds the tag and one that keeps to the RIFF
      // size does not.
      return file.replace(4, 4, LittleEndian32(id3 - 8));
    }
    case Shape::WaveEmptyId3: {
      QByteArray file = Encoded("wav", {}) + Chunk("id3 ", QByteArray(), false);
      // The chunk adds only its 8 bytes of header, which the RIFF size counts. A reader finds the
      // chunk but not even the 10 bytes of an ID3v2 header in it.
      return file.replace(4, 4, LittleEndian32(file.size() - 8));
    }
    case Shape::AiffEmptyId3:
    case Shape::AiffOddLastChunk: {
      QByteArray file = Encoded("aiff", {});
      // The annotation is put together by hand because Chunk would add the pad byte that this
      // shape must lack.
      file += shape == Shape::AiffEmptyId3 ? Chunk("ID3 ", QByteArray(), true)
                                           : QByteArray("ANNO") + BigEndian32(9) + "made here";
      // Taken from the length as it is, so for the annotation the FORM size counts 8 + 9 = 17
      // bytes more and no pad byte. A reader that rounds the chunk up to an even size lands one
      // byte past the end.
      return file.replace(4, 4, BigEndian32(file.size() - 8));
    }
    case Shape::WaveRf64:
    case Shape::WaveBw64: {
      QByteArray file = Encoded("wav", {QStringLiteral("-rf64"), QStringLiteral("always")});
      // Only the four letters at the start differ between the two shapes; the chunks behind them
      // stay as ffmpeg wrote them.
      return shape == Shape::WaveBw64 ? file.replace(0, 4, "BW64") : file;
    }
    case Shape::Mp4GlobalSidx:
    case Shape::Mp4GlobalSidxMoofBase:
      // The two shapes differ in one flag: with default_base_moof the offsets count from the start
      // of each fragment, so they hold wherever the fragment lies, while without it they are
      // positions in the file. The fragment duration is in microseconds, 100000 being a tenth of a
      // second.
      return Encoded("m4a", {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"),
                             shape == Shape::Mp4GlobalSidx ? QStringLiteral("+frag_keyframe+empty_moov+global_sidx")
                                                           : QStringLiteral("+frag_keyframe+empty_moov+global_sidx+"
                                                                            "default_base_moof"),
                             QStringLiteral("-frag_duration"), QStringLiteral("100000")});
    case Shape::FlacShortApplication: {
      // After the stream information (34 bytes from byte 8): the application's id alone, then a block of a
      // type the format keeps for later, empty.
      QByteArray file = Encoded("flac", {});
      // 42 is 4 bytes of stream mark, 4 of block header and 34 of stream information. Neither new
      // block is marked last, so the blocks that ffmpeg wrote follow on and one of them still ends
      // the metadata.
      return file.insert(42, FlacBlock(2, false, "qvts") + FlacBlock(9, false, QByteArray()));
    }
    case Shape::Mpeg1LayerI: {
      // 384 kbit/s at 44.1 kHz: 416 bytes a frame, 420 with the padding some frames carry. No bits are
      // allocated to any band: silence a decoder plays.
      QByteArray frames;
      for (int i = 0; i < 40; ++i) {
        // Two frames of three are padded: of the 40, those with i = 0, 3, ... 39 are not, which
        // makes 14 frames of 416 bytes and 26 of 420. A reader has to work out the length of each
        // frame from its own header.
        const bool padded = i % 3 != 0;
        frames += QByteArray("\xff\xff", 2) + QByteArray(1, padded ? '\xc2' : '\xc0') + QByteArray(1, '\0') +
                  QByteArray(padded ? 416 : 412, '\0');
      }
      return frames;
    }
    case Shape::Mpeg1LayerII: return Encoded("mp2", {QStringLiteral("-c:a"), QStringLiteral("mp2")});
    case Shape::OggHeaderChecksum: {
      // The identification header's nominal bitrate, one byte of it; the page's checksum as it was.
      QByteArray file = Encoded("ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")});
      // The sum is 50. The page header with its one lacing byte takes 28 bytes, and the nominal
      // bitrate is bytes 20 to 23 of the packet, so this is its third byte. Flipping a bit changes
      // the byte whatever it held, and SetOggChecksum is left out so that the checksum no longer
      // fits.
      file[28 + 1 + 7 + 4 + 1 + 4 + 4 + 1] = char(file.at(28 + 1 + 7 + 4 + 1 + 4 + 4 + 1) ^ 0x01);
      return file;
    }
    case Shape::OggUnknownKind: {
      // The directory and the video go when this scope ends, so the bytes are read into the answer
      // before that.
      QTemporaryDir dir;
      const QString path = dir.filePath(QStringLiteral("video.ogg"));
      QProcess ffmpeg;
      // Run here and not through Encoded because the source is a test picture and not a tone: 0.4
      // seconds at 5 pictures a second, two pictures of 32 by 32.
      ffmpeg.start(
          QStringLiteral("ffmpeg"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
           QStringLiteral("-i"), QStringLiteral("testsrc=size=32x32:rate=5:duration=0.4"), QStringLiteral("-c:v"),
           QStringLiteral("libtheora"), QStringLiteral("-metadata"), QStringLiteral("title=Night"), path});
      // A program that does not start, takes longer than a minute or reports an error marks the
      // test as failed but does not stop it; the answer is then whatever ReadFile gives for the
      // path.
      if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        ADD_FAILURE() << "ffmpeg did not make an Ogg Theora: " << ffmpeg.readAllStandardError().toStdString();
      return ReadFile(path);
    }
    case Shape::Id3v1ShiftJis:
      // The five characters of the title take 10 bytes in Shift_JIS and the artist's four take 8,
      // so both fit ID3v1's fields of 30 bytes uncut.
      return MpegAudio() + Id3v1Bytes(ShiftJis("夜に駆ける"), ShiftJis("ヨアソビ"), "Album", "0000", 7, 17);
    case Shape::Id3v1EucJp:
      // The characters are those of the Shift_JIS shape and take two bytes each here too, so only
      // the byte values can tell a reader which encoding it has. The year is 2019 here.
      return MpegAudio() + Id3v1Bytes(TextCodec::Encode(QString::fromUtf8("夜に駆ける"), TextCodec::kEUCJP),
                                      TextCodec::Encode(QString::fromUtf8("ヨアソビ"), TextCodec::kEUCJP), "Album",
                                      "2019", 7, 17);
    case Shape::Id3v1Utf8:
      // Ten letters, three of them outside ASCII, make 13 bytes. The year is set right in its four
      // bytes, with blanks in front that a reader has to pass over.
      return MpegAudio() + Id3v1Bytes(QString::fromUtf8("räksmörgås").toUtf8(), "Artist", "Album", "   3", 7, 17);
    case Shape::Id3v1Cp1252:
      // The "é" is the single byte 0xe9 with a blank behind it, which cannot be UTF-8, so a reader
      // has to fall back on some other encoding.
      return MpegAudio() + Id3v1Bytes(TextCodec::Encode(QString::fromUtf8("Café Müller"), TextCodec::kWindows1252),
                                      "Artist", "Album", "1999", 7, 17);
    case Shape::FlacNoCommentId3v1:
      // The blocks are stream information and padding only, so the ID3v1 tag behind the audio is
      // the file's one source of text.
      return FlacWithBlocks({FlacBlock(0, false, FlacStreamInfo()), FlacBlock(1, true, QByteArray(128, '\0'))}) +
             Id3v1Bytes(ShiftJis("夜に駆ける"), ShiftJis("ヨアソビ"), "Album", "2019", 7, 17);
    case Shape::ApeId3v2ShiftJis:
      // All three frames declare Latin-1 with their 0 byte. The title's bytes are Shift_JIS, but
      // the "é" of the album is the same byte in Windows-1252 and Latin-1, so one guess for the
      // whole tag would spoil one of the two.
      return Id3Tag(3,
                    {{"TIT2", QByteArray(1, '\0') + ShiftJis("夜に駆ける")},
                     {"TPE1", LatinFrame("Artist")},
                     {"TALB",
                      QByteArray(1, '\0') + TextCodec::Encode(QString::fromUtf8("Café"), TextCodec::kWindows1252)}},
                    32) +
             MonkeysAudio();
    case Shape::SevenLyricsFrames: {
      QList<Id3Frame> frames{{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}};
      // The frames share Id3Lyrics' default language, and the number at the end of the text ("old
      // words1" to "old words7") shows which of them a reader took.
      for (int i = 1; i <= 7; ++i) frames.append({"USLT", Id3Lyrics(kOldLyrics + QString::number(i))});
      frames.append({"USLT", Id3Lyrics(QStringLiteral("alte Worte"), "deu")});
      return Id3Tag(3, frames, 32) + MpegAudio();
    }
    case Shape::UserTextLyrics:
      // A TXXX frame holds a description and a value with a zero between them. The QChar(0) is put
      // in before encoding, so it comes out as wide as the encoding needs: two bytes in the UTF-16
      // frames, one in the Latin-1 one. The mood is a user text that is not lyrics and should be
      // told apart from them.
      return Id3Tag(3,
                    {{"TIT2", LatinFrame("Night")},
                     {"TXXX", Id3Text(QStringLiteral("LYRICS") + QChar(0) + kOldLyrics, 1)},
                     {"TPE1", LatinFrame("Artist")},
                     {"TXXX", Id3Text(QStringLiteral("UNSYNCEDLYRICS") + QChar(0) + kOldLyrics, 1)},
                     {"TXXX", Id3Text(QStringLiteral("MOOD") + QChar(0) + QStringLiteral("calm"))}},
                    32) +
             MpegAudio();
    case Shape::FlacLyricsAndUnsynced:
      // The two lyrics fields hold the same text and stand apart, with the artist between them, so
      // dropping both takes entries from two places in the block.
      return Flac({{"TITLE", "Night"}, {"UNSYNCEDLYRICS", kOldLyrics}, {"ARTIST", "Artist"}, {"LYRICS", kOldLyrics}});
    case Shape::FlacLyricsSecondBlock:
      // The second block also holds the album, so it cannot be dropped for the lyrics' sake
      // without losing another field.
      return FlacWithBlocks({FlacBlock(0, false, FlacStreamInfo()),
                             FlacBlock(4, false, XiphComment({{"TITLE", "Night"}, {"ARTIST", "Artist"}})),
                             FlacBlock(4, false, XiphComment({{"LYRICS", kOldLyrics}, {"ALBUM", "Album"}})),
                             FlacBlock(1, true, QByteArray(128, '\0'))});
    case Shape::OggUnsyncedLyrics:
      return OggVorbis({{"TITLE", "Night"}, {"UNSYNCEDLYRICS", kOldLyrics}, {"ARTIST", "Artist"}});
    case Shape::Mp3ApeLyrics:
      // Three tags around one audio: the ID3v2 in front, the APE and then the ID3v1 behind. The
      // lyrics are in the APE tag alone, and the album is missing from the ID3v2 tag.
      return Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}}, 32) + MpegAudio() +
             ApeTagBytes({{"Title", "Night"}, {"Lyrics", kOldLyrics}, {"Album", "Album"}}) +
             Id3v1("Night", "Artist", "Album", "1999", QString(), 7, 17);
    case Shape::Mp3Lyrics3: {
      // A field is a three-letter ID, its length in five digits and the data: "LYR00009old words".
      // The return type is written out so that the sum becomes one array; where Qt's string
      // builder is in use, a deduced type could refer to temporaries that are gone by then.
      const auto field = [](const char* id, const QByteArray& data) -> QByteArray {
        return QByteArray(id) + QByteArray::number(data.size()).rightJustified(5, '0') + data;
      };
      const QByteArray body =
          "LYRICSBEGIN" + field("IND", "10") + field("LYR", kOldLyrics.toLatin1()) + field("ETT", "Night");
      // The block is read from its end: the ID3v1 tag, "LYRICS200", then six digits that give the
      // body's length from "LYRICSBEGIN" up to the digits. Here that is 11 + 10 + 17 + 13 = 51,
      // written "000051".
      return Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}}, 32) + MpegAudio() + body +
             QByteArray::number(body.size()).rightJustified(6, '0') + "LYRICS200" +
             Id3v1("Night", "Artist", "Album", "1999", QString(), 7, 17);
    }
    case Shape::Mp3ApeFooterShort: {
      QByteArray ape = ApeTagBytes({{"Title", QString::fromUtf8("夜の歌")},
                                    {"Artist", QString::fromUtf8("歌手")},
                                    {"Album", QString::fromUtf8("アルバム")},
                                    {"Year", "1999"},
                                    {"Track", "7"},
                                    {"Genre", "Rock"},
                                    {"Composer", QString::fromUtf8("作曲者")},
                                    {"Comment", QString::fromUtf8("ひとこと")}});
      // The footer is the tag's last 32 bytes, and its size field is at 12, behind 8 bytes of mark
      // and 4 of version. That size counts the items and the footer but not the header, so a
      // reader going back from the footer ends up 41 bytes after the items' true start. The
      // header's own size is left as it was.
      ape.replace(ape.size() - 32 + 12, 4, LittleEndian32(ReadLittleEndian32(ape, ape.size() - 32 + 12) - 41));
      return Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}}, 32) + LameMpeg() + ape +
             Id3v1("Night", "Artist", "Album", "1999", QString(), 7, 17);
    }
    case Shape::LyricsOfNoLanguage:
      // These become sys.argv[2:] in the script, behind the file's path. mutagen keeps USLT frames
      // apart by description and language, so with the empty description the four stay four only
      // because the languages differ, "xxx" and "XXX" by case.
      return TaggedBy(LameMpeg(), "mp3", kLyricsOfLanguages,
                      {QStringLiteral("eng"), QStringLiteral("xxx"), QStringLiteral("XXX"), QStringLiteral("   ")});
    case Shape::WmaTwoLyrics:
      // A list given to mutagen becomes one attribute for each value, so both lyrics carry the
      // same name, and a reader that stops at the first match misses "older words".
      return Encoded("wma", {QStringLiteral("-c:a"), QStringLiteral("wmav2")}, R"(
import sys
from mutagen.asf import ASF
f = ASF(sys.argv[1])
f['WM/Lyrics'] = ['old words', 'older words']
f['WM/AlbumTitle'] = 'Album'
f.save()
)");
    case Shape::TwoId3v2Tags:
      // The second tag starts right behind the first one's padding. The album and the lyrics are
      // only there, so a reader that takes what follows the first tag for audio misses both.
      return Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}}, 32) +
             Id3Tag(3, {{"TALB", LatinFrame("Album")}, {"USLT", Id3Lyrics(kOldLyrics, "eng")}}, 16) + LameMpeg();
    case Shape::FlacTrailingApe:
      // mutagen puts a new APE tag at the end of the file, behind the last audio frame. ffmpeg's
      // own comment block is still in front, so the title is held twice and the lyrics and album
      // only in the APE tag.
      return Encoded("flac", {QStringLiteral("-c:a"), QStringLiteral("flac")}, R"(
import sys
from mutagen.apev2 import APEv2
t = APEv2()
t['Title'] = 'Night'
t['Lyrics'] = 'old words'
t['Album'] = 'Album'
t.save(sys.argv[1])
)");
    case Shape::Id3v1OtherCodePages: {
      QByteArray v1 = Id3v1Bytes(TextCodec::Encode(QString::fromUtf8("Группа Кино"), "windows-1251"),
                                 TextCodec::Encode(QString::fromUtf8("사랑해요"), "EUC-KR"), "Album", "1999", 7, 17);
      // The comment field starts at 97: 3 for "TAG", three fields of 30 and 4 for the year. Ten
      // bytes replace ten, so the tag stays at 128 bytes and the track number at its end is not
      // touched.
      v1.replace(97, 10, " A comment");
      return LameMpeg() + v1;
    }
    case Shape::Id3v22TrailingZeros:
      // The comment's literal is written in two parts because "\0" followed by the digit 0 would
      // be read as one octal escape, and the value's "0" would be lost. Both payloads are 8 bytes,
      // their spare zeros inside the declared size.
      return Id3Tag(2,
                    {{"TT2", QByteArray("\0Night\0\0", 8)},
                     {"TP1", LatinFrame("Artist")},
                     {"COM", QByteArray("\0eng\0"
                                        "0\0\0",
                                        8)}},
                    32) +
             LameMpeg();
    case Shape::Mp3ApeOnlyCovers:
      // In the script's order: no name for lyrics, so none are written, then the second cover's
      // item name and the two PNGs. Those travel as hexadecimal because arguments are text; the 4
      // by 4 picture is meant to be the larger one, as the items are saved by size.
      return TaggedBy(LameMpeg(), "mp3", kTwoCovers,
                      {QString(), QStringLiteral("Cover Art (Back)"), QString::fromLatin1(Picture(15).toHex()),
                       QString::fromLatin1(Picture(16, 4).toHex())});
    case Shape::Id3v2BlankPadding: {
      QByteArray tag =
          Id3Tag(3, {{"TIT2", LatinFrame("Night")}, {"TPE1", LatinFrame("Artist")}, {"TALB", LatinFrame("Album")}}, 64);
      // The tag has no footer, so its last 64 bytes are the padding that Id3Tag was asked for. As
      // many blanks go in, which keeps the tag's declared size right.
      tag.replace(tag.size() - 64, 64, QByteArray(64, ' '));
      return tag + LameMpeg();
    }
    case Shape::Id3v23WithV22Ids:
      // The length of 4 keeps the zero in the ID; without it QByteArray would stop after three
      // letters and the frame header would be a byte short. Apart from the IDs the frames are laid
      // out as version 2.3 has them.
      return Id3Tag(3,
                    {{QByteArray("TT2\0", 4), LatinFrame("Night")},
                     {QByteArray("TP1\0", 4), LatinFrame("Artist")},
                     {QByteArray("TAL\0", 4), LatinFrame("Album")},
                     {QByteArray("COM\0", 4), QByteArray("\0eng\0A comment", 14)}},
                    32) +
             LameMpeg();
    case Shape::FlacPictureAfterComment:
      // The seek table has one point of 18 bytes: sample 0, offset 0 and 4096 samples in the frame
      // it names. The offset counts from the first audio frame, so a comment block of another size
      // leaves it valid.
      return FlacWithBlocks({FlacBlock(0, false, FlacStreamInfo()),
                             FlacBlock(3, false, QByteArray(8, '\0') + QByteArray(8, '\0') + Be16(4096)),
                             FlacBlock(4, false, XiphComment({{"TITLE", "Night"}, {"ARTIST", "Artist"}})),
                             FlacBlock(6, false, FlacPicture(3, Picture(5))),
                             FlacBlock(1, true, QByteArray(64, '\0'))});
    case Shape::FlacCueSheetAfterComment: {
      // A CD's cue sheet of one track at the start and the lead-out, then another program's own block.
      const QByteArray track = QByteArray(8, '\0') + QByteArray(1, '\1') + QByteArray(12, '\0') + QByteArray(14, '\0') +
                               QByteArray(1, '\1') + QByteArray(8, '\0') + QByteArray(1, '\1') + QByteArray(3, '\0');
      // The lead-out is a track without indexes: its offset in 8 bytes (48), number 170, then
      // ISRC, flags and reserved bytes, and an index count of 0. That makes 36 bytes, where the
      // real track has 12 more for its one index.
      const QByteArray leadOut = QByteArray(7, '\0') + QByteArray(1, '\x30') + QByteArray(1, '\xaa') +
                                 QByteArray(12, '\0') + QByteArray(14, '\0') + QByteArray(1, '\0');
      // The fixed part is catalogue number, lead-in, a flag byte for a CD, reserved bytes and the
      // track count: 128 + 8 + 1 + 258 + 1 = 396. The count is 2 because the lead-out is counted
      // too. With tracks of 48 and 36 bytes the block is 480 bytes long.
      const QByteArray cueSheet = QByteArray(128, '\0') + QByteArray(8, '\0') + QByteArray(1, '\x80') +
                                  QByteArray(258, '\0') + QByteArray(1, '\2') + track + leadOut;
      return FlacWithBlocks({FlacBlock(0, false, FlacStreamInfo()),
                             FlacBlock(4, false, XiphComment({{"TITLE", "Night"}, {"ARTIST", "Artist"}})),
                             FlacBlock(5, false, cueSheet), FlacBlock(2, false, QByteArray("Qvtt") + Filler(40, 5)),
                             FlacBlock(1, true, QByteArray(64, '\0'))});
    }
    case Shape::WmaMultiValued:
      // ASF has no picture type of its own, so the script lays out the value: the kind (3 front, 4
      // back), the data's length in 4 little-endian bytes, the MIME type and an empty description
      // in UTF-16, each ended by a zero, then the PNG. The pictures come in as hexadecimal
      // arguments.
      return Encoded("wma", {QStringLiteral("-c:a"), QStringLiteral("wmav2")}, R"(
import sys
from mutagen.asf import ASF, ASFByteArrayAttribute
f = ASF(sys.argv[1])
f['WM/Genre'] = ['Rock', 'Pop']
f['WM/AlbumArtist'] = ['One', 'Two']
f['WM/Composer'] = ['A', 'B', 'C', 'D']
f['MusicBrainz/Artist Id'] = ['0383dadf-2a4e-4d10-a46a-e9e041da8eb3', '5b11f4ce-a62d-471e-81fc-a69a8278c7da']
def picture(kind, png):
    data = bytes.fromhex(png)
    return ASFByteArrayAttribute(bytes([kind]) + len(data).to_bytes(4, 'little') +
                                 'image/png\0'.encode('utf-16-le') + '\0'.encode('utf-16-le') + data)
f['WM/Picture'] = [picture(3, sys.argv[2]), picture(4, sys.argv[3])]
f.save()
)",
                     {QString::fromLatin1(Picture(8).toHex()), QString::fromLatin1(Picture(9).toHex())});
    case Shape::WmaEmptyStrings:
      return Encoded("wma", {QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-metadata"),
                             QStringLiteral("comment=ff comment")});
    case Shape::WmaEmptyExtendedContent: {
      QByteArray file = Encoded("wma", {QStringLiteral("-c:a"), QStringLiteral("wmav2")});
      // An ASF object starts with its 16-byte GUID and then its size in 8 bytes. An honest size is
      // at least the 24 bytes of these two, so a reader that moves on by a size of 0 would stay
      // where it is.
      file.replace(AsfObjectAt(file, "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50") + 16, 8,
                   QByteArray(8, '\0'));
      return file;
    }
    case Shape::WmaContentDescriptionOverlong: {
      QByteArray file = Encoded("wma", {QStringLiteral("-c:a"), QStringLiteral("wmav2")});
      const qint64 at = AsfObjectAt(file, "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C");
      file[at + 24 + 6] = char(23);  // the description: 23 bytes the object does not hold
      return file;
    }
    case Shape::ApeTwoCovers:
      // The arguments follow the script's order: the lyrics' item name, the second cover's item
      // name, then the front and the other picture. MonkeysAudio has no tag, so the script adds
      // one before it sets the items.
      return TaggedBy(MonkeysAudio(), "ape", kTwoCovers,
                      {QStringLiteral("Lyrics"), QStringLiteral("Cover Art (Back)"),
                       QString::fromLatin1(Picture(10).toHex()), QString::fromLatin1(Picture(11, 4).toHex())});
    case Shape::WavPackTwoCovers:
      // The empty first argument leaves the lyrics out. The script keeps a tag that ffmpeg has
      // already written and sets its items in it, so other items of that tag stay.
      return TaggedBy(Encoded("wv", {QStringLiteral("-c:a"), QStringLiteral("wavpack")}), "wv", kTwoCovers,
                      {QString(), QStringLiteral("Cover Art (Artist)"), QString::fromLatin1(Picture(12).toHex()),
                       QString::fromLatin1(Picture(13, 4).toHex())});
    case Shape::Mp4Fragmented:
      // Fragments of 100000 microseconds cut the half second that Encoded makes by default into
      // five.
      return Encoded("m4a", {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"),
                             QStringLiteral("+frag_keyframe+empty_moov"), QStringLiteral("-frag_duration"),
                             QStringLiteral("100000")});
    case Shape::M4bChunksPastMediaData: {
      // Two chapters, whose titles a text track holds in the media data before the audio.
      QTemporaryDir dir;
      // The times are in thousandths of a second, so the two chapters split the default half
      // second at 250. The file must outlive the encoder's run, which is why the directory is
      // declared in the enclosing scope.
      const QString chapters = WriteFile(dir.path(), QStringLiteral("chapters.txt"),
                                         ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=250\ntitle=One\n"
                                         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=250\nEND=500\ntitle=Two\n");
      // The chapter file is a second input, and `-map_chapters 1` takes the chapters from it,
      // inputs being counted from 0. `+faststart` puts the movie box in front of the media data,
      // so cutting the end of the file leaves that box whole.
      QByteArray file =
          Encoded("m4b", {QStringLiteral("-i"), chapters, QStringLiteral("-map_chapters"), QStringLiteral("1"),
                          QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"),
                          QStringLiteral("+faststart"), QStringLiteral("-f"), QStringLiteral("ipod")});
      // The media data cut short after the chapters' titles, its size made to fit.
      const qint64 mdat = file.lastIndexOf("mdat") - 4;
      // The 8 bytes of box header and 16 of content stay. The size set next says the same 24, so
      // the box itself is sound, and only the chunk offsets in the movie box lead past it.
      file.truncate(mdat + 8 + 16);
      file.replace(mdat, 4, BigEndian32(8 + 16));
      return file;
    }
    case Shape::OggCoverArt:
      // mutagen keeps the entries in the order they were set, behind the ones ffmpeg wrote, so the
      // cover ends up between the track number and the album. It is base64 because a comment entry
      // is text.
      return Encoded("ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}, R"(
import base64, sys
from mutagen.oggvorbis import OggVorbis
f = OggVorbis(sys.argv[1])
f.tags['TRACKNUMBER'] = '7'
f.tags['COVERART'] = base64.b64encode(bytes.fromhex(sys.argv[2])).decode()
f.tags['ALBUM'] = 'Album'
f.save()
)",
                     {QString::fromLatin1(Picture(14).toHex())});
    case Shape::OggEntryWithoutEquals: {
      QByteArray file = Encoded("ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")});
      // A blank takes the place of the "=", so the entry keeps its length and the counts in the
      // comment and the page stay right.
      file.replace(file.indexOf("encoder="), 8, "encoder ");
      // The search starts at 1 to pass over the first page and find the second, which holds the
      // comment. The checksum has to be set after the change; otherwise the page would be rejected
      // for that and the odd entry never read.
      SetOggChecksum(file, file.indexOf("OggS", 1));
      return file;
    }
    case Shape::OpusCutShort: {
      QByteArray file = Encoded("opus", {QStringLiteral("-c:a"), QStringLiteral("libopus")}, nullptr, {}, 2);
      const qint64 last = file.lastIndexOf("OggS");
      // Half of the last page stays, so the file ends with a page mark whose page is not all
      // there, and the pages before it are whole.
      file.truncate(last + (file.size() - last) / 2);
      return file;
    }
    case Shape::OggGapBeforeAudio: {
      QByteArray file = Encoded("ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}, nullptr, {}, 3);
      // The inner search finds the second page and the outer one the third, where the audio
      // starts. The zeros go in front of that page, so the pages themselves and their checksums
      // are unchanged, and a reader has to look for the next "OggS".
      file.insert(file.indexOf("OggS", file.indexOf("OggS", 1) + 1), QByteArray(100, '\0'));
      return file;
    }
    case Shape::OggCutInHeaders: {
      const QByteArray file = Encoded("opus", {QStringLiteral("-c:a"), QStringLiteral("libopus")});
      const qint64 comment = file.indexOf("OggS", 1);
      // 40 bytes of the second page stay. Its fixed header alone takes 27, so the comment packet
      // breaks off soon after its start.
      return file.left(comment + 40);
    }
    case Shape::FlacPicturesNoComment:
      // Picture types 3 and 4 are the front and the back cover. A writer that adds a comment block
      // here has to make a place for it among blocks that must stay.
      return FlacWithBlocks({FlacBlock(0, false, FlacStreamInfo()), FlacBlock(6, false, FlacPicture(3, Picture(6))),
                             FlacBlock(6, false, FlacPicture(4, Picture(7))),
                             FlacBlock(1, true, QByteArray(64, '\0'))});
  }
  // Reached only for a value that no case handles; the shape then has no bytes.
  return QByteArray();
}

}  // namespace

namespace {

// What ShapedFile holds but for the bytes, so the table can be searched without making a single
// file.
struct ShapeRow {
  Shape shape;
  const char* name;
  const char* fileName;
};

// The one place that ties a shape to its name and file name. The rows' order is the order in which
// OtherProgramsShapes answers, and a shape without a row is left out there and not found by
// Shaped.
QList<ShapeRow> ShapeRows() {
  static const ShapeRow table[] = {
      {Shape::Id3v1Only, "ID3v1 only", "id3v1-only.mp3"},
      {Shape::Id3v1AndApe, "ID3v1 and APE", "id3v1-ape.mp3"},
      {Shape::Id3v22, "ID3v2.2 with a frame of its own", "id3v22.mp3"},
      {Shape::Id3v22Convertible, "ID3v2.2", "id3v22-plain.mp3"},
      {Shape::Unsynchronised, "unsynchronised ID3v2.3", "unsynchronised.mp3"},
      {Shape::ExtendedHeader, "ID3v2.3 extended header", "extended-header.mp3"},
      {Shape::ExtendedHeader24, "ID3v2.4 extended header and footer", "extended-header-24.mp3"},
      {Shape::CompressedFrames, "compressed frames", "compressed.mp3"},
      {Shape::ZeroSizeFrame, "an empty frame", "empty-frame.mp3"},
      {Shape::FlacTwoCommentBlocks, "FLAC with two comment blocks", "two-comment-blocks.flac"},
      {Shape::FlacShortComment, "FLAC comment block declared short", "short-comment.flac"},
      {Shape::FlacUnparsable, "FLAC the tag library cannot parse", "unparsable.flac"},
      {Shape::ApeId3v2InFront, "APE with ID3v2 in front", "id3v2-in-front.ape"},
      {Shape::Mp4PaddedItems, "MP4 with padded items", "padded-items.m4a"},
      {Shape::SpeexTwoStreams, "Speex with a second stream", "two-streams.spx"},
      {Shape::Mp4BoxPastEnd, "MP4 box past the end", "box-past-end.m4a"},
      {Shape::Mp4NoMediaData, "MP4 without media data", "no-media-data.m4a"},
      {Shape::Id3v24PlainSizes, "ID3v2.4 with plain frame sizes", "plain-sizes.mp3"},
      {Shape::Utf16WithoutBom, "UTF-16 without a byte-order mark", "no-bom.mp3"},
      {Shape::LastFrameRunsPast, "a last frame that runs past the tag", "frame-past-end.mp3"},
      {Shape::McdiStopsTagLibrary, "an MCDI frame the tag library stops at", "mcdi.mp3"},
      {Shape::FramesRunTogether, "frames that cannot be told apart", "frames-run-together.mp3"},
      {Shape::Id3v22VolumeAndDate, "ID3v2.2 with volume, date and time", "id3v22-volume.mp3"},
      {Shape::FlacId3v2InFront, "FLAC with ID3v2 in front", "id3v2-in-front.flac"},
      {Shape::FlacId3v2InFrontAsMp3, "FLAC with ID3v2 in front, named as MP3", "flac-named-mp3.mp3"},
      {Shape::WaveInfoAndId3, "WAV with LIST INFO and an ID3 chunk", "info-id3.wav"},
      {Shape::WaveInfoOnly, "WAV with LIST INFO only", "info-only.wav"},
      {Shape::AiffId3, "AIFF with markers and an ID3 chunk", "markers-id3.aiff"},
      {Shape::AifcPlain, "AIFC without an ID3 chunk", "plain.aifc"},
      {Shape::WaveSizePastEnd, "WAV whose RIFF size runs past the end", "riff-past-end.wav"},
      {Shape::WaveEmptyDataChunk, "WAV whose data chunk is empty", "empty-data.wav"},
      {Shape::WaveSizesUnknown, "WAV of unknown sizes, as written into a pipe", "sizes-unknown.wav"},
      {Shape::WaveSizesZero, "WAV whose RIFF and data sizes are 0", "sizes-zero.wav"},
      {Shape::WaveRiffSizeZero, "tagged WAV whose RIFF size is 0", "riff-size-zero.wav"},
      {Shape::WaveShortList, "WAV with a LIST chunk shorter than its type", "short-list.wav"},
      {Shape::WaveId3PastRiffSize, "WAV with an id3 chunk past its RIFF size", "id3-past-riff.wav"},
      {Shape::WaveEmptyId3, "WAV with an empty id3 chunk", "empty-id3.wav"},
      {Shape::AiffEmptyId3, "AIFF with an empty ID3 chunk", "empty-id3.aiff"},
      {Shape::AiffOddLastChunk, "AIFF whose odd last chunk has no pad byte", "odd-last-chunk.aiff"},
      {Shape::WaveRf64, "RF64 WAV", "rf64.wav"},
      {Shape::WaveBw64, "BW64 WAV", "bw64.wav"},
      {Shape::Mp4GlobalSidx, "MP4 of movie fragments with a global sidx", "global-sidx.m4a"},
      {Shape::Mp4GlobalSidxMoofBase, "MP4 of movie fragments with a global sidx, based on each fragment",
       "global-sidx-moof-base.m4a"},
      {Shape::FlacShortApplication, "FLAC with an application block of 4 bytes and an empty reserved block",
       "short-application.flac"},
      {Shape::Mpeg1LayerI, "MPEG-1 Layer I", "layer-1.mp1"},
      {Shape::Mpeg1LayerII, "MPEG-1 Layer II", "layer-2.mp2"},
      {Shape::OggHeaderChecksum, "Ogg Vorbis whose first page fails its checksum", "header-checksum.ogg"},
      {Shape::OggUnknownKind, "Ogg Theora", "theora.ogg"},
      {Shape::Id3v1ShiftJis, "Shift_JIS ID3v1", "id3v1-sjis.mp3"},
      {Shape::Id3v1EucJp, "EUC-JP ID3v1", "id3v1-eucjp.mp3"},
      {Shape::Id3v1Utf8, "UTF-8 ID3v1", "id3v1-utf8.mp3"},
      {Shape::Id3v1Cp1252, "Windows-1252 ID3v1", "id3v1-cp1252.mp3"},
      {Shape::FlacNoCommentId3v1, "FLAC without a comment block, Shift_JIS ID3v1", "no-comment-id3v1.flac"},
      {Shape::ApeId3v2ShiftJis, "APE with Shift_JIS in a Latin-1 ID3v2 in front", "id3v2-sjis.ape"},
      {Shape::SevenLyricsFrames, "seven lyrics frames of one language", "seven-uslt.mp3"},
      {Shape::UserTextLyrics, "lyrics in TXXX frames", "txxx-lyrics.mp3"},
      {Shape::FlacLyricsAndUnsynced, "FLAC LYRICS and UNSYNCEDLYRICS", "lyrics-unsynced.flac"},
      {Shape::FlacLyricsSecondBlock, "FLAC lyrics in the second comment block", "lyrics-second-block.flac"},
      {Shape::OggUnsyncedLyrics, "Ogg Vorbis lyrics in UNSYNCEDLYRICS", "unsynced.ogg"},
      {Shape::Mp3ApeLyrics, "MP3 with lyrics in an APE tag", "ape-lyrics.mp3"},
      {Shape::Mp3Lyrics3, "MP3 with a Lyrics3v2 block", "lyrics3.mp3"},
      {Shape::Mp3ApeFooterShort, "MP3 whose APE footer does not lead back to its header", "ape-footer-short.mp3"},
      {Shape::LyricsOfNoLanguage, "lyrics frames of no language beside English ones", "uslt-no-language.mp3"},
      {Shape::WmaTwoLyrics, "WMA with two values of WM/Lyrics", "two-lyrics.wma"},
      {Shape::TwoId3v2Tags, "two ID3v2 tags one after the other", "two-id3v2.mp3"},
      {Shape::FlacTrailingApe, "FLAC with an APE tag after its audio", "trailing-ape.flac"},
      {Shape::Id3v1OtherCodePages, "Windows-1251 and EUC-KR ID3v1", "id3v1-cp1251-euckr.mp3"},
      {Shape::Id3v22TrailingZeros, "ID3v2.2 with zeros after its values", "id3v22-zeros.mp3"},
      {Shape::Mp3ApeOnlyCovers, "MP3 with only an APE tag holding two covers", "ape-covers.mp3"},
      {Shape::Id3v2BlankPadding, "ID3v2.3 padded with blanks", "blank-padding.mp3"},
      {Shape::Id3v23WithV22Ids, "ID3v2.3 with ID3v2.2's frame IDs", "v22-ids-in-v23.mp3"},
      {Shape::FlacPictureAfterComment, "FLAC with a picture after the comment block", "picture-after-comment.flac"},
      {Shape::FlacCueSheetAfterComment, "FLAC with a cue sheet after the comment block", "cue-sheet.flac"},
      {Shape::FlacPicturesNoComment, "FLAC with pictures and no comment block", "pictures-no-comment.flac"},
      {Shape::ApeTwoCovers, "Monkey's Audio with two covers and old lyrics", "two-covers.ape"},
      {Shape::WavPackTwoCovers, "WavPack with two covers", "two-covers.wv"},
      {Shape::WmaMultiValued, "WMA with attributes of several values", "multi-valued.wma"},
      {Shape::WmaEmptyStrings, "WMA with empty strings", "empty-strings.wma"},
      {Shape::WmaEmptyExtendedContent, "WMA whose extended content description has size 0", "ecd-size-0.wma"},
      {Shape::WmaContentDescriptionOverlong, "WMA whose content description declares too much",
       "overlong-content-description.wma"},
      {Shape::Mp4Fragmented, "MP4 of movie fragments", "fragments.m4a"},
      {Shape::M4bChunksPastMediaData, "audiobook whose chunks lie past its media data", "chunks-past.m4b"},
      {Shape::OggCoverArt, "Ogg Vorbis with an old-style cover", "coverart.ogg"},
      {Shape::OggEntryWithoutEquals, "Ogg Vorbis with an entry without \"=\"", "entry-without-equals.ogg"},
      {Shape::OpusCutShort, "Opus cut short", "cut-short.opus"},
      {Shape::OggGapBeforeAudio, "Ogg Vorbis with a gap before its audio", "gap.ogg"},
      {Shape::OggCutInHeaders, "Opus cut short within its headers", "cut-in-headers.opus"},
  };
  return QList<ShapeRow>(std::begin(table), std::end(table));
}

}  // namespace

QList<ShapedFile> OtherProgramsShapes() {
  QList<ShapedFile> out;
  // Makes the files one after the other, with all the runs of ffmpeg and Python they need, so this
  // is slow; a test of a single shape should call Shaped.
  for (const ShapeRow& row : ShapeRows()) out.append({row.shape, row.name, row.fileName, MakeShape(row.shape)});
  return out;
}

// Made alone: some shapes are made by other programs.
ShapedFile Shaped(Shape shape) {
  // Only the matching row's bytes are made; the rows passed on the way cost no more than a
  // comparison.
  for (const ShapeRow& row : ShapeRows())
    if (row.shape == shape) return {row.shape, row.name, row.fileName, MakeShape(row.shape)};
  // For a shape without a row: null names and no bytes. Its `shape` is then the first enumerator,
  // Id3v1Only, so a caller can tell this answer by the null name and not by the shape.
  return {};
}

}  // namespace testsupport::audio
