// Files as other programs leave them, written through the store: every one takes the lyrics with every
// other tag as other readers show it, or is refused with the file's own problem named.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <QFile>
#include <QPair>
#include <algorithm>
#include <functional>

#include "TagLibLyricsStoreFixture.h"
#include "support/AudioFixtures.h"
#include "support/QtGTest.h"
#include "trackfile/TrackFile.h"
#include "trackfile/tags/FlacBlocks.h"
#include "trackfile/tags/Id3v2Splice.h"
#include "trackfile/tags/Mp4Items.h"
#include "trackfile/tags/TagLibFiles.h"
#include "util/TextCodec.h"

namespace tagstest {
namespace {

using namespace testsupport::audio;
namespace Id3v2Splice = trackfile::Id3v2Splice;

// The forms that only wrap a tag's frames come off; the frames stay byte for byte.
// The frames of a file's ID3v2 tag in the form they go on in, but the first lyrics frame; the version.
QList<QByteArray> FramesBesideTheLyrics(const QByteArray& file) {
  const auto tag = Id3v2Splice::Parse(file.left(Id3v2Splice::TagSizeAt(file)), nullptr);
  if (!tag) return {"unreadable tag"};
  QList<QByteArray> out{QByteArray::number(tag->major)};
  bool skipped = false;
  for (const auto& f : tag->frames) {
    if (f.id == "USLT" && !skipped) {
      skipped = true;
      continue;
    }
    out << tag->Frame(f);
  }
  return out;
}

// The comment blocks of a FLAC file, each whole.
QList<QByteArray> FlacCommentBlocks(const QByteArray& file) {
  QList<QByteArray> out;
  for (qint64 pos = 4; pos + 4 <= file.size();) {
    const qint64 size = ReadBigEndian32(file, pos) & 0xffffff;
    if ((file.at(pos) & 0x7f) == 4) out << file.mid(pos + 4, size);
    if (file.at(pos) & 0x80) break;
    pos += 4 + size;
  }
  return out;
}

// The items of the APE tag that ends a file, each "flags key=value", in order.
QList<QByteArray> ApeItemsOf(const QByteArray& file) {
  const qint64 footer = file.lastIndexOf("APETAGEX");
  const qint64 size = ReadLittleEndian32(file, footer + 12), count = ReadLittleEndian32(file, footer + 16);
  QList<QByteArray> out;
  for (qint64 pos = footer + 32 - size, i = 0; i < count; ++i) {
    const qint64 value = ReadLittleEndian32(file, pos), key = file.indexOf('\0', pos + 8);
    out << QByteArray::number(ReadLittleEndian32(file, pos + 4)) + ' ' + file.mid(pos + 8, key - pos - 8) + '=' +
               file.mid(key + 1, value);
    pos = key + 1 + value;
  }
  return out;
}

// The blocks of a FLAC file but its comment blocks and padding, each its type and data, in order.
QList<QByteArray> FlacOtherBlocks(const QByteArray& file) {
  QList<QByteArray> out;
  for (qint64 pos = 4; pos + 4 <= file.size();) {
    const qint64 size = ReadBigEndian32(file, pos) & 0xffffff;
    if ((file.at(pos) & 0x7f) != 4 && (file.at(pos) & 0x7f) != 1) out << file.mid(pos, 1) + file.mid(pos + 4, size);
    if (file.at(pos) & 0x80) break;
    pos += 4 + size;
  }
  return out;
}

QList<QByteArray> Mp4ItemsBesideTheLyrics(const QByteArray& file) {
  const qint64 moov = file.indexOf("moov") - 4;
  QList<QByteArray> items = trackfile::Mp4Items::Items(file.mid(moov, ReadBigEndian32(file, moov)));
  items.removeIf([](const QByteArray& item) { return item.mid(4, 4) == "\251lyr"; });
  return items;
}

using B = trackfile::NoLyricsBecause;

// What the tag library reads of an MP3 file's ID3v2 tag.
QString Id3v2Properties(const QString& path) {
  TagLib::MPEG::File f(QFile::encodeName(path).constData(), false);
  return f.hasID3v2Tag() ? QString::fromStdString(f.ID3v2Tag()->properties().toString().to8Bit(true)) : QString();
}

// A file in a shape other programs leave, and what a write must do with it.
struct ShapeRow {
  Shape shape;
  B refused;      // Nothing: written
  QString named;  // in the reason of a refusal
  std::function<void(const QByteArray& before, const QString& path)> kept;
  QString oldLyrics = QString();  // what the program reads as the file's lyrics before the write
};

// Files as other programs leave them, written through the store: every one either takes the lyrics with
// every other tag as another reader (ffprobe) and the file's own bytes show it, or is refused with the
// file's own problem named, byte for byte as it was.
class ShapesTest : public TagLibLyricsStoreTest {
 protected:
  void WrittenOrRefused(const ShapeRow& row) {
    const ShapedFile file = Shaped(row.shape);
    SCOPED_TRACE(file.name);
    const QString path = WriteFile(dir_.path(), QString::fromLatin1(file.fileName), file.bytes);
    const auto read = store_.Read(UrlOf(path));
    EXPECT_EQ(read.because, row.refused) << read.reason.toStdString();
    EXPECT_EQ(read.lyrics, row.oldLyrics);
    // Some readers misread an unsynchronised tag: what they show is taken from the tag without it.
    QStringList seen = OtherReadersTags(path);
    if (const auto tag = Id3v2Splice::Parse(file.bytes.left(Id3v2Splice::TagSizeAt(file.bytes)), nullptr);
        tag && tag->unwrapped)
      seen = OtherReadersTags(WriteFile(dir_.path(), QStringLiteral("plain.mp3"),
                                        tag->bytes + file.bytes.mid(Id3v2Splice::TagSizeAt(file.bytes))));
    const QStringList mutagenSaw = WithoutId3v1Readings(file.bytes, MutagenTags(path));
    const trackfile::WriteResult result = store_.Write(UrlOf(path), kNewLyrics);
    if (row.refused != B::Nothing) {
      EXPECT_EQ(result.failure, trackfile::WriteFailure::CannotCarry);
      EXPECT_EQ(result.because, row.refused);
      EXPECT_TRUE(result.reason.contains(row.named)) << result.reason.toStdString();
      EXPECT_TRUE(ReadFile(path) == file.bytes);
      return;
    }
    ASSERT_TRUE(Wrote(result));
    EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kNewLyrics);
    const QStringList now = OtherReadersTags(path);
    // What another reader showed stays; a new tag may show what the tags it was made from held besides, and
    // what the reader could not read before (U+FFFD) as it reads now.
    // ffprobe showed a Latin-1 frame's Shift_JIS and Windows-1252 bytes as Latin-1: the new APE tag holds
    // the one as Japanese, and not the other, which the tag in front keeps.
    // An ID3v1 year that is no four digits ("   3") is no date a new tag can hold: it is left out.
    const auto readAnew = [&](const QString& tag) {
      return (row.shape == Shape::ApeId3v2ShiftJis &&
              (tag.startsWith(QStringLiteral("tag:title=")) || tag.startsWith(QStringLiteral("tag:album=")))) ||
             (row.shape == Shape::Id3v1Utf8 && tag == u"tag:date=   3");
    };
    for (const QString& tag : seen)
      if (!tag.contains(QChar::ReplacementCharacter) && !readAnew(tag)) {
        EXPECT_TRUE(now.contains(tag)) << tag.toStdString();
      }
    if (!mutagenSaw.value(0).startsWith(QStringLiteral("unreadable"))) {
      EXPECT_EQ(MutagenLyrics(path), kNewLyrics);
    }
    // A reader that could not read the file before (a WAV of unknown sizes) may read it now.
    if (!mutagenSaw.value(0).startsWith(QStringLiteral("unreadable"))) {
      EXPECT_TRUE(StillShown(mutagenSaw, MutagenTags(path)));
    }
    // The frames beside the lyrics byte for byte, where the tag keeps its version and has one lyrics frame.
    static const QList<Shape> converted{Shape::Id3v22Convertible,  Shape::Id3v22VolumeAndDate,
                                        Shape::SevenLyricsFrames,  Shape::UserTextLyrics,
                                        Shape::LyricsOfNoLanguage, Shape::Id3v22TrailingZeros};
    if (file.bytes.startsWith("ID3")) {
      const QList<QByteArray> was = FramesBesideTheLyrics(file.bytes), written = FramesBesideTheLyrics(ReadFile(path));
      if (!converted.contains(row.shape)) {
        EXPECT_TRUE(written == was);
      }
      EXPECT_EQ(ReadFile(path).at(5), '\0');  // no unsynchronisation, extended header or footer
    }
    if (row.kept) row.kept(file.bytes, path);
  }
};

TEST_F(ShapesTest, FilesOtherProgramsMadeKeepEveryTagOrAreRefusedWithTheirProblem) {
  // The blocks beside the comment block, each byte for byte in its place among the others; the first
  // bit of each block's header, the last-block mark, aside.
  const auto flacBlocksKept = [](const QByteArray& before, const QString& path) {
    QList<QByteArray> was = FlacOtherBlocks(before), now = FlacOtherBlocks(ReadFile(path));
    for (QList<QByteArray>* blocks : {&was, &now})
      for (QByteArray& block : *blocks) block[0] = char(block.at(0) & 0x7f);
    EXPECT_TRUE(now == was);
  };
  // The audio as an independent decoder (ffmpeg) gives it.
  const auto decodedAsBefore = [&](const QByteArray& before, const QString& path) {
    EXPECT_EQ(DecodedAudio(path), DecodedAudio(WriteFile(dir_.path(), QStringLiteral("was"), before)));
  };
  // The APE tag's items in their order, each byte for byte, the lyrics item where it was or after the last;
  // the covers in their order as another reader shows them too.
  const auto apeItemsKept = [&](const QByteArray& before, const QString& path) {
    const QByteArray after = ReadFile(path);
    QList<QByteArray> was = ApeItemsOf(before), now = ApeItemsOf(after);
    const qsizetype old = was.indexOf("0 Lyrics=old words"), at = old >= 0 ? old : now.size() - 1;
    EXPECT_EQ(now.value(at), now.value(at).left(now.value(at).indexOf('=') + 1) + kNewLyrics.toUtf8());
    now.removeAt(at);
    was.removeAll("0 Lyrics=old words");
    EXPECT_TRUE(now == was);
    EXPECT_TRUE(StillShown(OtherReadersTags(WriteFile(dir_.path(), QStringLiteral("was.ape"), before)),
                           OtherReadersTags(path)));
    EXPECT_TRUE(after.startsWith(before.left(before.indexOf("APETAGEX"))));  // the audio as it was
  };
  // The ASF header byte for byte but the lyrics attribute, added to the extended content description.
  const auto asfHeaderKept = [](const QByteArray& before, const QString& path) {
    const QByteArray after = ReadFile(path);
    const QByteArray lyrics = QByteArray("W\0M\0/\0L\0y\0r\0i\0c\0s\0\0\0", 20);
    const qint64 at = after.indexOf(lyrics) - 2;
    ASSERT_GT(at, 0);
    const qint64 record = 2 + lyrics.size() + 4 + (uchar(after.at(at + 24)) | uchar(after.at(at + 25)) << 8);
    const qint64 header = qint64(ReadLittleEndian32(before, 16));
    const auto sizesAside = [](QByteArray b) {  // of the header and of the extended content description
      b.replace(16, 8, QByteArray(8, '\0'));
      const qint64 ecd = b.indexOf(QByteArray("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16));
      return b.replace(ecd + 16, 10, QByteArray(10, '\0'));
    };
    EXPECT_TRUE(sizesAside(after.left(at) + after.mid(at + record, header - at)) == sizesAside(before.left(header)));
    EXPECT_TRUE(after.mid(header + record) == before.mid(header));
  };
  const ShapeRow rows[] = {
      {Shape::Id3v1Only,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         EXPECT_TRUE(ReadFile(path).endsWith(before));  // the ID3v1 tag and the audio as they were
         for (const char* field : {"TITLE=Night", "ARTIST=Artist", "ALBUM=Album", "DATE=1999", "TRACKNUMBER=7",
                                   "GENRE=Rock", "COMMENT=A comment"})
           EXPECT_TRUE(Id3v2Properties(path).contains(QString::fromLatin1(field))) << field;
       }},
      {Shape::Id3v1AndApe,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         EXPECT_TRUE(ReadFile(path).endsWith(before));
         EXPECT_TRUE(
             Id3v2Properties(path).contains(QStringLiteral("COMPOSER=Writer")));  // a field only the APE tag has
       }},
      {Shape::Id3v22, B::Tag, QStringLiteral("CRM"), {}},
      {Shape::Id3v22Convertible,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         EXPECT_EQ(ReadFile(path).mid(0, 4), QByteArray("ID3\x04"));
         EXPECT_TRUE(Id3v2Properties(path).contains(QStringLiteral("ENCODEDBY=An old player 4.0")));
       }},
      {Shape::Unsynchronised, B::Nothing, {}, {}},
      {Shape::ExtendedHeader, B::Nothing, {}, {}},
      {Shape::ExtendedHeader24, B::Nothing, {}, {}},
      {Shape::CompressedFrames, B::Nothing, {}, {}},
      {Shape::ZeroSizeFrame, B::Nothing, {}, {}},
      {Shape::FlacTwoCommentBlocks,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         const QList<QByteArray> was = FlacCommentBlocks(before), now = FlacCommentBlocks(ReadFile(path));
         ASSERT_EQ(now.size(), 2);
         EXPECT_EQ(now.at(1), was.at(1));  // ARTIST=Artist 2 stays in its own block
         EXPECT_TRUE(now.at(0).contains("ARTIST=Artist 1") && now.at(0).contains("TITLE=Night"));
       }},
      {Shape::FlacShortComment, B::Damaged, QStringLiteral("comment block"), {}},
      {Shape::FlacUnparsable, B::Damaged, QStringLiteral("comment block"), {}},
      {Shape::ApeId3v2InFront,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         EXPECT_TRUE(ReadFile(path).startsWith(before.left(Id3v2Splice::TagSizeAt(before))));
         TagLib::APE::File ape(QFile::encodeName(path).constData(), false);
         ASSERT_TRUE(ape.APETag());
         EXPECT_EQ(ape.APETag()->title(), TagLib::String("Night"));
         EXPECT_EQ(ape.APETag()->album(), TagLib::String("Album"));
       }},
      {Shape::Mp4PaddedItems,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         const QByteArray after = ReadFile(path);
         EXPECT_TRUE(Mp4ItemsBesideTheLyrics(after) == Mp4ItemsBesideTheLyrics(before));
         EXPECT_TRUE(after.contains("private bytes"));
         EXPECT_EQ(after.size(), before.size());  // the free space took the lyrics
       }},
      {Shape::SpeexTwoStreams, B::Streams, QStringLiteral("second logical stream"), {}},
      {Shape::Mp4BoxPastEnd, B::Damaged, QStringLiteral("mdat"), {}},
      {Shape::Mp4NoMediaData, B::NoAudio, QStringLiteral("media data"), {}},
      {Shape::FlacPictureAfterComment, B::Nothing, {}, flacBlocksKept},
      {Shape::FlacCueSheetAfterComment, B::Nothing, {}, flacBlocksKept},
      {Shape::FlacPicturesNoComment, B::Nothing, {}, flacBlocksKept},
      {Shape::ApeTwoCovers, B::Nothing, {}, apeItemsKept, QStringLiteral("old words")},
      {Shape::WavPackTwoCovers, B::Nothing, {}, apeItemsKept},
      {Shape::WmaMultiValued, B::Nothing, {}, asfHeaderKept},
      {Shape::WmaEmptyStrings, B::Nothing, {}, asfHeaderKept},
      {Shape::WmaEmptyExtendedContent, B::Damaged, QStringLiteral("extended content description"), {}},
      {Shape::WmaContentDescriptionOverlong, B::Damaged, QStringLiteral("content description"), {}},
      {Shape::Mp4Fragmented, B::Nothing, {}, decodedAsBefore},
      {Shape::M4bChunksPastMediaData, B::Damaged, QStringLiteral("outside the media data"), {}},
      {Shape::OggCoverArt,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         decodedAsBefore(before, path);
         EXPECT_FALSE(MutagenTags(path).join(u'\n').contains(QStringLiteral("METADATA_BLOCK_PICTURE")));
       }},
      {Shape::OggEntryWithoutEquals,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         decodedAsBefore(before, path);
         EXPECT_TRUE(ReadFile(path).contains("encoder Lav"));
       }},
      {Shape::OpusCutShort, B::Nothing, {}, decodedAsBefore},
      {Shape::OggGapBeforeAudio,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         decodedAsBefore(before, path);
         EXPECT_TRUE(ReadFile(path).contains(QByteArray(QByteArray(100, '\0') + "OggS")));
       }},
      {Shape::OggCutInHeaders, B::Damaged, QStringLiteral("header packets"), {}},
  };
  for (const auto& row : rows) WrittenOrRefused(row);
}

// The frames of a file's ID3v2 tag: each one's ID and contents, in order.
QList<QPair<QByteArray, QByteArray>> Id3Frames(const QByteArray& file) {
  QList<QPair<QByteArray, QByteArray>> out;
  const auto tag = Id3v2Splice::Parse(file.left(Id3v2Splice::TagSizeAt(file)), nullptr);
  if (!tag) return {{"unreadable", {}}};
  const int header = tag->major == 2 ? 6 : 10;
  for (const auto& f : tag->frames) out.append({f.id, tag->Frame(f).mid(header)});
  return out;
}
QList<QByteArray> Ids(const QList<QPair<QByteArray, QByteArray>>& frames) {
  QList<QByteArray> out;
  for (const auto& f : frames) out << f.first;
  return out;
}

// The fields of each comment block, in order, as stored.
QList<QList<QByteArray>> CommentFieldsOfEachBlock(const QByteArray& file) {
  QList<QList<QByteArray>> out;
  for (const QByteArray& block : FlacCommentBlocks(file.mid(Id3v2Splice::TagSizeAt(file)))) {
    QList<QByteArray> fields;
    trackfile::FlacBlocks::CommentFields(block, nullptr, &fields);
    out << fields;
  }
  return out;
}

// ID3v2 tags that other readers read, though the tag library misreads them or the program took them for
// unreadable, take the lyrics with every frame kept (in ID3v2.4's proper sizes); an ID3v2.2 tag with frames
// ID3v2.4 lacks goes on as ID3v2.3 with each frame's contents as they were. Only a tag whose frames cannot
// be told apart is refused.
TEST_F(ShapesTest, Id3v2TagsOtherReadersReadAreWrittenWithEveryFrame) {
  const ShapeRow rows[] = {
      {Shape::Id3v24PlainSizes,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         // The tag library, which took the comment's size for a syncsafe one, now reads every frame too.
         EXPECT_TRUE(Id3v2Properties(path).contains(QStringLiteral("ALBUM=Album")));
       }},
      {Shape::Utf16WithoutBom, B::Nothing, {}, {}, QStringLiteral("old words")},
      {Shape::LastFrameRunsPast,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         EXPECT_TRUE(Id3v2Properties(path).contains(QStringLiteral("ARTIST=Artist")));
       }},
      {Shape::McdiStopsTagLibrary, B::Nothing, {}, {}},
      {Shape::FramesRunTogether, B::Tag, QStringLiteral("unreadable ID3v2 tag"), {}},
      {Shape::Id3v22VolumeAndDate,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         const auto was = Id3Frames(before), now = Id3Frames(ReadFile(path));
         EXPECT_EQ(ReadFile(path).mid(0, 4), QByteArray("ID3\x03"));
         EXPECT_EQ(Ids(now),
                   (QList<QByteArray>{"TIT2", "TPE1", "TALB", "TYER", "TDAT", "TIME", "RVAD", "COMM", "APIC", "USLT"}));
         // Every frame's contents as they were; the picture's image format named by its MIME type.
         for (qsizetype i = 0; i < was.size() && i < now.size(); ++i)
           if (was[i].first != "PIC") {
             EXPECT_EQ(now[i].second, was[i].second) << was[i].first.toStdString();
           }
         EXPECT_EQ(now.value(8).second.left(11), QByteArray("\0image/png\0", 11));
         EXPECT_EQ(now.value(8).second.mid(11), was.value(8).second.mid(4));
       }},
  };
  for (const auto& row : rows) WrittenOrRefused(row);
}

// A FLAC file with an ID3v2 tag in front takes the lyrics in its comment block whatever its name, the tag
// in front byte for byte; WAV and AIFF files take them in their ID3 chunk, every other chunk byte for byte
// and the form's size right.
TEST_F(ShapesTest, FlacWavAndAiffTakeTheLyricsWhereTheirReadersLook) {
  const auto flacWithFrontTag = [&](const QByteArray& before, const QString& path) {
    const QByteArray after = ReadFile(path);
    const qint64 front = Id3v2Splice::TagSizeAt(before);
    EXPECT_EQ(after.left(front), before.left(front));
    const auto blocks = CommentFieldsOfEachBlock(after);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_TRUE(blocks[0].contains("LYRICS=" + kNewLyrics.toUtf8()));
  };
  // Each chunk but the ID3 one as it was, in order; the form's size its chunks'.
  const auto chunksKept = [&](const QByteArray& before, const QString& path) {
    const QByteArray after = ReadFile(path);
    const bool big = after.startsWith("FORM");
    const auto size = [big](const QByteArray& b, qint64 at) {
      return big ? ReadBigEndian32(b, at) : ReadLittleEndian32(b, at);
    };
    EXPECT_EQ(size(after, 4), quint32(after.size() - 8));
    const auto chunks = [&](const QByteArray& file) {
      QList<QByteArray> out;
      for (qint64 pos = 12; pos + 8 <= file.size();) {
        const qint64 n = size(file, pos + 4);
        out << file.mid(pos, 8 + n);
        pos += 8 + n + n % 2;
      }
      return out;
    };
    QList<QByteArray> was = chunks(before), now = chunks(after);
    const auto id3 = [](const QByteArray& c) { return c.startsWith("id3 ") || c.startsWith("ID3 "); };
    EXPECT_EQ(std::count_if(now.cbegin(), now.cend(), id3), 1);
    was.removeIf(id3);
    now.removeIf(id3);
    EXPECT_TRUE(now == was);
  };
  const ShapeRow rows[] = {
      {Shape::FlacId3v2InFront, B::Nothing, {}, flacWithFrontTag},
      {Shape::FlacId3v2InFrontAsMp3, B::Nothing, {}, flacWithFrontTag},
      {Shape::WaveInfoAndId3, B::Nothing, {}, chunksKept},
      {Shape::WaveInfoOnly, B::Nothing, {}, chunksKept},
      {Shape::AiffId3, B::Nothing, {}, chunksKept},
      {Shape::AifcPlain, B::Nothing, {}, chunksKept},
      {Shape::WaveSizePastEnd, B::Damaged, QStringLiteral("more than the file holds"), {}},
  };
  for (const auto& row : rows) WrittenOrRefused(row);
}

bool FragmentsNamedWhereTheyAre(const QByteArray& file);

// The chunks of a RIFF (little-endian) or IFF file from its form's header on, each "id size": they must
// follow one another to the form's end, which must be the file's.
QStringList ChunksOf(const QByteArray& file) {
  const bool big = file.startsWith("FORM");
  const auto size = [&](qint64 at) { return big ? ReadBigEndian32(file, at) : ReadLittleEndian32(file, at); };
  QStringList out;
  if (qint64(size(4)) + 8 != file.size())
    out << QStringLiteral("form size %1 in a file of %2").arg(size(4)).arg(file.size());
  qint64 pos = 12;
  for (; pos + 8 <= file.size(); pos += 8 + size(pos + 4) + size(pos + 4) % 2)
    out << QString::fromLatin1(file.mid(pos, 4)) + u' ' + QString::number(size(pos + 4));
  if (pos != file.size()) out << QStringLiteral("chunks end at %1").arg(pos);
  return out;
}

// Containers as streaming writers, encoders and taggers leave them: each is written with the sizes its
// bytes show and read by ffmpeg as the same audio, by mutagen and ffprobe with every tag they showed; or it
// is refused as its tags are read, its problem named, where readers could not take the audio as it was
// after a tag (no audio at all, a chunk no reader follows, a page that fails its checksum, an RF64 WAV, a
// stream of no kind the program writes).
TEST_F(ShapesTest, ContainersAreWrittenWithTheSizesTheirBytesShowOrRefusedWhenRead) {
  const auto decodedAsBefore = [&](const QByteArray& before, const QString& path) {
    EXPECT_EQ(DecodedAudio(path), DecodedAudio(WriteFile(dir_.path(), QStringLiteral("was"), before)));
  };
  // The chunks in order, every size right, the ID3 chunk (one) last: after the form's chunks, with the pad
  // byte a chunk of odd size needs before it.
  const auto chunks = [&](QStringList expected) {
    return [&, expected](const QByteArray& before, const QString& path) {
      decodedAsBefore(before, path);
      QStringList now = ChunksOf(ReadFile(path));
      ASSERT_FALSE(now.isEmpty());
      EXPECT_TRUE(now.last().startsWith(QStringLiteral("id3 ")) || now.last().startsWith(QStringLiteral("ID3 ")))
          << now.join(u',').toStdString();
      now.removeLast();
      EXPECT_EQ(now, expected);
    };
  };
  const auto withTheTagger = [&](const QByteArray& before, const QString& path) {
    chunks({QStringLiteral("fmt  16"), QStringLiteral("LIST 56"), QStringLiteral("data 44100")})(before, path);
    for (const QString& line :
         {QStringLiteral("id3 TIT2=Night"), QStringLiteral("id3 TPE1=Artist"), QStringLiteral("id3 TALB=Album")})
      EXPECT_TRUE(MutagenTags(path).contains(line)) << line.toStdString();
  };
  const QStringList ffmpegWave{QStringLiteral("fmt  16"), QStringLiteral("LIST 56"), QStringLiteral("data 44100")};
  const ShapeRow rows[] = {
      {Shape::WaveEmptyDataChunk, B::NoAudio, QStringLiteral("data chunk"), {}},
      {Shape::WaveSizesUnknown, B::Nothing, {}, chunks(ffmpegWave)},
      {Shape::WaveSizesZero, B::Nothing, {}, chunks(ffmpegWave)},
      {Shape::WaveRiffSizeZero, B::Nothing, {}, withTheTagger},
      {Shape::WaveShortList, B::Damaged, QStringLiteral("LIST"), {}},
      {Shape::WaveId3PastRiffSize, B::Nothing, {}, withTheTagger},
      {Shape::WaveEmptyId3, B::Nothing, {}, chunks(ffmpegWave)},
      {Shape::AiffEmptyId3,
       B::Nothing,
       {},
       chunks({QStringLiteral("NAME 6"), QStringLiteral("COMM 18"), QStringLiteral("SSND 44108")})},
      {Shape::AiffOddLastChunk,
       B::Nothing,
       {},
       chunks({QStringLiteral("NAME 6"), QStringLiteral("COMM 18"), QStringLiteral("SSND 44108"),
               QStringLiteral("ANNO 9")})},
      {Shape::WaveRf64, B::Format, QStringLiteral("RF64"), {}},
      {Shape::WaveBw64, B::Format, QStringLiteral("BW64"), {}},
      {Shape::Mp4GlobalSidx, B::Damaged, QStringLiteral("outside the media data"), {}},
      {Shape::Mp4GlobalSidxMoofBase,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         decodedAsBefore(before, path);
         EXPECT_TRUE(FragmentsNamedWhereTheyAre(ReadFile(path)));
       }},
      {Shape::FlacShortApplication,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         decodedAsBefore(before, path);
         const QList<QByteArray> was = FlacOtherBlocks(before), now = FlacOtherBlocks(ReadFile(path));
         EXPECT_TRUE(now == was);
       }},
      {Shape::Mpeg1LayerI, B::Nothing, {}, decodedAsBefore},
      {Shape::Mpeg1LayerII, B::Nothing, {}, decodedAsBefore},
      {Shape::OggHeaderChecksum, B::Damaged, QStringLiteral("checksum"), {}},
      {Shape::OggUnknownKind, B::Format, QStringLiteral("theora"), {}},
  };
  for (const auto& row : rows) WrittenOrRefused(row);
}

// Text stored without a word on its encoding, carried into a new tag, reads as the player showed it:
// Shift_JIS and EUC-JP by the program's own Japanese guess, UTF-8 as UTF-8, the years as they stand; text
// of no sure encoding keeps its very bytes in a Latin-1 frame, and a tag that cannot keep bytes so (a
// comment block, an APE tag) does not take it.
TEST_F(ShapesTest, TextOfNoNamedEncodingIsCarriedAsThePlayerShowedIt) {
  // The fields, as the tag library reads the new tag and as another reader (ffprobe) shows the file.
  const auto carried = [&](QStringList fields) {
    return [fields](const QByteArray& before, const QString& path) {
      EXPECT_TRUE(ReadFile(path).endsWith(before));  // the ID3v1 tag and the audio as they were
      const QStringList shown = OtherReadersTags(path);
      for (const QString& field : fields) {
        EXPECT_TRUE(Id3v2Properties(path).contains(field)) << field.toStdString();
        const QString key = field.section(u'=', 0, 0).toLower(), value = field.section(u'=', 1);
        EXPECT_TRUE(shown.contains(QStringLiteral("tag:") + key + u'=' + value))
            << field.toStdString() << " " << shown.join(u' ').toStdString();
      }
    };
  };
  const ShapeRow rows[] = {
      {Shape::Id3v1ShiftJis,
       B::Nothing,
       {},
       carried({U(u8"TITLE=夜に駆ける"), U(u8"ARTIST=ヨアソビ"), QStringLiteral("DATE=0000")})},
      {Shape::Id3v1EucJp, B::Nothing, {}, carried({U(u8"TITLE=夜に駆ける"), U(u8"ARTIST=ヨアソビ")})},
      {Shape::Id3v1Utf8,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         carried({U(u8"TITLE=räksmörgås")})(before, path);
         EXPECT_FALSE(Id3v2Properties(path).contains(QStringLiteral("DATE")));
       }},
      {Shape::Id3v1Cp1252,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         const auto frames = Id3Frames(ReadFile(path));
         const auto title =
             std::find_if(frames.cbegin(), frames.cend(), [](const auto& f) { return f.first == "TIT2"; });
         ASSERT_NE(title, frames.cend());
         EXPECT_EQ(title->second, QByteArray("\0Caf\xe9 M\xfcller", 12));
       }},
      {Shape::FlacNoCommentId3v1,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         const auto blocks = CommentFieldsOfEachBlock(ReadFile(path));
         ASSERT_EQ(blocks.size(), 1);
         EXPECT_TRUE(blocks[0].contains(U(u8"TITLE=夜に駆ける").toUtf8()));
         EXPECT_TRUE(blocks[0].contains(U(u8"ARTIST=ヨアソビ").toUtf8()));
       }},
      {Shape::ApeId3v2ShiftJis,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         TagLib::APE::File ape(QFile::encodeName(path).constData(), false);
         ASSERT_TRUE(ape.APETag());
         EXPECT_EQ(QString::fromStdString(ape.APETag()->title().to8Bit(true)), U(u8"夜に駆ける"));
         EXPECT_TRUE(ape.APETag()->album().isEmpty());  // Windows-1252: the tag in front keeps it
       }},
  };
  for (const auto& row : rows) WrittenOrRefused(row);
}

// Every field the program knows as lyrics counts as the track's lyrics; a write puts the new ones where the
// first stood and clears the others: every other lyrics frame whatever its language, TXXX lyrics, UNSYNCEDLYRICS,
// another comment block's LYRICS, an APE Lyrics item, a Lyrics3v2 block's lyrics. Every other field stays.
TEST_F(ShapesTest, OldLyricsAreReplacedWhereverReadersFoundThem) {
  const QString old = QStringLiteral("old words");
  const ShapeRow rows[] = {
      {Shape::SevenLyricsFrames,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         const auto now = Id3Frames(ReadFile(path));
         EXPECT_EQ(Ids(now), (QList<QByteArray>{"TIT2", "TPE1", "USLT"}));  // the other language's gone too
         EXPECT_TRUE(now.value(2).second.startsWith("\1jpn"));
       },
       old + u'1'},
      {Shape::UserTextLyrics,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         const auto was = Id3Frames(before), now = Id3Frames(ReadFile(path));
         EXPECT_EQ(Ids(now), (QList<QByteArray>{"TIT2", "USLT", "TPE1", "TXXX"}));
         EXPECT_EQ(now.value(3), was.value(4));  // MOOD
       },
       old},
      {Shape::FlacLyricsAndUnsynced,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         EXPECT_EQ(CommentFieldsOfEachBlock(ReadFile(path)),
                   (QList<QList<QByteArray>>{{"TITLE=Night", "LYRICS=" + kNewLyrics.toUtf8(), "ARTIST=Artist"}}));
       },
       old},
      {Shape::FlacLyricsSecondBlock,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         EXPECT_EQ(CommentFieldsOfEachBlock(ReadFile(path)),
                   (QList<QList<QByteArray>>{{"TITLE=Night", "ARTIST=Artist", "LYRICS=" + kNewLyrics.toUtf8()},
                                             {"ALBUM=Album"}}));
       },
       old},
      {Shape::OggUnsyncedLyrics,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         const QByteArray after = ReadFile(path);
         EXPECT_FALSE(after.contains("UNSYNCEDLYRICS"));
         const qsizetype lyrics = after.indexOf(QByteArray("LYRICS=" + kNewLyrics.toUtf8()));
         EXPECT_LT(after.indexOf("TITLE=Night"), lyrics);
         EXPECT_LT(lyrics, after.indexOf("ARTIST=Artist"));
       },
       old},
      {Shape::Mp3ApeLyrics,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         const QByteArray after = ReadFile(path);
         EXPECT_TRUE(after.right(128) == before.right(128));
         TagLib::MPEG::File mp3(QFile::encodeName(path).constData(), false);
         ASSERT_TRUE(mp3.APETag());
         EXPECT_FALSE(mp3.APETag()->itemListMap().contains("LYRICS"));
         EXPECT_EQ(mp3.APETag()->title(), TagLib::String("Night"));
         EXPECT_EQ(mp3.APETag()->album(), TagLib::String("Album"));
         EXPECT_LT(after.lastIndexOf("Title"), after.lastIndexOf("Album"));  // in their order
       },
       old},
      {Shape::Mp3Lyrics3,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         const QByteArray after = ReadFile(path);
         EXPECT_TRUE(after.right(128) == before.right(128));
         EXPECT_TRUE(after.chopped(128).endsWith("LYRICSBEGININD0000200ETT00005Night000034LYRICS200"));
       },
       old},
  };
  for (const auto& row : rows) WrittenOrRefused(row);
}

// Tags beside tags, and tags in the slips of other taggers, as readers read them: an APE tag whose footer
// does not lead back to its header is damaged and stays byte for byte; every other shape is written, its
// audio decoding as before, and every field that held lyrics for a reader (every USLT whatever its
// language, every WM/Lyrics value, a second ID3v2 tag's, a FLAC's APE tag's) holds the new ones or is
// gone, timed lyrics kept; text carried from ID3v1 reads as the player showed it; an APE tag's covers stay
// where they stand; blank padding and ID3v2.2's IDs in an ID3v2.3 tag read as readers read them.
TEST_F(ShapesTest, TagsBesideTagsAreReadAsReadersReadThemAndKeepNoOldLyrics) {
  const auto lyricsEverywhere = [&](const QByteArray& before, const QString& path) {
    EXPECT_EQ(DecodedAudio(path), DecodedAudio(WriteFile(dir_.path(), QStringLiteral("was"), before)));
    // ffprobe prints the first line of a value of several lines.
    for (const QString& lyrics : MutagenEveryLyrics(path)) EXPECT_EQ(lyrics, kNewLyrics);
    for (const QString& lyrics : OtherReadersLyrics(path)) EXPECT_EQ(lyrics, kNewLyrics.section(u'\n', 0, 0));
  };
  const auto frameOf = [](const QByteArray& file, const QByteArray& id) {
    const auto frames = Id3Frames(file);
    const auto it = std::find_if(frames.cbegin(), frames.cend(), [&](const auto& f) { return f.first == id; });
    return it == frames.cend() ? QByteArray() : it->second;
  };
  const ShapeRow rows[] = {
      {Shape::Mp3ApeFooterShort, B::Damaged, QStringLiteral("does not lead back to its header"), {}},
      {Shape::LyricsOfNoLanguage,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         lyricsEverywhere(before, path);
         EXPECT_EQ(Ids(Id3Frames(ReadFile(path))), (QList<QByteArray>{"TIT2", "TPE1", "USLT", "SYLT"}));
         EXPECT_EQ(frameOf(ReadFile(path), "SYLT"), frameOf(before, "SYLT"));  // the timed lyrics stay
       },
       QStringLiteral("old words    ")},  // the first in the file: mutagen's order
      {Shape::WmaTwoLyrics,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         lyricsEverywhere(before, path);
         TagLib::ASF::File wma(QFile::encodeName(path).constData(), false);
         ASSERT_TRUE(wma.tag());
         EXPECT_EQ(wma.tag()->attribute("WM/Lyrics").size(), 1u);
       },
       QStringLiteral("older words")},  // the first in the header: the metadata library's
      {Shape::TwoId3v2Tags,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         lyricsEverywhere(before, path);
         const QByteArray after = ReadFile(path);
         const qint64 first = Id3v2Splice::TagSizeAt(after), was = Id3v2Splice::TagSizeAt(before);
         // The second tag in its place and size, its album kept, its lyrics gone.
         const QByteArray second = after.mid(first, Id3v2Splice::TagSizeAt(after.mid(first)));
         EXPECT_EQ(second.size(), Id3v2Splice::TagSizeAt(before.mid(was)));
         EXPECT_EQ(Ids(Id3Frames(second)), QList<QByteArray>{"TALB"});
       },
       QStringLiteral("old words")},
      {Shape::FlacTrailingApe,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         lyricsEverywhere(before, path);
         const QByteArray after = ReadFile(path);
         EXPECT_EQ(ApeItemsOf(after), (QList<QByteArray>{"0 Album=Album", "0 Title=Night"}));
         EXPECT_TRUE(CommentFieldsOfEachBlock(after).value(0).contains("LYRICS=" + kNewLyrics.toUtf8()));
       },
       QStringLiteral("old words")},
      {Shape::Id3v1OtherCodePages,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         lyricsEverywhere(before, path);
         const QByteArray after = ReadFile(path);
         // Of no sure encoding: their very bytes, in Latin-1 frames; the comment whole, its blank first.
         EXPECT_EQ(frameOf(after, "TIT2"), '\0' + TextCodec::Encode(U(u8"Группа Кино"), "windows-1251"));
         EXPECT_EQ(frameOf(after, "TPE1"), '\0' + TextCodec::Encode(U(u8"사랑해요"), "EUC-KR"));
         EXPECT_TRUE(Id3v2Properties(path).contains(QStringLiteral("COMMENT= A comment")));
         EXPECT_TRUE(OtherReadersTags(path).contains(QStringLiteral("tag:comment= A comment")));
       }},
      {Shape::Id3v22TrailingZeros,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         lyricsEverywhere(before, path);
         const QStringList shown = MutagenTags(path);
         EXPECT_TRUE(shown.contains(QStringLiteral("id3 COMM::eng=0"))) << shown.join(u'\n').toStdString();
         EXPECT_TRUE(shown.contains(QStringLiteral("id3 TIT2=Night")));
       }},
      {Shape::Mp3ApeOnlyCovers,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         lyricsEverywhere(before, path);
         EXPECT_TRUE(ReadFile(path).endsWith(before));  // the APE tag with its covers where it stood
         EXPECT_TRUE(Id3v2Properties(path).contains(QStringLiteral("TITLE=Night")));
       }},
      {Shape::Id3v2BlankPadding, B::Nothing, {}, lyricsEverywhere},
      {Shape::Id3v23WithV22Ids,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         lyricsEverywhere(before, path);
         EXPECT_EQ(Ids(Id3Frames(ReadFile(path))), (QList<QByteArray>{"TIT2", "TPE1", "TALB", "COMM", "USLT"}));
         EXPECT_TRUE(Id3v2Properties(path).contains(QStringLiteral("ALBUM=Album")));
       }},
  };
  for (const auto& row : rows) WrittenOrRefused(row);
}

// The page numbers of an Ogg stream in file order, each with whether its checksum is right (a page cut short
// by the end of the file counts as right), stepping over bytes between pages.
QList<QPair<quint32, bool>> OggPageNumbers(const QByteArray& file) {
  QList<QPair<quint32, bool>> pages;
  for (qint64 at = file.indexOf("OggS"); at >= 0 && at + 27 <= file.size(); at = file.indexOf("OggS", at + 1)) {
    const int segments = static_cast<quint8>(file.at(at + 26));
    qint64 size = 27 + segments;
    for (int i = 0; i < segments && at + 27 + i < file.size(); ++i) size += static_cast<quint8>(file.at(at + 27 + i));
    QByteArray page = file.mid(at, size);
    const QByteArray checksum = page.mid(22, 4);
    if (page.size() == size) SetOggChecksum(page, 0);
    pages.append({ReadLittleEndian32(file, at + 18), page.mid(22, 4) == checksum});
    at += size - 1;
  }
  return pages;
}

// Whether each movie fragment's base data offset and each entry of the fragment random access table names
// a movie fragment where it is.
bool FragmentsNamedWhereTheyAre(const QByteArray& file) {
  QList<qint64> fragments, named;
  for (qint64 pos = 0; pos + 8 <= file.size(); pos += ReadBigEndian32(file, pos)) {
    const QByteArray type = file.mid(pos + 4, 4);
    const qint64 end = pos + ReadBigEndian32(file, pos);
    if (type == "moof") {
      fragments << pos;
      const qint64 tfhd = file.indexOf("tfhd", pos);
      if (tfhd < end && (file.at(tfhd + 7) & 1))
        named << (qint64(ReadBigEndian32(file, tfhd + 12)) << 32 | ReadBigEndian32(file, tfhd + 16));
    } else if (type == "mfra") {
      const qint64 tfra = file.indexOf("tfra", pos);
      for (quint32 i = 0; i < ReadBigEndian32(file, tfra + 16); ++i)  // version 1, one byte for each number
        named << (qint64(ReadBigEndian32(file, tfra + 20 + i * 19 + 8)) << 32 |
                  ReadBigEndian32(file, tfra + 20 + i * 19 + 12));
    }
  }
  return !fragments.isEmpty() && !named.isEmpty() &&
         std::all_of(named.cbegin(), named.cend(), [&](qint64 at) { return fragments.contains(at); });
}

// Lyrics long enough that the comment takes more Ogg pages than it had, or that the movie box of a file of
// movie fragments grows: every later page is numbered anew, in sequence with a right checksum, across the
// gap between pages and up to the last page cut short; every fragment's offset and its entry in the random
// access table name the fragment where it now is; an independent decoder gets the same audio, and another
// reader the lyrics.
TEST_F(TagLibLyricsStoreTest, WhatFollowsAGrowingTagMovesWithItAsReadersFindIt) {
  const QString longer = kNewLyrics.repeated(3000);
  for (const Shape shape : {Shape::OggGapBeforeAudio, Shape::OpusCutShort, Shape::Mp4Fragmented}) {
    const ShapedFile file = Shaped(shape);
    SCOPED_TRACE(file.name);
    const QString path = WriteFile(dir_.path(), QString::fromLatin1(file.fileName), file.bytes);
    const QByteArray decoded = DecodedAudio(path);
    ASSERT_FALSE(decoded.isEmpty());
    ASSERT_TRUE(Wrote(store_.Write(UrlOf(path), longer)));
    EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, longer);
    EXPECT_EQ(MutagenLyrics(path), longer);
    EXPECT_EQ(DecodedAudio(path), decoded);
    const QByteArray after = ReadFile(path);
    if (shape == Shape::Mp4Fragmented) {
      EXPECT_TRUE(FragmentsNamedWhereTheyAre(after));
      continue;
    }
    const QList<QPair<quint32, bool>> was = OggPageNumbers(file.bytes), now = OggPageNumbers(after);
    EXPECT_GT(now.size(), was.size());
    for (qsizetype i = 0; i < now.size(); ++i) {
      EXPECT_EQ(now[i].first, quint32(i)) << i;
      EXPECT_TRUE(now[i].second) << i;
    }
  }
}

}  // namespace
}  // namespace tagstest
