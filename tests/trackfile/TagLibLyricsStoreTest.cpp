// Lyrics written into audio files: they read back, and every other piece of metadata and every byte of
// audio stays as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <functional>

#include "support/AudioFixtures.h"
#include "support/CloningDisk.h"
#include "support/QtGTest.h"
#include "support/SmallDisk.h"
#include "trackfile/FileBytes.h"
#include "trackfile/FlacBlocks.h"
#include "trackfile/Id3v2Splice.h"
#include "trackfile/Mp4Items.h"
#include "trackfile/TrackFile.h"

namespace {

using namespace testsupport::audio;
namespace Id3v2Splice = trackfile::Id3v2Splice;

// --- what must not change, per format ---

QList<QByteArray> Mp3Rest(const QByteArray& file) {
  QList<QByteArray> rest;
  const qint64 size = Id3v2Splice::TagSizeAt(file);
  if (size > 0) {
    const auto tag = Id3v2Splice::Parse(file.left(size), nullptr);
    if (!tag) return {"unreadable tag"};
    rest << file.mid(3, 3);  // version and flags
    bool lyricsSkipped = false;
    for (const auto& f : tag->frames) {
      if (f.id == "USLT" && !lyricsSkipped) {
        lyricsSkipped = true;
        continue;
      }
      rest << tag->Frame(f);
    }
  }
  rest << file.mid(size);  // audio and any ID3v1 tag
  return rest;
}

QStringList XiphFieldsBut(const QByteArray& comment, const QString& skipped) {
  qint64 pos = 0;
  const quint32 vendorSize = ReadLittleEndian32(comment, pos);
  QStringList fields{QString::fromUtf8(comment.mid(4, vendorSize))};
  pos = 4 + vendorSize;
  const quint32 count = ReadLittleEndian32(comment, pos);
  pos += 4;
  for (quint32 i = 0; i < count; ++i) {
    const quint32 n = ReadLittleEndian32(comment, pos);
    const QString field = QString::fromUtf8(comment.mid(pos + 4, n));
    if (!field.startsWith(skipped + '=', Qt::CaseInsensitive)) fields << field;
    pos += 4 + n;
  }
  std::sort(fields.begin() + 1, fields.end());  // the library keeps fields sorted by name
  return fields;
}

QList<QByteArray> FlacRest(const QByteArray& file) {
  QList<QByteArray> rest;
  qint64 pos = 4;
  bool last = false;
  while (!last && pos + 4 <= file.size()) {
    const quint8 head = static_cast<quint8>(file.at(pos));
    last = head & 0x80;
    const qint64 size = ReadBigEndian32(file, pos) & 0xffffff;
    const QByteArray data = file.mid(pos + 4, size);
    if ((head & 0x7f) == 4)
      rest << XiphFieldsBut(data, QStringLiteral("LYRICS")).join('\n').toUtf8();
    else if ((head & 0x7f) != 1)  // padding may change
      rest << QByteArray(1, static_cast<char>(head & 0x7f)) + data;
    pos += 4 + size;
  }
  std::sort(rest.begin(), rest.end());  // the comment block may move
  rest << file.mid(pos);
  return rest;
}

QList<QByteArray> OggRest(const QByteArray& file) {
  QList<QByteArray> packets = OggPackets(file);
  if (packets.size() > 1) packets[1] = XiphFieldsBut(packets[1].mid(7), QStringLiteral("LYRICS")).join('\n').toUtf8();
  return packets;
}

// The comment block keeps its header byte (its type, and its last-block mark, which a decoder needs).
QList<QByteArray> OggFlacRest(const QByteArray& file) {
  QList<QByteArray> packets = OggPackets(file);
  if (packets.size() > 1)
    packets[1] = packets[1].left(1) + XiphFieldsBut(packets[1].mid(4), QStringLiteral("LYRICS")).join('\n').toUtf8();
  return packets;
}

// Every atom outside the tag, chunk offsets taken relative to the audio, and the tag's other items.
void Mp4Atoms(const QByteArray& file, qint64 from, qint64 to, const QByteArray& path, qint64 audioAt,
              QList<QByteArray>* out) {
  static const QList<QByteArray> containers{"moov", "trak", "mdia", "minf", "stbl", "dinf"};
  for (qint64 pos = from; pos + 8 <= to;) {
    const qint64 size = ReadBigEndian32(file, pos);
    const QByteArray name = file.mid(pos + 4, 4);
    if (size < 8) return out->append("bad atom");
    if (containers.contains(name)) {
      Mp4Atoms(file, pos + 8, pos + size, path + '/' + name, audioAt, out);
    } else if (name == "stco") {
      QByteArray offsets;
      for (quint32 i = 0; i < ReadBigEndian32(file, pos + 12); ++i)
        offsets += QByteArray::number(ReadBigEndian32(file, pos + 16 + 4 * i) - audioAt) + ',';
      out->append(path + "/stco " + offsets);
    } else if (name != "udta") {
      out->append(path + '/' + file.mid(pos + 4, size - 4));
    }
    pos += size;
  }
}

QList<QByteArray> M4aRest(const QString& path) {
  const QByteArray file = ReadFile(path);
  const qint64 audioAt = file.indexOf("mdat") + 4;
  QList<QByteArray> rest;
  Mp4Atoms(file, 0, file.size(), QByteArray(), audioAt, &rest);
  TagLib::MP4::File mp4(QFile::encodeName(path).constData(), false);
  TagLib::PropertyMap properties = mp4.properties();
  properties.erase("LYRICS");
  rest << QByteArray::fromStdString(properties.toString().to8Bit(true));
  return rest;
}

// What mutagen shows of an ASF file but its lyrics, and every byte after its header.
QList<QByteArray> AsfRest(const QString& path) {
  QList<QByteArray> rest;
  for (const QString& line : MutagenTags(path)) rest << line.toUtf8();
  const QByteArray file = ReadFile(path);
  rest << file.mid(qint64(ReadLittleEndian32(file, 16)));
  return rest;
}

::testing::AssertionResult Wrote(const trackfile::WriteResult& result) {
  if (result.Written()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not written: " << result.reason.toStdString();
}

QString UrlOf(const QString& path) {
  return QUrl::fromLocalFile(path).toString();
}

const QString kNewLyrics = U(u8"君の名を呼ぶ\nCall your name\n\n二番 — 𠮷野家");

struct Case {
  const char* name;
  const char* file;
  std::function<QByteArray()> make;
  QString oldLyrics;
  std::function<QList<QByteArray>(const QString& path)> rest;
};

QList<Case> Cases() {
  auto bytes = [](auto fn) { return [fn](const QString& p) { return fn(ReadFile(p)); }; };
  const QList<Id3Frame> v23Frames{
      {"TIT2", Id3Text("Song")},        {"TPE1", Id3Text(U(u8"歌手"), 1)},
      {"TYER", Id3Text("2004")},        {"TDAT", Id3Text("1205")},  // kept although ID3v2.4 has no such frame
      {"USLT", Id3Lyrics("old words")}, {"TXXX", Id3Text(QString::fromLatin1("MOOD\0calm", 9))}};
  const QList<Id3Frame> v24Frames{{"TIT2", Id3Text(U(u8"夜"), 1)}, {"TDRC", Id3Text("2024-01-02")}};
  return {
      {"mp3_id3v23_with_id3v1", "a.mp3",
       [=]() -> QByteArray { return Id3Tag(3, v23Frames, 16) + MpegAudio() + Id3v1("Song", "Singer"); }, "old words",
       bytes(Mp3Rest)},
      {"mp3_id3v24_growing", "b.mp3", [=]() -> QByteArray { return Id3Tag(4, v24Frames, 0) + MpegAudio(); }, QString(),
       bytes(Mp3Rest)},
      {"mp3_without_tag", "c.mp3", []() -> QByteArray { return MpegAudio() + Id3v1("Plain", "Artist"); }, QString(),
       bytes([](const QByteArray& f) { return QList<QByteArray>{f.mid(Id3v2Splice::TagSizeAt(f))}; })},
      {"flac", "d.flac",
       []() -> QByteArray {
         return Flac({{"TITLE", "Song"}, {"ARTIST", U(u8"歌手")}, {"LYRICS", "old words"}});
       },
       "old words", bytes(FlacRest)},
      {"ogg_vorbis", "e.ogg",
       []() -> QByteArray {
         return OggVorbis({{"TITLE", "Song"}, {"ALBUM", "Album"}});
       },
       QString(), bytes(OggRest)},
      {"m4a", "f.m4a", []() -> QByteArray { return M4a(U(u8"夜"), "Band"); }, QString(), M4aRest},
      {"ogg_flac", "g.oga",
       []() -> QByteArray {
         return OggFlac({{"TITLE", "Song"}, {"LYRICS", "old words"}});
       },
       "old words", bytes(OggFlacRest)},
      {"wma_without_tags", "i.wma", []() -> QByteArray { return Asf(); }, QString(), AsfRest},
      // Old lyrics in the metadata library, as a tagger puts an attribute with a language there.
      {"wma_lyrics_in_the_library", "j.wma",
       []() -> QByteArray {
         return Encoded("wma", {QStringLiteral("-c:a"), QStringLiteral("wmav2")}, R"(
import sys
from mutagen.asf import ASF, ASFUnicodeAttribute
f = ASF(sys.argv[1])
f['WM/Lyrics'] = [ASFUnicodeAttribute('old words', language=0)]
f['WM/Genre'] = ['Rock']
f.save()
)");
       },
       "old words", AsfRest},
      {"ogg_flac_comment_last", "h.oga",
       []() -> QByteArray {
         return OggFlacCommentLast({{"TITLE", U(u8"夜")}});
       },
       QString(), bytes(OggFlacRest)},
  };
}

class TagLibLyricsStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  trackfile::TagLibLyricsStore store_;
};

TEST_F(TagLibLyricsStoreTest, WritesOnlyTheLyricsInEveryFormat) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const QString path = WriteFile(dir_.path(), QString::fromLatin1(c.file), c.make());
    const auto before = store_.Read(UrlOf(path));
    ASSERT_TRUE(before.canCarry) << before.reason.toStdString();
    EXPECT_EQ(before.lyrics, c.oldLyrics);
    const QList<QByteArray> rest = c.rest(path);
    EXPECT_FALSE(rest.isEmpty());

    EXPECT_TRUE(Wrote(store_.Write(UrlOf(path), kNewLyrics)));
    EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kNewLyrics);
    EXPECT_TRUE(c.rest(path) == rest);

    // A second, longer write replaces the first rather than adding to it.
    const QString longer = kNewLyrics.repeated(200);
    EXPECT_TRUE(Wrote(store_.Write(UrlOf(path), longer)));
    EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, longer);
    EXPECT_TRUE(c.rest(path) == rest);
  }
}

struct stat Stat(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

TEST_F(TagLibLyricsStoreTest, ANewFileReplacesTheOldOneWhichAPlayerKeepsReadingUndisturbed) {
  // The administrator can give the file away, as a shared music folder has it; others keep their own.
  const bool root = ::geteuid() == 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const QString path = WriteFile(dir_.path(), QString::fromLatin1(c.file), c.make());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    if (root) {
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    const QByteArray old = ReadFile(path);
    const QList<QByteArray> rest = c.rest(path);
    const struct stat before = Stat(path);
    QFile player(path);
    ASSERT_TRUE(player.open(QIODevice::ReadOnly));
    ASSERT_EQ(player.read(16), old.left(16));

    EXPECT_TRUE(Wrote(store_.Write(UrlOf(path), kNewLyrics)));
    EXPECT_TRUE(player.readAll() == old.mid(16));  // the old file to its end, as it was
    const struct stat after = Stat(path);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(after.st_uid, 65534u);
      EXPECT_EQ(after.st_gid, 65534u);
    }
    EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kNewLyrics);
    EXPECT_TRUE(c.rest(path) == rest);
    EXPECT_TRUE(QDir(dir_.path()).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
  }
}

TEST_F(TagLibLyricsStoreTest, LinkedFilesKeepTheirLinks) {
  const QByteArray mp3 = Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 64) + MpegAudio();
  // Through a symbolic link: the link stays, the file it names gets the lyrics.
  const QString target = WriteFile(dir_.path(), "target.mp3", mp3);
  const QString link = dir_.filePath("link.mp3");
  ASSERT_TRUE(QFile::link(target, link));
  EXPECT_TRUE(Wrote(store_.Write(UrlOf(link), kNewLyrics)));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(store_.Read(UrlOf(target)).lyrics, kNewLyrics);

  // A file with a second name changes where it is, so that both names keep showing one file.
  const QString first = WriteFile(dir_.path(), "first.mp3", mp3);
  const QString second = dir_.filePath("second.mp3");
  ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);
  EXPECT_TRUE(Wrote(store_.Write(UrlOf(first), kNewLyrics)));
  EXPECT_EQ(Stat(first).st_ino, Stat(second).st_ino);
  EXPECT_EQ(store_.Read(UrlOf(second)).lyrics, kNewLyrics);
  EXPECT_TRUE(Mp3Rest(ReadFile(second)) == Mp3Rest(mp3));
}

TEST_F(TagLibLyricsStoreTest, InAFolderThatCannotBeWrittenTheFileChangesWhereItIs) {
  if (::geteuid() == 0) GTEST_SKIP() << "the administrator may write every folder";
  const QByteArray mp3 = Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 64) + MpegAudio();
  QDir(dir_.path()).mkdir("locked");
  const QString path = WriteFile(dir_.filePath("locked"), "a.mp3", mp3);
  const ino_t inode = Stat(path).st_ino;
  ASSERT_TRUE(QFile::setPermissions(dir_.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_TRUE(Wrote(store_.Write(UrlOf(path), kNewLyrics)));
  EXPECT_EQ(Stat(path).st_ino, inode);
  EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kNewLyrics);
  EXPECT_TRUE(Mp3Rest(ReadFile(path)) == Mp3Rest(mp3));
  QFile::setPermissions(dir_.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Where the lyrics fit the tag and the audio keeps its place, the new version is a clone of the track on
// a disk that clones: afterwards the track shares its audio's blocks with a clone made of it before, and
// holds the lyrics (as the tag library and mutagen read them) and all else as it was; on a disk that does
// not clone it shares nothing. Renamed over the track, or written in place (a second link).
TEST_F(TagLibLyricsStoreTest, WhereTheLyricsFitTheTagADiskThatClonesKeepsTheAudiosBlocks) {
  if (::geteuid() != 0) GTEST_SKIP() << "disks of its own need the administrator";
  const QString lyrics = QStringLiteral("夜の歌");
  const struct {
    const char* name;
    const char* file;
    QByteArray bytes;
    qint64 audio;  // how many bytes at the end the audio is
    std::function<QList<QByteArray>(const QByteArray&)> rest;
  } rows[] = {
      {"mp3", "a.mp3", Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 512) + MpegAudio().repeated(400),
       MpegAudio().repeated(400).size(), Mp3Rest},
      {"flac", "b.flac", Flac({{"TITLE", "Song"}}) + QByteArray(1 << 20, '\x5a'), 1 << 20, FlacRest},
  };
  const testsupport::SmallDisk plain(dir_.filePath(QStringLiteral("tmpfs")), "16m");
  ASSERT_TRUE(plain.Mounted());
  testsupport::OnEachDisk(dir_.filePath(QStringLiteral("tmpfs")), [&](const QString& folder, bool clones) {
    for (const auto& row : rows)
      for (const bool linked : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + (linked ? ", a second link" : ""));
        const QString path = WriteFile(folder, QString::fromLatin1(row.file), row.bytes);
        const QString second = path + QStringLiteral(".2"), keptPath = path + QStringLiteral(".kept");
        if (linked) {
          ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
        }
        const int track = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const int kept = ::open(QFile::encodeName(keptPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(trackfile::FileBytes::CopyRange(track, 0, row.bytes.size(), kept, 0, false), 0);
        ::close(track);

        EXPECT_TRUE(Wrote(store_.Write(UrlOf(path), lyrics)));
        const QByteArray written = ReadFile(path);
        EXPECT_EQ(written.size(), row.bytes.size());
        EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, lyrics);
        EXPECT_EQ(MutagenLyrics(path), lyrics);
        EXPECT_TRUE(row.rest(written) == row.rest(row.bytes));
        // From the first block the tag does not reach, to the end.
        const int now = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const QList<trackfile::FileBytes::Range> shared = trackfile::FileBytes::SameBlocks(kept, now);
        if (clones) {
          ASSERT_FALSE(shared.isEmpty());
          EXPECT_LE(shared.last().from, (written.size() - row.audio + 4095) / 4096 * 4096);
          EXPECT_GE(shared.last().to, written.size());
        } else {
          EXPECT_TRUE(shared.isEmpty());
        }
        ::close(now);
        ::close(kept);
        for (const QString& name : {path, second, keptPath}) QFile::remove(name);
      }
  });
}

// Players do not all encode their addresses: a blank, a percent sign or kana written as they are in a
// file: address name the file they spell, as the encoded address does.
TEST_F(TagLibLyricsStoreTest, AFileAddressWrittenAsItIsNamesTheFileItSpells) {
  const QByteArray mp3 = Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 64) + MpegAudio();
  for (const char* name : {"a b.mp3", "100% rain.mp3", "歌 1.mp3"}) {
    SCOPED_TRACE(name);
    const QString path = WriteFile(dir_.path(), name, mp3);
    const QString raw = QStringLiteral("file://") + path;
    EXPECT_TRUE(store_.Read(raw).canCarry) << store_.Read(raw).reason.toStdString();
    EXPECT_TRUE(Wrote(store_.Write(raw, kNewLyrics)));
    EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kNewLyrics);
  }
}

TEST_F(TagLibLyricsStoreTest, Mp3KeepsTagVersionAndAddsNoId3v1) {
  const QString tagged = WriteFile(dir_.path(), "v3.mp3", Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 0) + MpegAudio());
  ASSERT_TRUE(Wrote(store_.Write(UrlOf(tagged), kNewLyrics)));
  QByteArray file = ReadFile(tagged);
  EXPECT_EQ(file.mid(0, 4), QByteArray("ID3\x03"));
  EXPECT_FALSE(file.right(128).startsWith("TAG"));

  // A file without any tag gets a new ID3v2.4 tag in front and nothing at its end.
  const QString bare = WriteFile(dir_.path(), "bare.mp3", MpegAudio());
  ASSERT_TRUE(Wrote(store_.Write(UrlOf(bare), kNewLyrics)));
  file = ReadFile(bare);
  EXPECT_EQ(file.mid(0, 4), QByteArray("ID3\x04"));
  EXPECT_TRUE(file.endsWith(MpegAudio()));
}

TEST_F(TagLibLyricsStoreTest, TracksThatCannotCarryLyricsAreLeftAlone) {
  const QByteArray mp3 = Id3Tag(4, {{"TIT2", Id3Text("Song")}}, 64) + MpegAudio();
  const QString readOnly = WriteFile(dir_.path(), "ro.mp3", mp3);
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  const QString wave = WriteFile(dir_.path(), "w.wav", QByteArray("RIFF\x24\0\0\0WAVE", 12) + QByteArray(32, '\0'));
  // Its only block after the stream information is padding, marked last.
  QByteArray uncommented = OggFlacCommentLast({{"TITLE", "Song"}});
  const qint64 secondPage = uncommented.indexOf("OggS", 1);
  uncommented[secondPage + 28] = '\x81';
  SetOggChecksum(uncommented, secondPage);
  const QString oggFlac = WriteFile(dir_.path(), "u.oga", uncommented);
  QDir(dir_.path()).mkdir("folder.mp3");

  using B = trackfile::NoLyricsBecause;
  const struct {
    const char* name;
    QString url;
    QString reason;
    B because;  // what the user is told
  } rows[] = {
      {"read-only file", UrlOf(readOnly), "the file is read-only", B::ReadOnly},
      {"stream", "http://radio.example/stream.mp3", "not a local file address", B::NotLocal},
      {"other host", "file://server/music/a.mp3", "a file on another host", B::NotLocal},
      {"missing file", UrlOf(dir_.path() + "/none.mp3"), "the file does not exist", B::Missing},
      {"folder", UrlOf(dir_.path() + "/folder.mp3"), "not a regular readable file", B::Unreadable},
      {"format without lyrics", UrlOf(wave), "a format without a lyrics field", B::Format},
      {"Ogg FLAC without a comment", UrlOf(oggFlac), "Ogg FLAC file without a comment block", B::Tag},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto read = store_.Read(row.url);
    EXPECT_FALSE(read.canCarry);
    EXPECT_EQ(read.reason, row.reason);
    EXPECT_EQ(read.because, row.because);
    EXPECT_EQ(store_.Write(row.url, kNewLyrics).reason, row.reason);
  }
  EXPECT_EQ(ReadFile(readOnly), mp3);
  EXPECT_EQ(ReadFile(oggFlac), uncommented);
}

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

// Files as other programs leave them, written through the store: every one either takes the lyrics with
// every other tag as another reader (ffprobe) and the file's own bytes show it, or is refused with the
// file's own problem named, byte for byte as it was.
TEST_F(TagLibLyricsStoreTest, FilesOtherProgramsMadeKeepEveryTagOrAreRefusedWithTheirProblem) {
  using B = trackfile::NoLyricsBecause;
  const auto id3v2 = [](const QString& path) {
    TagLib::MPEG::File f(QFile::encodeName(path).constData(), false);
    return f.hasID3v2Tag() ? QString::fromStdString(f.ID3v2Tag()->properties().toString().to8Bit(true)) : QString();
  };
  // The blocks beside the comment block, each byte for byte in its place among the others; the first
  // bit of each block's header, the last-block mark, aside.
  const auto flacBlocksKept = [](const QByteArray& before, const QString& path) {
    QList<QByteArray> was = FlacOtherBlocks(before), now = FlacOtherBlocks(ReadFile(path));
    for (QList<QByteArray>* blocks : {&was, &now})
      for (QByteArray& block : *blocks) block[0] = char(block.at(0) & 0x7f);
    EXPECT_TRUE(now == was);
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
  const struct {
    Shape shape;
    B refused;      // Nothing: written
    QString named;  // in the reason of a refusal
    std::function<void(const QByteArray& before, const QString& path)> kept;
  } rows[] = {
      {Shape::Id3v1Only,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         EXPECT_TRUE(ReadFile(path).endsWith(before));  // the ID3v1 tag and the audio as they were
         for (const char* field : {"TITLE=Night", "ARTIST=Artist", "ALBUM=Album", "DATE=1999", "TRACKNUMBER=7",
                                   "GENRE=Rock", "COMMENT=A comment"})
           EXPECT_TRUE(id3v2(path).contains(QString::fromLatin1(field))) << field;
       }},
      {Shape::Id3v1AndApe,
       B::Nothing,
       {},
       [&](const QByteArray& before, const QString& path) {
         EXPECT_TRUE(ReadFile(path).endsWith(before));
         EXPECT_TRUE(id3v2(path).contains(QStringLiteral("COMPOSER=Writer")));  // a field only the APE tag has
       }},
      {Shape::Id3v22, B::Tag, QStringLiteral("CRM"), {}},
      {Shape::Id3v22Convertible,
       B::Nothing,
       {},
       [&](const QByteArray&, const QString& path) {
         EXPECT_EQ(ReadFile(path).mid(0, 4), QByteArray("ID3\x04"));
         EXPECT_TRUE(id3v2(path).contains(QStringLiteral("ENCODEDBY=An old player 4.0")));
       }},
      {Shape::Unsynchronised, B::Nothing, {}, {}},
      {Shape::ExtendedHeader, B::Nothing, {}, {}},
      {Shape::ExtendedHeader24, B::Nothing, {}, {}},
      {Shape::CompressedFrames, B::Nothing, {}, {}},
      {Shape::ZeroSizeFrame, B::Damaged, QStringLiteral("TXXX"), {}},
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
      {Shape::ApeTwoCovers, B::Nothing, {}, apeItemsKept},
      {Shape::WavPackTwoCovers, B::Nothing, {}, apeItemsKept},
      {Shape::WmaMultiValued, B::Nothing, {}, asfHeaderKept},
      {Shape::WmaEmptyStrings, B::Nothing, {}, asfHeaderKept},
      {Shape::WmaEmptyExtendedContent, B::Damaged, QStringLiteral("extended content description"), {}},
      {Shape::WmaContentDescriptionOverlong, B::Damaged, QStringLiteral("content description"), {}},
  };
  for (const auto& row : rows) {
    const ShapedFile file = Shaped(row.shape);
    SCOPED_TRACE(file.name);
    const QString path = WriteFile(dir_.path(), QString::fromLatin1(file.fileName), file.bytes);
    const auto read = store_.Read(UrlOf(path));
    EXPECT_EQ(read.because, row.refused) << read.reason.toStdString();
    // Some readers misread an unsynchronised tag: what they show is taken from the tag without it.
    QStringList seen = OtherReadersTags(path);
    if (const auto tag = Id3v2Splice::Parse(file.bytes.left(Id3v2Splice::TagSizeAt(file.bytes)), nullptr);
        tag && tag->unwrapped)
      seen = OtherReadersTags(WriteFile(dir_.path(), QStringLiteral("plain.mp3"),
                                        tag->bytes + file.bytes.mid(Id3v2Splice::TagSizeAt(file.bytes))));
    const QStringList mutagenSaw = MutagenTags(path);
    const trackfile::WriteResult result = store_.Write(UrlOf(path), kNewLyrics);
    if (row.refused != B::Nothing) {
      EXPECT_EQ(result.failure, trackfile::WriteFailure::CannotCarry);
      EXPECT_EQ(result.because, row.refused);
      EXPECT_TRUE(result.reason.contains(row.named)) << result.reason.toStdString();
      EXPECT_TRUE(ReadFile(path) == file.bytes);
      continue;
    }
    ASSERT_TRUE(Wrote(result));
    EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kNewLyrics);
    const QStringList now = OtherReadersTags(path);
    // What another reader showed stays; a new tag may show what the tags it was made from held besides.
    for (const QString& tag : seen) EXPECT_TRUE(now.contains(tag)) << tag.toStdString();
    if (!mutagenSaw.value(0).startsWith(QStringLiteral("unreadable"))) {
      EXPECT_EQ(MutagenLyrics(path), kNewLyrics);
    }
    EXPECT_TRUE(StillShown(mutagenSaw, MutagenTags(path)));
    if (file.bytes.startsWith("ID3")) {
      const QList<QByteArray> was = FramesBesideTheLyrics(file.bytes), written = FramesBesideTheLyrics(ReadFile(path));
      if (row.shape != Shape::Id3v22Convertible) {
        EXPECT_TRUE(written == was);
      }
      EXPECT_EQ(ReadFile(path).at(5), '\0');  // no unsynchronisation, extended header or footer
    }
    if (row.kept) row.kept(file.bytes, path);
  }
}

TEST(Id3v2SpliceTest, TakesOffUnsynchronisationExtendedHeadersAndFooters) {
  const QList<Id3Frame> frames{{"TIT2", Id3Text(QStringLiteral("Night"), 1)},
                               {"PRIV", QByteArray("owner\0\xff\xe0\xff\x00\xff", 11)},
                               Id3Compressed(3, "TPE1", Id3Text("Artist"))};
  const QByteArray plain = Id3Tag(3, frames, 8);
  const auto frameBytes = [](const Id3v2Splice::RawTag& tag) {
    QList<QByteArray> out;
    for (const auto& f : tag.frames) out << tag.Frame(f);
    return out;
  };
  const auto expected = Id3v2Splice::Parse(plain, nullptr);
  ASSERT_TRUE(expected);
  for (const QByteArray& wrapped :
       {Unsynchronised(plain), WithExtendedHeader(plain), WithExtendedHeader(Unsynchronised(plain))}) {
    const auto tag = Id3v2Splice::Parse(wrapped, nullptr);
    ASSERT_TRUE(tag);
    EXPECT_TRUE(tag->unwrapped);
    EXPECT_EQ(tag->flags, 0);
    EXPECT_EQ(tag->totalSize, wrapped.size());
    EXPECT_TRUE(frameBytes(*tag) == frameBytes(*expected));
  }
  // ID3v2.4 unsynchronises each frame: decoded, and its flag cleared.
  QByteArray v24 = Id3Tag(4, {{"PRIV", QByteArray("owner\0\xff\x00\xe0", 9), 0x0002}}, 0);
  const auto tag = Id3v2Splice::Parse(v24, nullptr);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->Frame(tag->frames.at(0)).mid(8), QByteArray("\0\0owner\0\xff\xe0", 10));
}

TEST(Id3v2SpliceTest, RejectsFramesThatDoNotAddUp) {
  QByteArray tag = Id3Tag(4, {{"TIT2", Id3Text("Song")}}, 8);
  QString why;
  ASSERT_TRUE(Id3v2Splice::Parse(tag, &why));

  QByteArray overrun = tag;
  overrun[17] = 0x7f;  // frame size past the end of the tag
  EXPECT_FALSE(Id3v2Splice::Parse(overrun, &why));

  QByteArray garbage = tag;
  garbage[garbage.size() - 1] = 'x';  // not padding
  EXPECT_FALSE(Id3v2Splice::Parse(garbage, &why));
  EXPECT_EQ(why, QStringLiteral("unreadable ID3v2 tag"));
}

}  // namespace
