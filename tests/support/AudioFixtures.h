#pragma once

// Small audio files made byte by byte for the tests: MP3 with ID3v2.2/2.3/2.4 (and ID3v1), FLAC, Ogg
// (Vorbis, Opus, Speex, FLAC), M4A, Monkey's Audio, WavPack and ASF, and the shapes other programs leave
// (OtherProgramsShapes). The audio is filler that no decoder would play, but every container is well
// formed where the shape does not say otherwise, so the tag library reads and writes them as it would
// real files. Some shapes are an encoder's own files (ffmpeg's), saved by a tagger (mutagen) where the
// shape says so.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace testsupport::audio {

using Fields = QList<QPair<QString, QString>>;  // tag field name, value

struct Id3Frame {
  QByteArray id;       // three characters in ID3v2.2, else four
  QByteArray payload;  // what follows the frame header
  quint16 flags = 0;
};
// The payload of a text frame in Latin-1 (0) or UTF-16 with BOM (1).
QByteArray Id3Text(const QString& text, int encoding = 0);
// The payload of a lyrics frame (USLT) in UTF-16 with BOM.
QByteArray Id3Lyrics(const QString& text, const QByteArray& language = "jpn");
QByteArray Id3Tag(int major, const QList<Id3Frame>& frames, int padding);
// A frame's payload compressed as ID3v2.3 (flag 0x0080) or 2.4 (flags 0x0009) have it: the size it
// unpacks to, then zlib's stream.
Id3Frame Id3Compressed(int major, const QByteArray& id, const QByteArray& payload);
// An ID3v2.3 tag unsynchronised as a whole (its flag set, a zero after every 0xff that a sync or a zero
// follows), or with an extended header (ID3v2.3 or 2.4) put in front of its frames.
QByteArray Unsynchronised(const QByteArray& tag);
QByteArray WithExtendedHeader(const QByteArray& tag);
QByteArray Id3v1(const QString& title, const QString& artist);
QByteArray Id3v1(const QString& title, const QString& artist, const QString& album, const QString& year,
                 const QString& comment, int track, int genre);
// A few MPEG-1 Layer III frames.
QByteArray MpegAudio();

QByteArray Flac(const Fields& comments);
QByteArray OggVorbis(const Fields& comments);
QByteArray OggOpus(const Fields& comments);
QByteArray OggSpeex(const Fields& comments);
QByteArray OggFlac(const Fields& comments);
// Ogg FLAC as ffmpeg makes it: no padding, the comment block the last metadata block.
QByteArray OggFlacCommentLast(const Fields& comments);
QByteArray M4a(const QString& title, const QString& artist);
// Monkey's Audio with an APEv2 tag and an ID3v1 tag; WavPack with an APEv2 tag; ASF without a tag.
// Monkey's Audio's own header, seek table and one frame, as its encoder lays them out.
QByteArray MonkeysAudio();
QByteArray Ape(const Fields& items);
QByteArray WavPack(const Fields& items);
QByteArray Asf();
// What an encoder makes of half a second of a tone: ffmpeg's file of this extension, with the title
// "Night" and the artist "Artist" and its own arguments; then, where `tagger` is given, a mutagen-based
// tagger's save of it (a Python script run on the file, `taggerArguments` after the file's path).
QByteArray Encoded(const char* extension, const QStringList& arguments, const char* tagger = nullptr,
                   const QStringList& taggerArguments = {});
// An APEv2 tag with header and footer, as taggers append it.
QByteArray ApeTag(const Fields& items);

// Files in the shapes that other programs leave: tags of older forms, tags beside tags, structures a
// tag library reads one way and other readers another, and damaged or unusual containers. Each holds
// the title "Night" by "Artist" on "Album" where its tags can say so.
enum class Shape {
  Id3v1Only,             // MP3 with only an ID3v1.1 tag at its end
  Id3v1AndApe,           // MP3 with an APEv2 tag, then an ID3v1 tag, at its end
  Id3v22,                // ID3v2.2 with three-letter frames, a picture and a frame the tag library cannot convert
  Id3v22Convertible,     // ID3v2.2 whose every frame has an ID3v2.4 form
  Unsynchronised,        // ID3v2.3 unsynchronised as a whole, with UTF-16 text and a picture
  ExtendedHeader,        // ID3v2.3 with an extended header
  ExtendedHeader24,      // ID3v2.4 with an extended header and a footer
  CompressedFrames,      // ID3v2.3 with zlib-compressed frames
  ZeroSizeFrame,         // ID3v2.3 with an empty frame, after which the tag library reads nothing
  FlacTwoCommentBlocks,  // ARTIST=Artist 1 in one comment block, ARTIST=Artist 2 in another
  FlacShortComment,      // a comment block, marked last, declaring fewer bytes than its six entries take
  FlacUnparsable,        // the same block not marked last: the tag library cannot parse the file
  ApeId3v2InFront,       // Monkey's Audio with an ID3v2 tag in front and no APE tag
  Mp4PaddedItems,        // text items padded with zeros, a freeform item, private atoms, free space
  SpeexTwoStreams,       // an Ogg Speex stream multiplexed with a second logical stream
  Mp4BoxPastEnd,         // the media data box declares more bytes than the file has
  Mp4NoMediaData,        // a movie box and no media data box
  // A cover added by a tagger to an encoder's FLAC: stream information, seek table, comment block,
  // picture, padding.
  FlacPictureAfterComment,
  FlacCueSheetAfterComment,  // a cue sheet and an application block after the comment block
  FlacPicturesNoComment,     // a front and a back cover, no comment block
  // A mutagen-based tagger's APE tag (items by size): title, artist, album, a front cover, a larger second
  // cover; in Monkey's Audio with old lyrics among the texts ("Lyrics") and a back cover, in ffmpeg's
  // WavPack with an artist's picture.
  ApeTwoCovers,
  WavPackTwoCovers,
  // ffmpeg's WMA saved by a mutagen-based tagger with two genres, two album artists, four composers,
  // two MusicBrainz ids and two pictures: the second values go into the metadata library object.
  WmaMultiValued,
  WmaEmptyStrings,          // ffmpeg's WMA: title, artist and comment; three strings of its content description empty
  WmaEmptyExtendedContent,  // the extended content description object declares size 0
  WmaContentDescriptionOverlong,  // the content description declares 23 bytes more than it holds
};
struct ShapedFile {
  Shape shape;
  const char* name;      // for messages
  const char* fileName;  // with the extension a player's library has for it
  QByteArray bytes;
};
QList<ShapedFile> OtherProgramsShapes();
ShapedFile Shaped(Shape shape);

// Little helpers shared by the fixtures and by tests that take files apart.
QByteArray BigEndian32(quint32 v);
quint32 ReadBigEndian32(const QByteArray& b, qint64 at);
quint32 ReadLittleEndian32(const QByteArray& b, qint64 at);
// Sets the checksum of the Ogg page at `pageAt` to what its bytes now need.
void SetOggChecksum(QByteArray& stream, qint64 pageAt);
// The packets of an Ogg stream, in order.
QList<QByteArray> OggPackets(const QByteArray& stream);

// The tags another reader (ffprobe) shows for the file, "key=value" in its order (each stream's, then the
// file's; the keys in small letters, as it takes them without regard to case), the lyrics left out; empty
// when it shows none. A failure of the test when ffprobe cannot be run.
QStringList OtherReadersTags(const QString& path);

// What mutagen (Debian's python3-mutagen) shows of the file's tags, one "kind key=value" line a field in
// mutagen's order (FLAC blocks in the file's order, pictures and binary values by size and sum), the
// lyrics left out; and the lyrics it reads. A failure of the test when it cannot be run.
QStringList MutagenTags(const QString& path);
QString MutagenLyrics(const QString& path);
// Whether a reader that showed `was` of a file shows all of it in `now`, and in the same order but for the
// frames of an ID3v2 tag, which a tag rendered anew (an ID3v2.2 tag, or a new tag that carries what the
// file's other tags held) lays out in its own order and version.
::testing::AssertionResult StillShown(const QStringList& was, const QStringList& now);

// Writes the bytes to dir/name and answers the path.
QString WriteFile(const QString& dir, const QString& name, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace testsupport::audio
