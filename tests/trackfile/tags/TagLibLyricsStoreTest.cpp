// Lyrics written into audio files: they read back, and every other piece of metadata and every byte of
// audio stays as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>

#include "TagLibLyricsStoreFixture.h"
#include "platform/ChildSpawn.h"
#include "support/AudioFixtures.h"
#include "support/CloningDisk.h"
#include "support/QtGTest.h"
#include "support/SmallDisk.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/tags/FlacBlocks.h"
#include "trackfile/tags/Id3v2Splice.h"
#include "trackfile/tags/Mp4Items.h"
#include "trackfile/tags/TagLibFiles.h"

namespace tagstest {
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

// A program started while the tag library reads a track (a search's helper, a player) does not get the
// track's descriptor: it would hold the track open, and its disk busy, for as long as it runs.
TEST_F(TagLibLyricsStoreTest, AProgramStartedWhileATrackIsReadDoesNotHoldTheTrack) {
  const QString track = WriteFile(dir_.path(), "read.mp3", Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 0) + MpegAudio());
  const trackfile::BoundedStream reading(track, trackfile::kReadBudget);
  ASSERT_TRUE(reading.isOpen());
  // posix_spawn returns once the child runs the program: what it holds now, it holds while it runs.
  const pid_t child = platform::Spawn("/bin/sleep", {"sleep", "30"}, {}, {});
  ASSERT_GT(child, 0);
  const QString fds = QStringLiteral("/proc/%1/fd").arg(child);
  QStringList held;
  for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target);
    if (n > 0 && QFile::decodeName(QByteArray(target, n)) == QFileInfo(track).canonicalFilePath()) held << fd;
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(held, QStringList());
}

TEST_F(TagLibLyricsStoreTest, TracksThatCannotCarryLyricsAreLeftAlone) {
  const QByteArray mp3 = Id3Tag(4, {{"TIT2", Id3Text("Song")}}, 64) + MpegAudio();
  const QString readOnly = WriteFile(dir_.path(), "ro.mp3", mp3);
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  const QString musepack = WriteFile(dir_.path(), "m.mpc", QByteArray("MPCK") + QByteArray(32, '\0'));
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
      {"format without lyrics", UrlOf(musepack), "not an audio file that can be read", B::Format},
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

}  // namespace
}  // namespace tagstest
