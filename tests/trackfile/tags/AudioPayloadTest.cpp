// The check that a lyrics write left a track's audio as it was: a real write into a copy (the ID3v2
// splice, the tag library's save, or the program's own write) leaves it the same; a byte changed, audio cut short or a
// layout broken afterwards does not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>

#include "support/AudioFixtures.h"
#include "support/CloningDisk.h"
#include "support/QtGTest.h"
#include "support/SmallDisk.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/PieceSums.h"
#include "trackfile/tags/AudioPayload.h"
#include "trackfile/tags/Id3v2Splice.h"

namespace {

using namespace testsupport::audio;
using trackfile::AudioKind;
using trackfile::PayloadMatch;
namespace Id3v2Splice = trackfile::Id3v2Splice;

// Long enough to make every tag grow past its padding and an Ogg comment span several pages.
QString Lyrics() {
  return QStringLiteral("君の声が遠く聞こえる Blue sky, ｆｕｌｌ ｗｉｄｔｈ\n").repeated(2000);
}

const Fields kComments = {{QStringLiteral("TITLE"), QStringLiteral("夜明け")},
                          {QStringLiteral("ARTIST"), QStringLiteral("Band")}};

// The files are compared through their descriptors alone: their names are gone before the comparison.
PayloadMatch Match(const QByteArray& before, const QByteArray& after, AudioKind kind, QString* why) {
  QTemporaryDir dir;
  const QByteArray beforePath = QFile::encodeName(WriteFile(dir.path(), QStringLiteral("before"), before));
  const QByteArray afterPath = QFile::encodeName(WriteFile(dir.path(), QStringLiteral("after"), after));
  const int beforeFd = ::open(beforePath.constData(), O_RDONLY | O_CLOEXEC);
  const int afterFd = ::open(afterPath.constData(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(beforeFd, 0);
  EXPECT_GE(afterFd, 0);
  ::unlink(beforePath.constData());
  ::unlink(afterPath.constData());
  const PayloadMatch match = trackfile::CompareAudioPayload(beforeFd, afterFd, kind, why);
  ::close(beforeFd);
  ::close(afterFd);
  return match;
}

void SpliceLyrics(const QString& path) {
  const QByteArray file = ReadFile(path);
  const qint64 tagSize = Id3v2Splice::TagSizeAt(file);
  const auto tag = Id3v2Splice::Parse(file.left(tagSize), nullptr);
  const QByteArray frame =
      Id3Tag(tag ? tag->major : 4, {{"USLT", Id3Lyrics(Lyrics())}}, 0).mid(Id3v2Splice::kHeaderSize);
  const QByteArray newTag = tag ? Id3v2Splice::Splice(*tag, "USLT", frame) : Id3v2Splice::NewTag(4, frame);
  WriteFile(QFileInfo(path).path(), QFileInfo(path).fileName(), newTag + file.mid(tagSize));
}

void SaveLyricsWithTagLib(const QString& path) {
  TagLib::FileRef ref(QFile::encodeName(path).constData(), false);
  ASSERT_FALSE(ref.isNull());
  TagLib::PropertyMap properties = ref.file()->properties();
  properties.replace("LYRICS", TagLib::StringList(TagLib::String(Lyrics().toStdString(), TagLib::String::UTF8)));
  ref.file()->setProperties(properties);
  ASSERT_TRUE(ref.save());
}

// The program's own write, which checks the audio itself before the new version takes the file's place.
void WriteLyricsWithTheStore(const QString& path) {
  const trackfile::WriteResult result =
      trackfile::TagLibLyricsStore().Write(QUrl::fromLocalFile(path).toString(), Lyrics());
  ASSERT_TRUE(result.Written()) << result.reason.toStdString();
}

void SetBigEndian32(QByteArray& file, qint64 at, quint32 value) {
  file.replace(at, 4, BigEndian32(value));
}

// The size field of the last top-level media data box, which the fixtures put last.
qint64 MediaDataSizeAt(const QByteArray& file) {
  const qint64 at = file.lastIndexOf("mdat") - 4;
  return ReadBigEndian32(file, at) == 1 ? at + 12 : at;  // 64-bit sizes: the low half
}

// Cuts the audio short, the layout kept.
void CutBytes(QByteArray& file, qint64 audio) {
  file.remove(audio, 16);
}
void CutLastOggPage(QByteArray& file, qint64) {
  file.truncate(file.lastIndexOf("OggS"));
}
void CutMediaData(QByteArray& file, qint64 audio) {
  const qint64 sizeAt = MediaDataSizeAt(file);
  SetBigEndian32(file, sizeAt, ReadBigEndian32(file, sizeAt) - 4);
  file.remove(audio, 4);
}

// Breaks the layout.
void DamageId3v2Size(QByteArray& file) {
  file.replace(6, 4, "\x7f\x7f\x7f\x7f");
}
void DamageFlacBlock(QByteArray& file) {
  file.replace(5, 3, "\xff\xff\xff");
}
// The last page said to go on with a packet that the page before it ended (a last page cut short is taken
// for what it holds, as readers take it).
void DamageOggContinuation(QByteArray& file) {
  const qint64 page = file.lastIndexOf("OggS");
  file[page + 5] = static_cast<char>(file.at(page + 5) | 0x01);
  SetOggChecksum(file, page);
}
void DamageMediaDataSize(QByteArray& file) {
  SetBigEndian32(file, MediaDataSizeAt(file), 0x7fffffff);
}
void DamageApeTagSize(QByteArray& file) {
  file.replace(file.lastIndexOf("APETAGEX") + 12, 4, "\xff\xff\xff\x7f");
}
// A WAV's or AIFF's form size, of its byte order.
bool BigForm(const QByteArray& file) {
  return file.startsWith("FORM");
}
quint32 FormSizeOf(const QByteArray& file, qint64 at) {
  return BigForm(file) ? ReadBigEndian32(file, at) : ReadLittleEndian32(file, at);
}
void SetFormSize(QByteArray& file, qint64 at, quint32 size) {
  QByteArray bytes = BigEndian32(size);
  if (!BigForm(file)) std::reverse(bytes.begin(), bytes.end());
  file.replace(at, 4, bytes);
}
// Cuts the samples short, the chunk's and the form's sizes with them.
void CutSamples(QByteArray& file, qint64 audio) {
  const qint64 chunk = file.indexOf(BigForm(file) ? "SSND" : "data");
  SetFormSize(file, chunk + 4, FormSizeOf(file, chunk + 4) - 16);
  SetFormSize(file, 4, FormSizeOf(file, 4) - 16);
  file.remove(audio, 16);
}
void DamageFormSize(QByteArray& file) {
  SetFormSize(file, 4, 0x7fffffff);
}
void DamageAsfHeaderSize(QByteArray& file) {
  file.replace(16, 8, "\xff\xff\xff\xff\xff\xff\xff\x7f");
}

QByteArray Mp3WithId3v23() {
  return Id3Tag(3, {{"TIT2", Id3Text(QStringLiteral("Title"))}, {"USLT", Id3Lyrics(QStringLiteral("old"))}}, 256) +
         MpegAudio() + Id3v1(QStringLiteral("Title"), QStringLiteral("Artist"));
}
// Larger than the window the files are read through.
QByteArray LargeMp3WithId3v24() {
  return Id3Tag(4, {{"TIT2", Id3Text(QStringLiteral("夜明け"), 1)}}, 64) + MpegAudio().repeated(1000);
}
QByteArray FlacWithId3v1() {
  return Flac(kComments) + Id3v1(QStringLiteral("Title  "), QStringLiteral("Artist"));
}
QByteArray M4aWithLargeSize() {
  const QByteArray file = M4a(QStringLiteral("夜明け"), QStringLiteral("Band"));
  const qint64 at = file.lastIndexOf("mdat") - 4;
  const QByteArray payload = file.mid(at + 8);
  // The chunk offset stays right: the box header grows by the 8 bytes of its size, and so does
  // the offset it holds (the only stco entry, at the end of the moov box).
  QByteArray head = file.left(at);
  const qint64 offsetAt = head.lastIndexOf("stco") + 12;
  SetBigEndian32(head, offsetAt, ReadBigEndian32(head, offsetAt) + 8);
  return head + BigEndian32(1) + "mdat" + BigEndian32(0) + BigEndian32(16 + payload.size()) + payload;
}

struct Case {
  const char* name;  // the file's name: the tag library tells the format by it
  AudioKind kind;
  QByteArray (*make)();
  void (*writeLyrics)(const QString& path);
  int audioAt;  // an offset into the audio of the file made: from its start, or from its end when negative
  void (*cut)(QByteArray& file, qint64 audio);
  void (*damage)(QByteArray& file);
};

const Case kCases[] = {
    {"id3v23.mp3", AudioKind::Mpeg, Mp3WithId3v23, SpliceLyrics, -200, CutBytes, DamageId3v2Size},
    {"large.mp3", AudioKind::Mpeg, LargeMp3WithId3v24, SpliceLyrics, -40, CutBytes, DamageId3v2Size},
    {"untagged.mp3", AudioKind::Mpeg, MpegAudio, SpliceLyrics, -40, CutBytes, DamageId3v2Size},
    {"song.flac", AudioKind::Flac, [] { return Flac(kComments); }, SaveLyricsWithTagLib, -40, CutBytes,
     DamageFlacBlock},
    {"id3v1.flac", AudioKind::Flac, FlacWithId3v1, SaveLyricsWithTagLib, -200, CutBytes, DamageFlacBlock},
    {"song.ogg", AudioKind::Ogg, [] { return OggVorbis(kComments); }, SaveLyricsWithTagLib, -40, CutLastOggPage,
     DamageOggContinuation},
    {"song.opus", AudioKind::Ogg, [] { return OggOpus(kComments); }, SaveLyricsWithTagLib, -40, CutLastOggPage,
     DamageOggContinuation},
    {"song.spx", AudioKind::Ogg, [] { return OggSpeex(kComments); }, SaveLyricsWithTagLib, -40, CutLastOggPage,
     DamageOggContinuation},
    {"song.oga", AudioKind::Ogg, [] { return OggFlac(kComments); }, SaveLyricsWithTagLib, -40, CutLastOggPage,
     DamageOggContinuation},
    {"commentlast.oga", AudioKind::Ogg, [] { return OggFlacCommentLast(kComments); }, WriteLyricsWithTheStore, -40,
     CutLastOggPage, DamageOggContinuation},
    {"song.m4a", AudioKind::Mp4, [] { return M4a(QStringLiteral("夜明け"), QStringLiteral("Band")); },
     SaveLyricsWithTagLib, -16, CutMediaData, DamageMediaDataSize},
    {"largesize.m4a", AudioKind::Mp4, M4aWithLargeSize, SaveLyricsWithTagLib, -16, CutMediaData, DamageMediaDataSize},
    {"song.ape", AudioKind::Ape, [] { return Ape(kComments); }, SaveLyricsWithTagLib, 64, CutBytes, DamageApeTagSize},
    {"song.wv", AudioKind::WavPack, [] { return WavPack(kComments); }, SaveLyricsWithTagLib, 64, CutBytes,
     DamageApeTagSize},
    {"song.wma", AudioKind::Asf, Asf, SaveLyricsWithTagLib, -40, CutBytes, DamageAsfHeaderSize},
    {"song.wav", AudioKind::Wave, [] { return Shaped(Shape::WaveInfoAndId3).bytes; }, WriteLyricsWithTheStore, 200,
     CutSamples, DamageFormSize},
    {"song.aiff", AudioKind::Aiff, [] { return Shaped(Shape::AiffId3).bytes; }, WriteLyricsWithTheStore, 200,
     CutSamples, DamageFormSize},
};

TEST(AudioPayloadTest, LyricsWrittenLeaveTheAudioAndNothingElseChangesIt) {
  QTemporaryDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const QByteArray before = c.make();
    const QString path = WriteFile(dir.path(), QString::fromLatin1(c.name), before);
    c.writeLyrics(path);
    const QByteArray after = ReadFile(path);
    ASSERT_GT(after.size(), before.size() + 40000);  // the lyrics went in
    QString why;
    EXPECT_EQ(Match(before, after, c.kind, &why), PayloadMatch::Same) << why.toStdString();
    EXPECT_EQ(why, QString());

    const QByteArray marker = before.mid(c.audioAt < 0 ? before.size() + c.audioAt : c.audioAt, 16);
    const qint64 audio = after.lastIndexOf(marker);
    ASSERT_GE(audio, 0);
    QByteArray flipped = after;
    flipped[audio + 8] = static_cast<char>(flipped.at(audio + 8) ^ 0x01);
    EXPECT_EQ(Match(before, flipped, c.kind, &why), PayloadMatch::Differs) << why.toStdString();
    EXPECT_FALSE(why.isEmpty());

    QByteArray cut = after;
    c.cut(cut, audio);
    EXPECT_EQ(Match(before, cut, c.kind, &why), PayloadMatch::Differs) << why.toStdString();

    QByteArray damaged = after;
    c.damage(damaged);
    EXPECT_EQ(Match(before, damaged, c.kind, &why), PayloadMatch::Unreadable) << why.toStdString();
    EXPECT_TRUE(why.startsWith(QStringLiteral("the new file: "))) << why.toStdString();
    EXPECT_EQ(Match(damaged, after, c.kind, &why), PayloadMatch::Unreadable) << why.toStdString();
    EXPECT_TRUE(why.startsWith(QStringLiteral("the old file: "))) << why.toStdString();
  }
}

// --- Layouts the write may change, and ones it may not ---

QList<qint64> OggPageStarts(const QByteArray& stream) {
  QList<qint64> starts;
  for (qint64 at = stream.indexOf("OggS"); at >= 0; at = stream.indexOf("OggS", at + 1)) starts << at;
  return starts;
}

// Sets a byte of the page that starts at `page` and mends its checksum.
void SetPageByte(QByteArray& stream, qint64 page, qint64 offset, char value) {
  stream[page + offset] = value;
  SetOggChecksum(stream, page);
}

struct Change {
  const char* name;
  QByteArray (*before)();
  void (*change)(QByteArray& after);
  PayloadMatch expected;
};

TEST(AudioPayloadTest, OggPagesMayBeLaidOutAnewButNotTheAudioTheyCarry) {
  const auto vorbis = [] { return OggVorbis(kComments); };
  const Change changes[] = {
      {"a header page's granule position", vorbis,
       [](QByteArray& f) { SetPageByte(f, OggPageStarts(f)[1], 6, '\x05'); }, PayloadMatch::Same},
      {"an audio page's granule position", vorbis,
       [](QByteArray& f) { SetPageByte(f, OggPageStarts(f)[2], 7, '\x05'); }, PayloadMatch::Differs},
      {"an audio page's checksum", vorbis, [](QByteArray& f) { f[OggPageStarts(f)[2] + 22] = '\x00'; },
       PayloadMatch::Differs},
      {"the end of stream mark", vorbis, [](QByteArray& f) { SetPageByte(f, OggPageStarts(f)[3], 5, '\x00'); },
       PayloadMatch::Differs},
      {"the comment block's last-block mark", [] { return OggFlac(kComments); },
       [](QByteArray& f) { SetPageByte(f, OggPageStarts(f)[1], 28, '\x84'); }, PayloadMatch::Differs},
      {"the mark of a comment block that ends the metadata", [] { return OggFlacCommentLast(kComments); },
       [](QByteArray& f) { SetPageByte(f, OggPageStarts(f)[1], 28, '\x04'); }, PayloadMatch::Differs},
      {"what follows the stream", []() -> QByteArray { return OggVorbis(kComments) + "trailing"; },
       [](QByteArray& f) { f[f.size() - 1] = 'G'; }, PayloadMatch::Differs},
      {"bytes between pages, which readers step over",
       []() -> QByteArray {
         QByteArray f = OggVorbis(kComments);
         return f.insert(OggPageStarts(f)[2], QByteArray(40, '\0'));
       },
       [](QByteArray& f) { f[OggPageStarts(f)[2] - 1] = '\x01'; }, PayloadMatch::Differs},
      {"a last page cut short", []() -> QByteArray { return OggVorbis(kComments).chopped(20); },
       [](QByteArray& f) { f[f.size() - 1] = static_cast<char>(f.at(f.size() - 1) ^ 0x01); }, PayloadMatch::Differs},
      {"a page of a second stream", vorbis,
       [](QByteArray& f) {
         const QList<qint64> pages = OggPageStarts(f);
         QByteArray other = f.mid(pages[2], pages[3] - pages[2]);
         SetPageByte(other, 0, 14, '\x99');  // its serial number
         f.insert(pages[3], other);
       },
       PayloadMatch::Unreadable},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const QByteArray before = c.before();
    QByteArray after = before;
    c.change(after);
    ASSERT_NE(after, before);
    QString why;
    EXPECT_EQ(Match(before, after, AudioKind::Ogg, &why), c.expected) << why.toStdString();
  }
}

TEST(AudioPayloadTest, MediaDataBoxesAreFollowedWhateverTheFormOfTheirSize) {
  const QByteArray m4a = M4a(QStringLiteral("夜明け"), QStringLiteral("Band"));
  const qint64 box = m4a.lastIndexOf("mdat") - 4;
  const QByteArray head = m4a.left(box), payload = m4a.mid(box + 8);
  const QByteArray free = BigEndian32(108) + "free" + QByteArray(100, '\0');
  const QByteArray toTheEnd = BigEndian32(0) + "mdat";
  const QByteArray wide = BigEndian32(1) + "mdat" + BigEndian32(0) + BigEndian32(16 + payload.size());
  // The head with its one chunk offset moved as far as the media data moves.
  const auto moved = [&](qint64 by) {
    QByteArray out = head;
    const qint64 entry = out.indexOf("stco") + 12;
    out.replace(entry, 4, BigEndian32(ReadBigEndian32(out, entry) + by));
    return out;
  };
  const struct {
    const char* name;
    QByteArray after;
    PayloadMatch expected;
  } cases[] = {
      {"moved, with a 64-bit size", moved(free.size() + 8) + free + wide + payload, PayloadMatch::Same},
      {"moved without its chunk offsets", head + free + wide + payload, PayloadMatch::Differs},
      {"reaching to the end of the file", head + toTheEnd + payload, PayloadMatch::Same},
      {"reaching to the end of a longer file", head + toTheEnd + payload + "x", PayloadMatch::Differs},
      {"followed by a second one", m4a + BigEndian32(12) + "mdat" + "more", PayloadMatch::Differs},
      {"followed by half a box header", m4a + "free", PayloadMatch::Unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    EXPECT_EQ(Match(m4a, c.after, AudioKind::Mp4, &why), c.expected) << why.toStdString();
  }
}

// The tags an MP3 file ends with may change (a write takes the lyrics out of an APE tag or a Lyrics3v2
// block; the tag checks compare them field by field), but not the audio before them, nor an ID3v1 tag.
TEST(AudioPayloadTest, TheTagsAnMp3EndsWithMayChangeButNotItsAudioOrItsId3v1Tag) {
  const QByteArray tail = ApeTag({{"Title", "Night"}, {"Lyrics", "old words"}}) + Id3v1("Night", "Artist");
  const QByteArray changedTail = ApeTag({{"Title", "Night"}}) + Id3v1("Night", "Artist");
  const QByteArray mp3 = Id3Tag(3, {{"TIT2", Id3Text("Night")}}, 16) + MpegAudio();
  QByteArray flipped = mp3;
  flipped[flipped.size() - 100] = 'x';
  const struct {
    const char* name;
    QByteArray after;
    PayloadMatch expected;
  } cases[] = {
      {"the APE tag without its lyrics", mp3 + changedTail, PayloadMatch::Same},
      {"and the audio changed", flipped + changedTail, PayloadMatch::Differs},
      {"and the ID3v1 tag changed", mp3 + ApeTag({{"Title", "Night"}}) + Id3v1("Nacht", "Artist"),
       PayloadMatch::Differs},
      {"and the ID3v1 tag gone", mp3 + ApeTag({{"Title", "Night"}}), PayloadMatch::Differs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    EXPECT_EQ(Match(mp3 + tail, c.after, AudioKind::Mpeg, &why), c.expected) << why.toStdString();
  }
}

TEST(AudioPayloadTest, WhatCannotBeComparedIsUnreadable) {
  const QByteArray mp3 = MpegAudio();
  QString why;
  for (AudioKind kind : {AudioKind::Wave, AudioKind::Aiff, AudioKind::None})
    EXPECT_EQ(Match(mp3, mp3, kind, &why), PayloadMatch::Unreadable);

  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(WriteFile(dir.path(), QStringLiteral("song.mp3"), mp3));
  const int readable = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  const int writeOnly = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
  const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(trackfile::CompareAudioPayload(readable, writeOnly, AudioKind::Mpeg, &why), PayloadMatch::Unreadable);
  EXPECT_TRUE(why.startsWith(QStringLiteral("the new file: cannot be read"))) << why.toStdString();
  EXPECT_EQ(trackfile::CompareAudioPayload(folder, readable, AudioKind::Mpeg, &why), PayloadMatch::Unreadable);
  EXPECT_EQ(trackfile::CompareAudioPayload(-1, readable, AudioKind::Mpeg, &why), PayloadMatch::Unreadable);
  EXPECT_EQ(trackfile::CompareAudioPayload(readable, readable, AudioKind::Mpeg), PayloadMatch::Same);
  for (int fd : {readable, writeOnly, folder}) ::close(fd);
}

// All this process has read so far (/proc/self/io's rchar).
qint64 ReadSoFar() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}

// On a disk that clones, a new version whose audio keeps its place shares the track's blocks: they are
// the track's bytes and are not read, nor read ahead of the few blocks the new tag changed (no page of
// the new file holds them: each would come from the disk), yet a byte of the new version's audio changed
// afterwards, which gives its block a place of its own, is found where it is. Where the whole shared end
// was read, its sum is the old file's; where blocks were not read, there is none.
TEST(AudioPayloadTest, ACloneSharesItsAudioUnreadAndAByteChangedInItIsFound) {
  if (::geteuid() != 0) GTEST_SKIP() << "disks of its own need the administrator";
  const QByteArray old = Id3Tag(3, {{"TIT2", Id3Text(QStringLiteral("Night"))}}, 4096) + MpegAudio().repeated(3400);
  const qint64 tag = Id3v2Splice::TagSizeAt(old);
  const qint64 changed = tag + 5'000'000;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const testsupport::SmallDisk plain(dir.filePath(QStringLiteral("tmpfs")), "32m");
  ASSERT_TRUE(plain.Mounted());
  testsupport::OnEachDisk(dir.filePath(QStringLiteral("tmpfs")), [&](const QString& folder, bool clones) {
    const int before = ::open(QFile::encodeName(WriteFile(folder, QStringLiteral("track.mp3"), old)).constData(),
                              O_RDONLY | O_CLOEXEC);
    const int after = ::open(QFile::encodeName(QDir(folder).filePath(QStringLiteral("new.mp3"))).constData(),
                             O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(before, 0);
    ASSERT_GE(after, 0);
    // The title changed within the tag, as a tag that keeps its size is.
    ASSERT_EQ(trackfile::FileBytes::CopyRange(before, 0, old.size(), after, 0, false), 0);
    ASSERT_EQ(trackfile::FileBytes::WriteAt(after, "Light", 5, old.indexOf("Night")), 0);
    ASSERT_EQ(trackfile::FileBytes::Sync(after), 0);

    QString why;
    trackfile::SameEnd end;
    const qint64 reading = ReadSoFar();
    EXPECT_EQ(trackfile::CompareAudioPayload(before, after, AudioKind::Mpeg, &why, &end, true), PayloadMatch::Same)
        << why.toStdString();
    const qint64 read = ReadSoFar() - reading;
    EXPECT_EQ(end.length, old.size() - tag);
    if (clones) {
      EXPECT_LT(read, 512 << 10);
      EXPECT_FALSE(end.sum.has_value());
    } else {
      EXPECT_GE(read, 2 * (old.size() - tag));
      EXPECT_EQ(end.sum, trackfile::PieceSums::Of(old.constData() + tag, old.size() - tag));
    }

    const char other = char(~old.at(changed));
    ASSERT_EQ(trackfile::FileBytes::WriteAt(after, &other, 1, changed), 0);
    ASSERT_EQ(trackfile::FileBytes::Sync(after), 0);
    EXPECT_EQ(trackfile::CompareAudioPayload(before, after, AudioKind::Mpeg, &why), PayloadMatch::Differs);
    EXPECT_EQ(why, QStringLiteral("the audio differs from its byte %1 on").arg(changed - tag));
    ::close(before);
    ::close(after);
  });
}

}  // namespace

// The audio between the tags, as a settling looks for it under the tags a user's editor changed: of every
// kind the program writes, judged by the file's bytes (a FLAC named .mp3 is a FLAC), the same bytes after
// a tag editor (the tag library) gave the track a longer title.
TEST(AudioPayloadTest, TheAudioBetweenTheTagsOfEveryKindStaysWhereATagEditorMovesIt) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    const char* fileName;
    QByteArray bytes;
    AudioKind kind;
  } cases[] = {
      {"MP3 with a Lyrics3v2 block and an ID3v1 tag", "song.mp3", Shaped(Shape::Mp3Lyrics3).bytes, AudioKind::Mpeg},
      {"FLAC named as MP3", "song.mp3", Flac({{"TITLE", "Song"}}) + QByteArray(4096, '\x5a'), AudioKind::Flac},
      {"Ogg Vorbis", "song.ogg", OggVorbis({{"TITLE", "Song"}}), AudioKind::Ogg},
      {"Ogg Opus", "song.opus", OggOpus({{"TITLE", "Song"}}), AudioKind::Ogg},
      {"Ogg FLAC", "song.oga", OggFlac({{"TITLE", "Song"}}), AudioKind::Ogg},
      {"MP4", "song.m4a", M4a(QStringLiteral("Song"), QStringLiteral("Singer")), AudioKind::Mp4},
      {"Monkey's Audio", "song.ape", Ape({{"Title", "Song"}}), AudioKind::Ape},
      {"WavPack", "song.wv", WavPack({{"Title", "Song"}}), AudioKind::WavPack},
      {"ASF", "song.wma", Asf(), AudioKind::Asf},
      {"WAV", "song.wav", Shaped(Shape::WaveInfoAndId3).bytes, AudioKind::Wave},
      {"AIFF", "song.aiff", Shaped(Shape::AiffId3).bytes, AudioKind::Aiff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = WriteFile(dir.path(), QString::fromLatin1(c.fileName), c.bytes);
    const AudioKind kind = trackfile::ReadAudioFileStart(path, AudioKind::None).kind;
    EXPECT_EQ(kind, c.kind);
    const auto audio = [&] {
      const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
      const std::optional<trackfile::AudioRange> range = trackfile::AudioBetweenTags(fd, kind);
      ::close(fd);
      const QByteArray bytes = ReadFile(path);
      return range ? bytes.mid(range->start, range->end - range->start) : QByteArray();
    };
    const QByteArray before = audio();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_LT(before.size(), c.bytes.size());
    if (kind == AudioKind::Flac) continue;  // the tag library goes by the name
    {
      TagLib::FileRef file(QFile::encodeName(path).constData());
      ASSERT_FALSE(file.isNull());
      file.tag()->setTitle("A title longer than the one it had");
      ASSERT_TRUE(file.save());
    }
    EXPECT_FALSE(ReadFile(path) == c.bytes);
    EXPECT_TRUE(audio() == before);
  }
}
