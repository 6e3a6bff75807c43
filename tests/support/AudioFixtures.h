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
// The payload of a text frame in UTF-16 little-endian without its byte-order mark.
QByteArray Id3TextWithoutBom(const QString& text);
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
// An ID3v1.1 tag of bytes as they stand, in whatever encoding.
QByteArray Id3v1Bytes(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                      const QByteArray& year, int track, int genre);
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
// What an encoder makes of `seconds` of a tone: ffmpeg's file of this extension, with the title "Night"
// and the artist "Artist" and its own arguments; then, where `tagger` is given, a mutagen-based tagger's
// save of it (a Python script run on the file, `taggerArguments` after the file's path).
QByteArray Encoded(const char* extension, const QStringList& arguments, const char* tagger = nullptr,
                   const QStringList& taggerArguments = {}, double seconds = 0.5);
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
  // ffmpeg's MP4 of movie fragments: an empty movie box, five fragments, a fragment random access table.
  Mp4Fragmented,
  // ffmpeg's audiobook of two chapters, its media data cut short after the chapters' titles (its size made
  // to fit): the audio's chunk lies past it.
  M4bChunksPastMediaData,
  // ffmpeg's Ogg Vorbis saved by a mutagen-based tagger with an old-style cover (COVERART, a PNG in
  // base64, without COVERARTMIME) between its other fields, in no order of their names.
  OggCoverArt,
  OggEntryWithoutEquals,  // ffmpeg's Ogg Vorbis whose "encoder=" entry lost its "="
  OpusCutShort,           // ffmpeg's Opus cut short within its last page
  OggGapBeforeAudio,      // three seconds of ffmpeg's Ogg Vorbis with zeros between its headers and its audio
  OggCutInHeaders,        // ffmpeg's Opus cut short within its comment page: the tag library cannot read it
  // ID3v2 tags other readers read, and how a write keeps them.
  Id3v24PlainSizes,       // ID3v2.4 whose frame sizes are plain numbers, as old encoders wrote them
  Utf16WithoutBom,        // ID3v2.3 text and old lyrics in UTF-16 without a byte-order mark (a Windows tagger's)
  LastFrameRunsPast,      // the last frame's size runs a few bytes past the tag's end
  McdiStopsTagLibrary,    // ID3v2.4 with an MCDI frame whose size the tag library takes for a plain number
  FramesRunTogether,      // a frame's size leads into the middle of the next: the frames cannot be told apart
  Id3v22VolumeAndDate,    // ID3v2.2 of an old player: RVA, TYE with TDA and TIM, which ID3v2.4 has no form for
  FlacId3v2InFront,       // FLAC with an ID3v2 tag in front of its stream mark
  FlacId3v2InFrontAsMp3,  // the same bytes, named as an MP3
  WaveInfoAndId3,         // WAV: fmt, LIST INFO, data, then an id3 chunk with an ID3v2.3 tag
  WaveInfoOnly,           // WAV: fmt, LIST INFO, data; no ID3 chunk
  AiffId3,                // AIFF: COMM, SSND, MARK, then an ID3 chunk with an ID3v2.4 tag
  AifcPlain,              // AIFC: FVER, COMM, SSND; no ID3 chunk
  WaveSizePastEnd,        // the RIFF chunk declares more bytes than the file has
  // Containers as streaming writers, encoders and taggers leave them, and damaged ones; the WAVs ffmpeg's.
  WaveEmptyDataChunk,   // 44 bytes: fmt and a data chunk of size 0, as a streaming writer starts a file
  WaveSizesUnknown,     // RIFF and data sizes 0xFFFFFFFF, as ffmpeg writes a WAV into a pipe
  WaveSizesZero,        // RIFF and data sizes 0, the audio to the end (a recording cut off)
  WaveRiffSizeZero,     // a tagger's WAV (an id3 chunk after the data) whose RIFF size is 0
  WaveShortList,        // a LIST chunk of 2 bytes, shorter than its type, after the data
  WaveId3PastRiffSize,  // a tagger's id3 chunk (title, artist, album) appended past the RIFF size
  WaveEmptyId3,         // an id3 chunk of size 0
  AiffEmptyId3,         // an ID3 chunk of size 0
  AiffOddLastChunk,     // an annotation of 9 bytes ends the form without its pad byte, the FORM size exact
  WaveRf64,             // ffmpeg's -rf64 always
  WaveBw64,             // the same with the BW64 mark
  // ffmpeg's fragments with a global segment index (sidx) in front of them, their base data offsets left
  // where the fragments were before it (ffmpeg 5.1 decodes other bytes); and based on each fragment's start.
  Mp4GlobalSidx,
  Mp4GlobalSidxMoofBase,
  FlacShortApplication,  // ffmpeg's FLAC with an application block of its id alone and a block of a reserved type
  Mpeg1LayerI,           // MPEG-1 Layer I frames at 44.1 kHz, some padded, without a tag, as .mp1
  Mpeg1LayerII,          // ffmpeg's MP2
  OggHeaderChecksum,     // ffmpeg's Ogg Vorbis, a byte of its first page changed (a fuzzer's file)
  OggUnknownKind,        // ffmpeg's Ogg Theora: a stream of no kind the program writes
  // ID3v1 text in the encodings old rippers wrote, carried into a new tag.
  Id3v1ShiftJis,       // title 夜に駆ける, artist ヨアソビ in Shift_JIS, year 0000
  Id3v1EucJp,          // the same in EUC-JP
  Id3v1Utf8,           // title räksmörgås in UTF-8, year "   3"
  Id3v1Cp1252,         // title Café Müller in Windows-1252: of no sure encoding
  FlacNoCommentId3v1,  // FLAC without a comment block, a Shift_JIS ID3v1 tag at its end
  ApeId3v2ShiftJis,    // Monkey's Audio with an ID3v2 tag in front whose Latin-1 frames hold Shift_JIS
  // Old lyrics where readers look.
  SevenLyricsFrames,      // seven USLT frames of one language and description, and one of another language
  UserTextLyrics,         // TXXX LYRICS and TXXX UNSYNCEDLYRICS, no USLT
  FlacLyricsAndUnsynced,  // FLAC LYRICS and UNSYNCEDLYRICS
  FlacLyricsSecondBlock,  // LYRICS only in a FLAC's second comment block
  OggUnsyncedLyrics,      // Ogg Vorbis whose lyrics are in UNSYNCEDLYRICS, between its title and artist
  Mp3ApeLyrics,           // ID3v2 without lyrics, an APE tag with a Lyrics item, an ID3v1 tag
  Mp3Lyrics3,             // ID3v2 without lyrics, a Lyrics3v2 block (indications, lyrics, title), an ID3v1 tag
  // Tags as taggers leave them beside each other or in their own slips, on an encoder's MP3 (ffmpeg's),
  // FLAC or WMA: every one read as readers read it, its lyrics every one.
  Mp3ApeFooterShort,    // ID3v2.3, an APE tag with a header whose footer declares 41 bytes fewer, ID3v1
  LyricsOfNoLanguage,   // mutagen's ID3v2.3: USLT of eng, xxx, XXX and three blanks, and timed lyrics (SYLT)
  WmaTwoLyrics,         // ffmpeg's WMA saved by mutagen with two values of WM/Lyrics
  TwoId3v2Tags,         // two ID3v2.3 tags one after the other, old lyrics in the second
  FlacTrailingApe,      // ffmpeg's FLAC with mutagen's APE tag after its audio: title, old lyrics, album
  Id3v1OtherCodePages,  // ID3v1: a Windows-1251 title, an EUC-KR artist, a comment with a leading blank
  Id3v22TrailingZeros,  // ID3v2.2 whose title and comment ("0\0\0") end with more zeros than one
  Mp3ApeOnlyCovers,     // an MP3 with only mutagen's APE tag: title, artist, album, front and back covers
  Id3v2BlankPadding,    // ID3v2.3 padded with blanks instead of zeros
  Id3v23WithV22Ids,     // ID3v2.3 whose frames carry ID3v2.2's three-letter IDs and a zero (a tagger's slip)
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

// The values ffprobe shows of the file's lyrics, whatever their field's name (of a value of several lines,
// the first).
QStringList OtherReadersLyrics(const QString& path);

// What mutagen (Debian's python3-mutagen) shows of the file's tags, one "kind key=value" line a field in
// mutagen's order (FLAC blocks in the file's order, pictures and binary values by size and sum), the
// lyrics left out; and the lyrics it reads. A failure of the test when it cannot be run.
QStringList MutagenTags(const QString& path);
QString MutagenLyrics(const QString& path);
// The audio of the file as ffmpeg decodes it, by its sum ("MD5=..."); empty, and a failure of the test,
// where ffmpeg does not decode it without an error.
QByteArray DecodedAudio(const QString& path);
// What every field mutagen shows of the lyrics holds (USLT, TXXX LYRICS, UNSYNCEDLYRICS, an APE LYRICS...).
QStringList MutagenEveryLyrics(const QString& path);
// mutagen reads an ID3v1 tag's text as Latin-1 and its year as a number: of the lines it showed of `file`
// where its only ID3 tag is an ID3v1 tag, those a new tag that carries them as the player showed them
// shows otherwise are left out.
QStringList WithoutId3v1Readings(const QByteArray& file, QStringList lines);
// Whether a reader that showed `was` of a file shows all of it in `now`, and in the same order but for the
// frames of an ID3v2 tag, which a tag rendered anew (an ID3v2.2 tag, or a new tag that carries what the
// file's other tags held) lays out in its own order and version.
::testing::AssertionResult StillShown(const QStringList& was, const QStringList& now);

// Writes the bytes to dir/name and answers the path.
QString WriteFile(const QString& dir, const QString& name, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace testsupport::audio
