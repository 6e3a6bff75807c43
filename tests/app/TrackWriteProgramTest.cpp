// The program writing lyrics into a user's track, as a download ends: killed in the middle of a write in
// place, held by a file that does not open, on a full disk, or with something else where its journal
// goes. The track is always whole afterwards and the program never stops answering.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QMap>
#include <QStandardPaths>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <optional>
#include <vector>

#include "ProgramFixture.h"
#include "support/CutOffWrite.h"
#include "support/FuseMount.h"
#include "support/HeldProcess.h"
#include "support/LoopDisk.h"
#include "support/SmallDisk.h"
#include "support/SshShare.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileAttributes.h"
#include "trackfile/tags/AudioPayload.h"
#include "trackfile/tags/Id3v2Splice.h"

namespace {

using apptest::kStartUpMs;
using apptest::ProgramTest;
namespace audio = testsupport::audio;

const QString kJournal = QStringLiteral(".local/share/Quavero/Quavero/journal");

class TrackWriteProgramTest : public ProgramTest {
 protected:
  // A user whose downloads go into the playing track without a question, with a page of lyrics to fetch.
  void SetUp() override {
    ProgramTest::SetUp();
    WritingDownloadsIntoTracks(site_);
  }
  void QueueThePage() { QueueTheNightPage(site_); }
  void StartAndPlay(testsupport::FakeMprisPlayer& player, const QString& track) {
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    Play(player, Metadata(track, QStringLiteral("Night")));
  }
  void Stop() {
    program_.kill();
    program_.waitForFinished(30000);
  }
  QStringList JournalEntries() const {
    return QDir(home_.filePath(kJournal))
        .entryList({QStringLiteral("*.copy"), QStringLiteral("*.inplace")}, QDir::Files);
  }
  // A song called Night of `frames` frames of audio (2.5 KB each).
  static QByteArray Song(int frames) {
    return audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) +
           audio::MpegAudio().repeated(frames);
  }
  // The song as music/Night.mp3 (or in `folder`) with a second hard link, "Night (linked).mp3": it is
  // written in place.
  QString LinkedTrack(const QByteArray& song, QString music = QString(),
                      const QString& suffix = QStringLiteral("mp3")) {
    if (music.isEmpty()) music = home_.filePath(QStringLiteral("music"));
    EXPECT_TRUE(QDir().mkpath(music));
    const QString track = audio::WriteFile(music, QStringLiteral("Night.") + suffix, song);
    const QString link = QDir(music).filePath(QStringLiteral("Night (linked).") + suffix);
    QFile::remove(link);
    EXPECT_EQ(::link(QFile::encodeName(track).constData(), QFile::encodeName(link).constData()), 0);
    return track;
  }
  // The download written in place into `track`, and the program killed once the journal records the write.
  void KillWhileWritingInPlace(testsupport::FakeMprisPlayer& player, const QString& track) {
    StartAndPlay(player, track);
    QueueThePage();
    ASSERT_TRUE(testsupport::HoldWhen(
        static_cast<pid_t>(program_.processId()), [&] { return InPlaceRecorded(); }, 300000));
    ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGKILL), 0);
    ASSERT_TRUE(program_.waitForFinished(60000));
  }
  // The same, into the song `old` as music/Night.mp3 (in `track`): a write that ended before the kill has
  // nothing to mend, and is cut again.
  void CutWhileWritingInPlace(testsupport::FakeMprisPlayer& player, const QByteArray& old, QString* track) {
    for (int attempt = 0; attempt < 3 && !InPlaceRecorded(); ++attempt) {
      *track = LinkedTrack(old);
      ASSERT_NO_FATAL_FAILURE(KillWhileWritingInPlace(player, *track));
    }
    ASSERT_TRUE(InPlaceRecorded());
  }
  // The song `old` as music/Night.`suffix` with a second link (in `track`), the download written into it in
  // place, and the program killed once the write has begun to move its audio (ffmpeg finds it damaged): a
  // write that ended first, or had not moved it, is cut again.
  void CutWhileMovingTheAudio(testsupport::FakeMprisPlayer& player, const QByteArray& old, const QString& suffix,
                              QString* track);
  // The next start settles all that the killed run left.
  void StartAndSettle() {
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    // Every step of a settling syncs on the disk the tests share: on a busy machine that is slow.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 180000))
        << JournalEntries().join(u' ').toStdString();
  }
  // The journal records a write in place (not while its entry is still being written).
  // The journal's entries and the files they name, the runs' locks aside, with what beside the track is kept.
  QStringList JournalFiles() const {
    QStringList files = QDir(home_.filePath(kJournal)).entryList(QDir::Files | QDir::Hidden);
    files.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".lock")); });
    files += QDir(home_.filePath(QStringLiteral("music")))
                 .entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden);
    return files;
  }
  // The song as Night.mp3 in `backing`, the folder a share serves at `music`, written through it, and the
  // program's write into it under way: its new version is being filled on the share.
  void WriteUntilTheCopyIsBeingMade(testsupport::FakeMprisPlayer& player, const QString& backing, const QString& music,
                                    const QByteArray& song) {
    audio::WriteFile(backing, QStringLiteral("Night.mp3"), song);
    StartAndPlay(player, QDir(music).filePath(QStringLiteral("Night.mp3")));
    QueueThePage();
    const auto copies = [&] {
      return QDir(backing).entryInfoList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden);
    };
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !copies().isEmpty() && copies().at(0).size() > 0; }, 120000));
  }
  // The next start, until the journal is empty and nothing is left in `folder`.
  void StartUntilNothingIsLeftIn(const QString& folder) {
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    const auto left = [&] {
      return QDir(folder).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden);
    };
    EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty() && left().isEmpty(); }, 180000))
        << JournalEntries().join(u' ').toStdString() << left().join(u' ').toStdString();
  }
  bool InPlaceRecorded() const {
    return !QDir(home_.filePath(kJournal)).entryList({QStringLiteral("*.inplace")}, QDir::Files).isEmpty();
  }
  // The anime-song engine finds the page of "Night" for every track; how many searches it was asked for.
  void SearchFindsTheNightPage() {
    site_.Route("/quavero/2.3/search",
                testsupport::HttpReply::Page("<TITLE>Night</TITLE><ARTIST>" + QString::fromUtf8("歌：").toUtf8() +
                                             "Artist</ARTIST><URL>" + site_.Url(QStringLiteral("/song.html")).toUtf8() +
                                             "</URL><!-- Result -->"));
  }
  qint64 Searches() const {
    qint64 n = 0;
    for (const auto& request : site_.Requests()) n += request.target.startsWith("/quavero/2.3/search");
    return n;
  }
  // The track, refused as it is read: read to its end, no search comes of it, and it keeps its bytes.
  void RefusedWhenRead(apptest::FileReads& reads, const QString& track, const QByteArray& bytes, qint64 searched) {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return reads.Ended(program_.processId()); }, 60000))
        << reads.Seen(program_.processId());
    QTest::qWait(3000);
    EXPECT_TRUE(audio::ReadFile(track) == bytes);
    EXPECT_EQ(Searches(), searched);
  }
  // The program started, and cooperation switched on by the player script, as a user's key does it.
  void StartCooperating() {
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    const QString script = QFileInfo(QStringLiteral(QV_PROGRAM_PATH))
                               .dir()
                               .filePath(QStringLiteral("share/quavero/Music Scripts/Quavero/quavero-cooperation.sh"));
    const apptest::Result answer = Run(script, {QStringLiteral("on")});
    EXPECT_EQ(answer.exitCode, 0) << answer.err.toStdString();
  }

  // No reader (mutagen, ffprobe) shows other lyrics of the track than the page's, of whatever language.
  static void NoOldLyrics(const QString& track) {
    for (const QString& lyrics :
         testsupport::audio::MutagenEveryLyrics(track) + testsupport::audio::OtherReadersLyrics(track))
      EXPECT_TRUE(lyrics.startsWith(QStringLiteral("words of the night"))) << lyrics.toStdString();
  }

  testsupport::HttpFixtureServer site_;
};

// The track holds the lyrics of the page, as the program reads them.
bool HoldsTheLyrics(const QString& path) {
  return trackfile::TagLibLyricsStore()
      .Read(QUrl::fromLocalFile(path).toString())
      .lyrics.startsWith(QStringLiteral("words of the night"));
}

// The lyrics written into the track, or nothing: the audio after the tag is the old one's, byte for byte.
bool WholeWithTheLyrics(const QString& path, const QByteArray& old) {
  const QByteArray now = audio::ReadFile(path);
  return HoldsTheLyrics(path) &&
         now.mid(trackfile::Id3v2Splice::TagSizeAt(now)) == old.mid(trackfile::Id3v2Splice::TagSizeAt(old));
}

// An Ogg FLAC as ffmpeg makes it, its comment the last metadata block, takes the download's lyrics with
// its audio as it was and the comment still marked last, so that a decoder finds where the audio starts.
TEST_F(TrackWriteProgramTest, AnOggFlacWhoseCommentEndsTheMetadataTakesTheLyrics) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = audio::OggFlacCommentLast({{QStringLiteral("TITLE"), QStringLiteral("Night")}});
  const QString track = audio::WriteFile(home_.path(), QStringLiteral("Night.oga"), old);
  const QString original = audio::WriteFile(home_.path(), QStringLiteral("original"), old);
  StartAndPlay(player, track);
  QueueThePage();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(track); }, 30000));
  const int before = ::open(QFile::encodeName(original).constData(), O_RDONLY | O_CLOEXEC);
  const int after = ::open(QFile::encodeName(track).constData(), O_RDONLY | O_CLOEXEC);
  QString why;
  EXPECT_EQ(trackfile::CompareAudioPayload(before, after, trackfile::AudioKind::Ogg, &why),
            trackfile::PayloadMatch::Same)
      << why.toStdString();
  ::close(before);
  ::close(after);
  EXPECT_EQ(audio::OggPackets(audio::ReadFile(track)).value(1).left(1), QByteArray("\x84"));
  Stop();
}

// A track with a second hard link changes where it is. Killed at any moment once the journal records it,
// the track is whole with the lyrics after the next start, which finishes what the journal recorded. A
// plain quit (SIGTERM, as the session's end sends it) ends the program only once the track is whole, the
// old version or the new one: only a kill, a crash or a power cut may leave a track mixed.
TEST_F(TrackWriteProgramTest, AWriteInPlaceCutByAKillOrAQuitLeavesTheTrackWhole) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(24000);  // 60 MB
  const QString music = home_.filePath(QStringLiteral("music"));
  const QString link = QDir(music).filePath(QStringLiteral("Night (linked).mp3"));
  const struct {
    int signal;
    int afterMs;  // after the journal records the write in place
  } rows[] = {{SIGKILL, 0},   {SIGKILL, 0}, {SIGKILL, 20}, {SIGKILL, 60},
              {SIGKILL, 150}, {SIGTERM, 0}, {SIGTERM, 40}, {SIGTERM, 150}};
  int cutInPlace = 0;  // signals that fell into the write in place itself
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.signal == SIGKILL ? "kill " : "quit ") << row.afterMs);
    const QString track = LinkedTrack(old);
    StartAndPlay(player, track);
    QueueThePage();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return InPlaceRecorded(); }, 300000));
    if (row.afterMs > 0) QTest::qWait(row.afterMs);
    cutInPlace += InPlaceRecorded();
    ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), row.signal), 0);
    ASSERT_TRUE(program_.waitForFinished(60000));
    if (row.signal == SIGTERM) {
      // Whole at once, before any start could mend it.
      EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
      EXPECT_TRUE(audio::ReadFile(track) == old || WholeWithTheLyrics(track, old));
    }

    // The next start settles what the ended run left, off its own way.
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 60000))
        << JournalEntries().join(u' ').toStdString();
    if (row.signal == SIGKILL)
      EXPECT_TRUE(WholeWithTheLyrics(track, old));
    else
      EXPECT_TRUE(audio::ReadFile(track) == old || WholeWithTheLyrics(track, old));
    struct stat a {};
    struct stat b {};
    ASSERT_EQ(::stat(QFile::encodeName(track).constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(link).constData(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_TRUE(QDir(music).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
    Stop();
  }
  EXPECT_GT(cutInPlace, 0);
}

// A write in place killed, then, before the next start, the user's own change of the track: another copy
// of the same song copied over it (as cp does it: the same file, written anew, its own tag and the size the
// track had before), another song, or the track put back from a backup and its tag edited in place. The
// next start leaves the user's file exactly as it is and keeps the write's record until its box is
// answered; a start that ends before (a quit, a kill) leaves that finding to the next, which says it again
// and still leaves the file alone.
TEST_F(TrackWriteProgramTest, AFileTheUserPutOverATrackAfterAKillIsLeftAsTheUserMadeItAtEveryStart) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(16000);  // 40 MB
  const QByteArray sameSong =
      audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Nacht"))}}, 0) + audio::MpegAudio().repeated(16000);
  ASSERT_EQ(sameSong.size(), old.size());
  const QByteArray otherSong = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Morning"))}}, 0) +
                               audio::MpegAudio().repeated(1600);  // 4 MB
  const struct {
    const char* name;
    QByteArray users;  // empty: the tag edited where it is
    int endedBy;
  } rows[] = {
      {"the same song copied over, the start quit", sameSong, SIGTERM},
      {"the same song copied over, the start killed", sameSong, SIGKILL},
      {"another song copied over, the start quit", otherSong, SIGTERM},
      {"put back, its tag edited in place, the start quit", QByteArray(), SIGTERM},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QString track;
    ASSERT_NO_FATAL_FAILURE(CutWhileWritingInPlace(player, old, &track));
    QByteArray users = row.users;
    if (users.isEmpty()) {
      users = old;
      users.replace(users.indexOf("Night"), 5, "Nacht");
    }
    {
      // As cp does it (a backup put back with it, its tag then edited where it is).
      QFile file(track);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
      ASSERT_EQ(file.write(users), users.size());
    }
    const QStringList kept = JournalFiles();
    // The first start finds the user's file and shows its box; nobody answers it before the start ends.
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    QTest::qWait(3000);
    ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), row.endedBy), 0);
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_TRUE(audio::ReadFile(track) == users);
    EXPECT_EQ(JournalFiles(), kept);
    // The next start leaves it alone too, and so does the one after.
    for (int start = 0; start < 2; ++start) {
      Start(program_);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
      QTest::qWait(3000);
      EXPECT_TRUE(audio::ReadFile(track) == users) << start;
      EXPECT_EQ(JournalFiles(), kept) << start;
      Stop();
    }
    // A row's leftovers are not the next row's.
    for (const QString& name : QDir(home_.filePath(kJournal)).entryList(QDir::Files | QDir::Hidden))
      QFile::remove(QDir(home_.filePath(kJournal)).filePath(name));
    for (const QString& name :
         QDir(QFileInfo(track).path()).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden))
      QFile::remove(QDir(QFileInfo(track).path()).filePath(name));
  }
}

// The hidden copies of tracks in a folder.
QStringList Copies(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden);
}

// Two minutes of real MPEG audio (ffmpeg and its MP3 encoder, frames that lean on those before them), as
// many times over as `times`; empty without ffmpeg.
QByteArray EncodedMpeg(const QString& folder, int times) {
  const QString made = QDir(folder).filePath(QStringLiteral("encoded.mp3"));
  const apptest::Result encoded = apptest::RunToEnd(
      QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
       QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("aevalsrc=sin(2*PI*(220+40*sin(t))*t)+0.3*sin(2*PI*3000*t*t/60):s=44100:d=120"),
       QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("320k"),
       QStringLiteral("-write_xing"), QStringLiteral("0"), QStringLiteral("-id3v2_version"), QStringLiteral("0"),
       QStringLiteral("-f"), QStringLiteral("mp3"), made},
      QProcessEnvironment::systemEnvironment());
  return encoded.exitCode == 0 ? audio::ReadFile(made).repeated(times) : QByteArray();
}

// What ffmpeg says as it decodes the whole file: empty when it finds nothing wrong.
QString DecodeErrors(const QString& path) {
  const apptest::Result decoded =
      apptest::RunToEnd(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                        QProcessEnvironment::systemEnvironment());
  return decoded.exitCode == 0 ? decoded.err.trimmed() : QStringLiteral("ffmpeg failed: ") + decoded.err;
}

// Runs a few lines of Python with mutagen, the tag library of the players that keep ratings in the file,
// on the file at `path` (`sys.argv[1]`); what it prints, or nothing when it failed.
std::optional<QString> Mutagen(const QString& path, const QString& lines) {
  const apptest::Result run = apptest::RunToEnd(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), lines, path},
                                                QProcessEnvironment::systemEnvironment());
  if (run.exitCode != 0) return std::nullopt;
  return run.out;
}

void TrackWriteProgramTest::CutWhileMovingTheAudio(testsupport::FakeMprisPlayer& player, const QByteArray& old,
                                                   const QString& suffix, QString* track) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    for (const QString& name : QDir(home_.filePath(kJournal)).entryList(QDir::Files | QDir::Hidden))
      QFile::remove(QDir(home_.filePath(kJournal)).filePath(name));
    *track = LinkedTrack(old, QString(), suffix);
    for (const QString& name : Copies(QFileInfo(*track).path()))
      QFile::remove(QDir(QFileInfo(*track).path()).filePath(name));
    StartAndPlay(player, *track);
    QueueThePage();
    // Cut once the write has been a quarter into the audio, as the program is held.
    const int fd = ::open(QFile::encodeName(*track).constData(), O_RDONLY | O_CLOEXEC);
    const qint64 at = old.size() / 4;
    const auto there = [&] {
      char now[16] = {};
      return InPlaceRecorded() && ::pread(fd, now, sizeof now, at) == qint64(sizeof now) &&
             std::memcmp(now, old.constData() + at, sizeof now) != 0;
    };
    testsupport::HoldWhen(static_cast<pid_t>(program_.processId()), there, 300000);
    ::close(fd);
    ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGKILL), 0);
    ASSERT_TRUE(program_.waitForFinished(60000));
    if (InPlaceRecorded() && !DecodeErrors(*track).isEmpty()) break;
  }
  ASSERT_TRUE(InPlaceRecorded());
  ASSERT_FALSE(DecodeErrors(*track).isEmpty()) << "the audio half moved";
}

// A write in place killed once it had begun to move the audio of a track with a second link (ffmpeg finds
// the audio damaged), then, before the next start, the track's title changed where it is by a tag editor,
// or a rating frame added by a player that keeps ratings in the file (both through mutagen). The next start
// judges the track on what the user changed, its tags: the audio the cut half moved is mended under them.
// The title or the rating stays the user's, as mutagen reads it; the audio is the song's, byte for byte,
// ffmpeg decoding it without an error; the second link still shares the file; nothing is kept or left.
TEST_F(TrackWriteProgramTest, ATagChangedOverAHalfMovedTrackStaysAndTheAudioIsMended) {
  if (!Mutagen(QString(), QStringLiteral("import mutagen"))) GTEST_SKIP() << "no mutagen for /usr/bin/python3 here";
  const QByteArray encoded = EncodedMpeg(home_.path(), 8);  // 38 MB
  if (encoded.isEmpty()) GTEST_SKIP() << "no ffmpeg with its MP3 encoder here";
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) + encoded +
                         audio::Id3v1(QStringLiteral("Night"), QStringLiteral("Artist"));
  const auto between = [](const QByteArray& file) {
    const qint64 tag = trackfile::Id3v2Splice::TagSizeAt(file);
    return file.mid(tag, file.size() - tag - 128);
  };
  const struct {
    const char* name;
    const char* change;  // mutagen's lines, on the track
    const char* read;    // mutagen's lines that print what the user made
    const char* made;    // what they print
  } rows[] = {
      {"the title changed by a tag editor",
       "import sys\nfrom mutagen.id3 import ID3, TIT2\nt = ID3(sys.argv[1])\nt.add(TIT2(encoding=3, "
       "text=['Nocturne']))\n"
       "t.save(sys.argv[1])",
       "import sys\nfrom mutagen.id3 import ID3\nprint(ID3(sys.argv[1])['TIT2'].text[0])", "Nocturne"},
      {"a rating frame added by a player",
       "import sys\nfrom mutagen.id3 import ID3, POPM\nt = ID3(sys.argv[1])\n"
       "t.add(POPM(email='rater@example.org', rating=196, count=7))\nt.save(sys.argv[1])",
       "import sys\nfrom mutagen.id3 import ID3\np = ID3(sys.argv[1]).getall('POPM')[0]\nprint(p.rating, p.count)",
       "196 7"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QString track;
    ASSERT_NO_FATAL_FAILURE(CutWhileMovingTheAudio(player, old, QStringLiteral("mp3"), &track));
    ASSERT_TRUE(Mutagen(track, QLatin1String(row.change))) << "mutagen could not change the track";
    const QByteArray users = audio::ReadFile(track);

    StartAndSettle();
    EXPECT_EQ(Mutagen(track, QLatin1String(row.read)).value_or(QString()), QLatin1String(row.made));
    const QByteArray mended = audio::ReadFile(track);
    EXPECT_TRUE(mended.left(trackfile::Id3v2Splice::TagSizeAt(mended)) ==
                users.left(trackfile::Id3v2Splice::TagSizeAt(users)));
    EXPECT_TRUE(between(mended) == between(old));
    EXPECT_TRUE(mended.right(128) == users.right(128));  // the ID3v1 tag as the user's editor left it
    EXPECT_EQ(DecodeErrors(track), QString());
    struct stat a {};
    struct stat b {};
    ASSERT_EQ(::stat(QFile::encodeName(track).constData(), &a), 0);
    ASSERT_EQ(
        ::stat(QFile::encodeName(QFileInfo(track).path() + QStringLiteral("/Night (linked).mp3")).constData(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_TRUE(Copies(QFileInfo(track).path()).isEmpty());
    EXPECT_TRUE(
        QDir(home_.filePath(kJournal)).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
    Stop();
  }
}

// A write in place killed once it had begun to move the audio of a track with a second link, then, before
// the next start, what the user did to it: another song's MPEG frames appended (`cat b.mp3 >> a.mp3`), a
// Lyrics3v2 block and an ID3v1 tag appended, as old taggers add them, 4 KB of zeros appended; or both its
// links moved into another folder and another song copied to its path, the folder beside the music or far
// out of reach. The next start mends the cut's audio before what the user appended, which stays after it
// byte for byte; finds a moved track by its inode and mends it there, leaving the song at its path alone;
// and, where the moved track cannot be found, keeps the undo file and the new version (the song at the
// path holds neither version's audio), leaving every file as it is.
TEST_F(TrackWriteProgramTest, AHalfMovedTrackTheUserAppendedToOrMovedIsMendedOrKeepsWhatCanMendIt) {
  const QByteArray encoded = EncodedMpeg(home_.path(), 8);  // 38 MB
  if (encoded.isEmpty()) GTEST_SKIP() << "no ffmpeg with its MP3 encoder here";
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) + encoded;
  const QByteArray other = EncodedMpeg(home_.path(), 1).left(2 << 20);  // another song's frames
  const QString music = home_.filePath(QStringLiteral("music"));
  enum class Act { Append, MoveBeside, MoveAway };
  const struct {
    const char* name;
    Act act;
    QByteArray appended;
  } rows[] = {
      {"another song's frames appended", Act::Append, other},
      {"a Lyrics3v2 block and an ID3v1 tag appended", Act::Append,
       "LYRICSBEGININD0000210LYR00010words here000039LYRICS200" +
           audio::Id3v1(QStringLiteral("Old"), QStringLiteral("Tagger"))},
      {"4 KB of zeros appended", Act::Append, QByteArray(4096, '\0')},
      {"both links moved beside, another song at its path", Act::MoveBeside, QByteArray()},
      {"both links moved out of reach, another song at its path", Act::MoveAway, QByteArray()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QString track;
    ASSERT_NO_FATAL_FAILURE(CutWhileMovingTheAudio(player, old, QStringLiteral("mp3"), &track));
    const QString link = QDir(music).filePath(QStringLiteral("Night (linked).mp3"));
    QString now = track;
    if (row.act == Act::Append) {
      QFile file(track);
      ASSERT_TRUE(file.open(QIODevice::Append));
      ASSERT_EQ(file.write(row.appended), row.appended.size());
    } else {
      const QString to = home_.filePath(row.act == Act::MoveBeside ? QStringLiteral("moved")
                                                                   : QStringLiteral("far/out/of/reach/moved"));
      QDir(to).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(to));
      now = QDir(to).filePath(QStringLiteral("Night.mp3"));
      ASSERT_TRUE(QFile::rename(track, now));
      ASSERT_TRUE(QFile::rename(link, QDir(to).filePath(QStringLiteral("Night (linked).mp3"))));
      audio::WriteFile(music, QStringLiteral("Night.mp3"), other);
    }
    const QByteArray cut = audio::ReadFile(now);
    const QStringList kept = JournalFiles();

    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    if (row.act == Act::MoveAway) {
      // Kept, whatever the box's answer: nothing shows that the track needs them no more.
      QTest::qWait(5000);
      Stop();
      EXPECT_EQ(JournalFiles(), kept);
      EXPECT_TRUE(audio::ReadFile(now) == cut);
      EXPECT_TRUE(audio::ReadFile(track) == other);
      EXPECT_FALSE(DecodeErrors(now).isEmpty());
    } else {
      EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 180000))
          << JournalEntries().join(u' ').toStdString();
      Stop();
      const QByteArray mended = audio::ReadFile(now);
      const qint64 end = mended.size() - row.appended.size();
      EXPECT_TRUE(mended.mid(end) == row.appended);
      const QString written = audio::WriteFile(home_.path(), QStringLiteral("written.mp3"), mended.left(end));
      EXPECT_TRUE(WholeWithTheLyrics(written, old));
      EXPECT_EQ(DecodeErrors(written), QString());
      if (row.act == Act::MoveBeside) {
        EXPECT_TRUE(audio::ReadFile(track) == other);
        struct stat a {};
        struct stat b {};
        ASSERT_EQ(::stat(QFile::encodeName(now).constData(), &a), 0);
        ASSERT_EQ(
            ::stat(QFile::encodeName(QFileInfo(now).path() + QStringLiteral("/Night (linked).mp3")).constData(), &b),
            0);
        EXPECT_EQ(a.st_ino, b.st_ino);
      }
      EXPECT_TRUE(JournalFiles().isEmpty()) << JournalFiles().join(u' ').toStdString();
    }
    // A row's leftovers are not the next row's.
    for (const QString& name : QDir(home_.filePath(kJournal)).entryList(QDir::Files | QDir::Hidden))
      QFile::remove(QDir(home_.filePath(kJournal)).filePath(name));
    for (const QString& name : Copies(music)) QFile::remove(QDir(music).filePath(name));
    QDir(home_.filePath(QStringLiteral("moved"))).removeRecursively();
    QDir(home_.filePath(QStringLiteral("far"))).removeRecursively();
  }
}

// An Ogg Vorbis track with a second link, its write in place killed once it had begun to move the audio
// (ffmpeg finds it damaged), then its title changed with mutagen: mutagen lays the header pages out anew
// and renumbers every page after them, up to where the cut broke the stream, where it stops with an error,
// leaving the title changed and the pages before that renumbered. The next start cannot tell those pages
// for the cut's (their numbers and sums are neither version's) and, with them, the track for whole: it
// leaves the track as mutagen left it and keeps the undo file and the new version, which is whole (ffmpeg
// decodes it without an error), at this start and the next.
TEST_F(TrackWriteProgramTest, AnOggTitleChangedOverAHalfMovedTrackKeepsWhatCanMendIt) {
  if (!Mutagen(QString(), QStringLiteral("import mutagen"))) GTEST_SKIP() << "no mutagen for /usr/bin/python3 here";
  const QString made = home_.filePath(QStringLiteral("encoded.ogg"));
  const apptest::Result encoded =
      apptest::RunToEnd(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("aevalsrc=sin(2*PI*(220+40*sin(t))*t)+0.3*sin(2*PI*3000*t*t/60):s=44100:d=900"),
                         QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-q:a"),
                         QStringLiteral("10"), QStringLiteral("-metadata"), QStringLiteral("title=Night"), made},
                        QProcessEnvironment::systemEnvironment());
  if (encoded.exitCode != 0) GTEST_SKIP() << "no ffmpeg with its Vorbis encoder here";
  const QByteArray old = audio::ReadFile(made);
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  QString track;
  ASSERT_NO_FATAL_FAILURE(CutWhileMovingTheAudio(player, old, QStringLiteral("ogg"), &track));
  const QByteArray cut = audio::ReadFile(track);
  // Its error is what a user sees of it: the title is changed all the same.
  Mutagen(track, QStringLiteral("import sys\nfrom mutagen.oggvorbis import OggVorbis\n"
                                "f = OggVorbis(sys.argv[1])\nf['title'] = ['Nocturne']\nf.save()"));
  const QByteArray users = audio::ReadFile(track);
  ASSERT_FALSE(users == cut) << "mutagen left the track as it was";
  EXPECT_EQ(Mutagen(track, QStringLiteral("import sys\nfrom mutagen.oggvorbis import OggVorbis\n"
                                          "print(OggVorbis(sys.argv[1])['title'][0])"))
                .value_or(QString())
                .trimmed(),
            QStringLiteral("Nocturne"));
  const QStringList kept = JournalFiles();
  ASSERT_FALSE(kept.filter(QStringLiteral(".undo")).isEmpty()) << kept.join(u' ').toStdString();

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    // What can mend it is looked at, kept and told; nothing the user has makes it go.
    QTest::qWait(5000);
    Stop();
    EXPECT_EQ(JournalFiles(), kept);
    EXPECT_TRUE(audio::ReadFile(track) == users);
  }
  // The new version, whole, with the lyrics.
  int versions = 0;
  for (const QString& folder : {home_.filePath(kJournal), QFileInfo(track).path()})
    for (const QString& name : QDir(folder).entryList({QStringLiteral(".quavero-*.ogg")}, QDir::Files | QDir::Hidden)) {
      ++versions;
      EXPECT_EQ(DecodeErrors(QDir(folder).filePath(name)), QString());
      EXPECT_TRUE(HoldsTheLyrics(QDir(folder).filePath(name)));
    }
  EXPECT_EQ(versions, 1);
}

// Changes one byte of a file where it is.
void ChangeByte(const QString& path, qint64 offset) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  ASSERT_TRUE(file.seek(offset));
  char byte = 0;
  ASSERT_TRUE(file.getChar(&byte));
  ASSERT_TRUE(file.seek(offset));
  ASSERT_TRUE(file.putChar(char(byte ^ 0x20)));
}

// The undo file's layout, as the entry gives it: its old bytes, then its new ones.
struct Layout {
  qint64 old = 0;
  qint64 fresh = 0;
};
Layout LayoutOf(const QString& entry) {
  for (const QByteArray& line : audio::ReadFile(entry).split('\n'))
    if (line.startsWith("layout "))
      return {line.split(' ').value(1).toLongLong(), line.split(' ').value(2).toLongLong()};
  return {};
}

// A write in place killed while it changed the track, then one file of those that can mend it damaged,
// cut or removed, the entry cut short at a line end with a byte of the undo file damaged besides (the
// undo file's own record decides), or the track's data lost to 0 B or to half (as a file system does on a
// stick pulled mid-write): the next start finishes the write from what is intact, and leaves nothing
// behind.
TEST_F(TrackWriteProgramTest, AWriteCutByAKillIsMendedWhateverSingleFileIsDamaged) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(16000);  // 40 MB
  const QString music = home_.filePath(QStringLiteral("music"));
  const QString journal = home_.filePath(kJournal);
  const auto one = [](const QString& folder, const QString& pattern) {
    return QDir(folder).filePath(
        QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden).value(0, QStringLiteral("none")));
  };
  using Damage =
      std::function<void(const QString& undo, const QString& fresh, const QString& entry, const QString& track)>;
  const struct {
    const char* name;
    Damage damage;
  } rows[] = {
      {"a byte of the undo file's new bytes",
       [](const QString& undo, const QString&, const QString& entry, const QString&) {
         ChangeByte(undo, LayoutOf(entry).old + LayoutOf(entry).fresh / 2);
       }},
      {"a byte of the undo file's old bytes, where the track is still old",
       [](const QString& undo, const QString&, const QString& entry, const QString&) {
         ChangeByte(undo, LayoutOf(entry).old - 10);
       }},
      {"the undo file cut to half",
       [](const QString& undo, const QString&, const QString&, const QString&) {
         ASSERT_TRUE(QFile::resize(undo, QFileInfo(undo).size() / 2));
       }},
      {"the new version removed",
       [](const QString&, const QString& fresh, const QString&, const QString&) { ASSERT_TRUE(QFile::remove(fresh)); }},
      {"a byte of the new version", [](const QString&, const QString& fresh, const QString&,
                                       const QString&) { ChangeByte(fresh, QFileInfo(fresh).size() - 10); }},
      {"a byte of the entry", [](const QString&, const QString&, const QString& entry,
                                 const QString&) { ChangeByte(entry, QFileInfo(entry).size() / 3); }},
      {"the entry removed",
       [](const QString&, const QString&, const QString& entry, const QString&) { ASSERT_TRUE(QFile::remove(entry)); }},
      {"the entry cut after its layout line, and a byte of the undo file's old bytes",
       [](const QString& undo, const QString&, const QString& entry, const QString&) {
         const Layout layout = LayoutOf(entry);
         const QList<QByteArray> lines = audio::ReadFile(entry).split('\n');
         audio::WriteFile(QFileInfo(entry).path(), QFileInfo(entry).fileName(), lines.mid(0, 5).join('\n') + '\n');
         ChangeByte(undo, layout.old - 10);
       }},
      {"the track's data lost to 0 B", [](const QString&, const QString&, const QString&,
                                          const QString& track) { ASSERT_TRUE(QFile::resize(track, 0)); }},
      {"the track's data lost to half",
       [](const QString&, const QString&, const QString&, const QString& track) {
         ASSERT_TRUE(QFile::resize(track, QFileInfo(track).size() / 2));
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QString track;
    ASSERT_NO_FATAL_FAILURE(CutWhileWritingInPlace(player, old, &track));
    ASSERT_NO_FATAL_FAILURE(row.damage(one(journal, QStringLiteral(".quavero-*.undo")),
                                       one(music, QStringLiteral(".quavero-*.mp3")),
                                       one(journal, QStringLiteral("*.inplace")), track));

    StartAndSettle();
    EXPECT_TRUE(WholeWithTheLyrics(track, old));
    EXPECT_TRUE(QDir(music).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(journal).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
    Stop();
  }
}

// A write in place killed on a disk that then goes away, and comes back as another disk (another device
// number, every file another inode, the same bytes: a backup copied back, say): the next start knows the
// track by its bytes, finishes the write and removes what it left, there and in the data folder.
TEST_F(TrackWriteProgramTest, ATrackOnADiskThatComesBackAsAnotherIsMendedAtTheNextStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk of its own needs the administrator";
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(16000);  // 40 MB
  const QString disk = home_.filePath(QStringLiteral("disk"));
  testsupport::SmallDisk first(disk, "200m");
  ASSERT_TRUE(first.Mounted());
  const QString track = LinkedTrack(old, disk);
  ASSERT_NO_FATAL_FAILURE(KillWhileWritingInPlace(player, track));
  ASSERT_TRUE(InPlaceRecorded());
  const QStringList copies = QDir(disk).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(copies.size(), 1);
  const QByteArray cut = audio::ReadFile(track);
  const QByteArray fresh = audio::ReadFile(QDir(disk).filePath(copies.at(0)));
  struct stat was {};
  ASSERT_EQ(::stat(QFile::encodeName(track).constData(), &was), 0);

  // Another disk at the same place, the first one still mounted underneath: another device number.
  testsupport::SmallDisk second(disk, "200m");
  ASSERT_TRUE(second.Mounted());
  audio::WriteFile(disk, QStringLiteral("Night.mp3"), cut);
  audio::WriteFile(disk, copies.at(0), fresh);
  struct stat now {};
  ASSERT_EQ(::stat(QFile::encodeName(track).constData(), &now), 0);
  ASSERT_NE(now.st_dev, was.st_dev);

  StartAndSettle();
  EXPECT_TRUE(WholeWithTheLyrics(track, old));
  EXPECT_TRUE(QDir(disk).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(
      QDir(home_.filePath(kJournal)).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
  Stop();
}

// A share that goes away while a track on it is written in place (its server gone: the write fails, and
// the track cannot be put back) and comes back while the program runs, with the track as the cut left it
// or with its data lost to 0 B (a stick pulled mid-write and plugged in again): the track is mended then,
// without a new start, and nothing is left behind.
TEST_F(TrackWriteProgramTest, AWriteWhoseShareWentAwayIsMendedWhenItComesBackWhileTheProgramRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "a FUSE mount needs the administrator";
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "its data lost to 0 B" : "as the cut left it");
    const QString backing = home_.filePath(QStringLiteral("served"));
    const QString music = home_.filePath(QStringLiteral("share"));
    testsupport::FuseMount share(backing, music);
    if (!share.Mounted()) GTEST_SKIP() << "no FUSE (bindfs) here";
    testsupport::FakeMprisPlayer player(bus_);
    ASSERT_TRUE(player.IsUp());
    const QByteArray old = Song(40000);  // 100 MB, written through FUSE
    LinkedTrack(old, backing);
    const QString track = QDir(music).filePath(QStringLiteral("Night.mp3"));
    StartAndPlay(player, track);
    QueueThePage();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return InPlaceRecorded(); }, 300000));
    share.Cut();
    // The write fails on the lost share and leaves its record; the program goes on answering.
    QTest::qWait(2000);
    EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
    EXPECT_TRUE(InPlaceRecorded());
    const QString served = QDir(backing).filePath(QStringLiteral("Night.mp3"));
    EXPECT_FALSE(WholeWithTheLyrics(served, old));
    if (lost) {
      ASSERT_TRUE(QFile::resize(served, 0));
    }

    ASSERT_TRUE(share.Remount());
    // The mend moves the 100 MB through FUSE again: as long as the write may take.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 300000))
        << JournalEntries().join(u' ').toStdString();
    EXPECT_TRUE(WholeWithTheLyrics(track, old));
    EXPECT_TRUE(QDir(backing).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(program_.state(), QProcess::Running);
    Stop();
  }
}

// Sets a file's times to `seconds` since the epoch.
void SetTimes(const QString& path, qint64 seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A write in place cut off by a kill, the track then renamed in its folder and the user's copy of the old
// song put at its path. Renamed among 30,000 other files, the start finds the track and mends it. Copied
// to another name (another inode) among 40 copies of the song, more than a settling reads: the start
// writes into nothing and keeps what can mend the track (seen while no disk came or went on the machine);
// the next settling, when a disk comes or goes, reads on from where it stopped and mends it. The user's
// copy at the path is never written.
TEST_F(TrackWriteProgramTest, ATrackRenamedAmongManyFilesIsMendedAndNeverTheCopyAtItsPath) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk that comes and goes needs the administrator";
  const QByteArray old = Song(1200);  // 3 MB
  const QByteArray fresh = audio::Id3Tag(3,
                                         {{"TIT2", audio::Id3Text(QStringLiteral("Night"))},
                                          {"USLT", audio::Id3Lyrics(QStringLiteral("words of the night"))}},
                                         0) +
                           audio::MpegAudio().repeated(1200);
  const struct {
    const char* name;
    bool sameInode;
    int others;   // small files besides
    int fitting;  // copies of the old song besides
  } rows[] = {
      {"renamed, among 30,000 other files", true, 30000, 0},
      {"copied to another name, among 40 copies of the song", false, 0, 40},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString music = home_.filePath(QStringLiteral("music-") + QString::number(row.fitting));
    ASSERT_TRUE(QDir().mkpath(music));
    const QString track = audio::WriteFile(music, QStringLiteral("Night.mp3"), old);
    ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("links"))));
    const QString link = home_.filePath(QStringLiteral("links/Night-") + QString::number(row.fitting));
    ASSERT_EQ(::link(QFile::encodeName(track).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(trackfile::SetJournalFolder(home_.filePath(kJournal)).state, trackfile::FolderState::Ready);
    ASSERT_TRUE(testsupport::CutOffWriteInPlace(track, fresh, old.size() / 2));
    trackfile::SetJournalFolder(QString());
    const QString undo = QDir(home_.filePath(kJournal))
                             .entryInfoList({QStringLiteral(".quavero-*.undo")}, QDir::Files | QDir::Hidden)
                             .value(0)
                             .filePath();
    const QString renamed = QDir(music).filePath(QStringLiteral("01 Night.mp3"));
    ASSERT_TRUE(QFile::rename(track, renamed));
    if (!row.sameInode) {
      const QByteArray bytes = audio::ReadFile(renamed);
      ASSERT_TRUE(QFile::remove(renamed));
      audio::WriteFile(music, QStringLiteral("01 Night.mp3"), bytes);
    }
    const QByteArray cut = audio::ReadFile(renamed);
    audio::WriteFile(music, QStringLiteral("Night.mp3"), old);
    for (int i = 0; i < row.others; ++i) audio::WriteFile(music, QStringLiteral("f%1").arg(i), "x");
    // The copies as near in time to the write as can be, the track a day away: it is read last.
    const qint64 written = QFileInfo(undo).lastModified().toSecsSinceEpoch();
    for (int i = 0; i < row.fitting; ++i)
      SetTimes(audio::WriteFile(music, QStringLiteral("copy %1.mp3").arg(i), old), written);
    if (!row.sameInode) SetTimes(renamed, written - 86400);
    QTest::qWait(1100);

    // The program has a mount table of its own, a copy of this one's: what other programs on the machine
    // mount and unmount meanwhile (tests beside this one) sets off no settling of its, which would read on.
    // The start's settling holds the undo file while it looks for the track, and lets it go when it ends.
    apptest::FileReads undoReads(undo);
    program_.setProcessEnvironment(Environment());
    WatchWarnings(program_);
    program_.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                               QStringLiteral("private"), QStringLiteral(QV_PROGRAM_PATH)});
    ASSERT_TRUE(program_.waitForStarted(10000));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    if (row.sameInode) {
      EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 60000));
      EXPECT_TRUE(audio::ReadFile(renamed) == fresh);
    } else {
      EXPECT_TRUE(testsupport::WaitUntil([&] { return undoReads.Ended(program_.processId()); }, 60000))
          << undoReads.Seen(program_.processId());
      EXPECT_TRUE(audio::ReadFile(renamed) == cut);
      EXPECT_FALSE(JournalEntries().isEmpty());
      EXPECT_TRUE(audio::ReadFile(track) == old);
      // A disk comes and goes where the program sees it.
      const QString other = home_.filePath(QStringLiteral("other-disk"));
      ASSERT_TRUE(QDir().mkpath(other));
      ASSERT_EQ(QProcess::execute(
                    QStringLiteral("nsenter"),
                    {QStringLiteral("--target"), QString::number(program_.processId()), QStringLiteral("--mount"),
                     QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$0\" && umount \"$0\""), other}),
                0);
      EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 60000))
          << JournalEntries().join(u' ').toStdString();
      EXPECT_TRUE(audio::ReadFile(renamed) == fresh);
    }
    EXPECT_TRUE(audio::ReadFile(track) == old);
    EXPECT_TRUE(QDir(music).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
    Stop();
  }
}

// A quit while the new version of a track with one link is made beside it, by a signal (the session's end)
// and by Ctrl+Q typed into the real window: the copy is the program's own, and it goes with its record
// before the program ends; the track is as it was.
TEST_F(TrackWriteProgramTest, AQuitWhileTheNewVersionIsMadeRemovesIt) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(120000);  // 300 MB
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const apptest::OwnDisplay display;
  for (const bool key : {false, true}) {
    SCOPED_TRACE(key ? "Ctrl+Q" : "SIGTERM");
    if (key && !display.Usable()) GTEST_SKIP() << "no Xvfb or xdotool here";
    const QString track = audio::WriteFile(music, QStringLiteral("Night.mp3"), old);
    StartIn(program_, key ? display.On(Environment()) : Environment());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    const QString window = key ? display.MainWindow() : QString();
    if (key) {
      ASSERT_FALSE(window.isEmpty());
    }
    Play(player, Metadata(track, QStringLiteral("Night")));
    QueueThePage();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return !Copies(music).isEmpty() && QFileInfo(QDir(music).filePath(Copies(music).at(0))).size() > 0; },
        60000));
    if (key)
      display.Quit(window);
    else
      ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(Copies(music).isEmpty()) << Copies(music).join(u' ').toStdString();
    EXPECT_TRUE(JournalEntries().isEmpty()) << JournalEntries().join(u' ').toStdString();
    EXPECT_TRUE(audio::ReadFile(track) == old);
  }
}

// A write by the copy way into a track on a share whose server dies while the copy is made, the share
// then unmounted (its mount point an empty folder) and mounted again, and the program started again: the
// partial copy stays recorded while the share is away and goes once it is back; nothing is left.
TEST_F(TrackWriteProgramTest, ACopyLeftOnAShareWhoseServerDiedGoesOnceTheShareIsBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "a FUSE mount needs the administrator";
  const QString backing = home_.filePath(QStringLiteral("served"));
  const QString music = home_.filePath(QStringLiteral("share"));
  testsupport::FuseMount share(backing, music);
  if (!share.Mounted()) GTEST_SKIP() << "no FUSE (bindfs) here";
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  ASSERT_NO_FATAL_FAILURE(WriteUntilTheCopyIsBeingMade(player, backing, music, Song(40000)));  // 100 MB
  share.Cut();
  QTest::qWait(2000);
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  EXPECT_EQ(Copies(backing).size(), 1);
  EXPECT_EQ(JournalEntries().size(), 1);
  // Unmounted while the program runs: the journal is settled again, and the record stays.
  share.Away();
  QTest::qWait(2000);
  EXPECT_EQ(JournalEntries().size(), 1);
  Stop();

  ASSERT_TRUE(share.Back());
  ASSERT_NO_FATAL_FAILURE(StartUntilNothingIsLeftIn(backing));
  Stop();
}

// A write in place that ended just before the power of the track's disk was cut (ext4, xfs, btrfs; the
// journal on another disk): the disk comes back with the track whole with the lyrics and nothing beside
// it, the removal of the new version having reached the disk before its record went; a start then finds
// nothing to settle.
TEST_F(TrackWriteProgramTest, APowerCutJustAfterAWriteInPlaceLeavesNothingBesideTheTrack) {
  const QByteArray old = Song(8000);  // 20 MB
  for (const char* type : {"ext4", "xfs", "btrfs"}) {
    SCOPED_TRACE(type);
    const QString where = home_.filePath(QStringLiteral("disk-") + QLatin1String(type));
    testsupport::LoopDisk disk(where + QStringLiteral(".img"), where, QLatin1String(type));
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
    testsupport::FakeMprisPlayer player(bus_);
    ASSERT_TRUE(player.IsUp());
    const QString track = LinkedTrack(old, where);
    StartAndPlay(player, track);
    apptest::FileReads uses(track);
    QueueThePage();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return HoldsTheLyrics(track) && JournalEntries().isEmpty() && Copies(where).isEmpty(); }, 120000));
    // The write has ended once the program has read the track back and let it go; the cut then finds it
    // frozen, as the whole computer is when its power goes (a read of a disk that is shut down fails).
    EXPECT_TRUE(testsupport::WaitUntil([&] { return uses.Ended(program_.processId()); }, 30000))
        << uses.Seen(program_.processId());
    ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGSTOP), 0);
    disk.CutPower();
    Stop();
    ASSERT_TRUE(disk.Back());
    EXPECT_TRUE(WholeWithTheLyrics(track, old));
    EXPECT_TRUE(Copies(where).isEmpty()) << Copies(where).join(u' ').toStdString();
    StartAndSettle();
    EXPECT_TRUE(Copies(where).isEmpty());
    Stop();
  }
}

// Small disks mounted in `folder` until one has the device number `number`: each takes the lowest number
// free, and the other tests on the machine free and take numbers as they go. False where it did not come
// free within the time.
bool TakeNumber(std::list<testsupport::SmallDisk>& disks, const QString& folder, dev_t number) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 30000 && disks.size() < 1000) {
    const QString at = QDir(folder).filePath(QString::number(disks.size()));
    disks.emplace_back(at, "1m");
    struct stat st {};
    if (!disks.back().Mounted() || ::stat(QFile::encodeName(at).constData(), &st) != 0) return false;
    if (st.st_dev == number) return true;
    if (st.st_dev > number) {  // not free yet: the cut disk is still being let go
      disks.pop_back();
      QTest::qWait(100);
    }
  }
  return false;
}

// The power of a track's disk cut just after the journal recorded the new version being made beside the
// track, before the disk had it: the disk comes back through another loop device (a stick in another
// port), or, btrfs, under another device number while another disk holds the one it had. The start finds
// the recorded copy gone from its folder, which is there on its disk, and lets the record go: nothing is
// kept, nothing left, the track as it was.
TEST_F(TrackWriteProgramTest, ACopyTheDiskNeverGotBeforeAPowerCutGoesWithItsRecord) {
  const QByteArray old = Song(16000);  // 40 MB
  const auto madeRecorded = [&] {
    for (const QString& entry : JournalEntries())
      if (entry.endsWith(QStringLiteral(".copy")) &&
          audio::ReadFile(QDir(home_.filePath(kJournal)).filePath(entry)).contains("\nmade "))
        return true;
    return false;
  };
  for (const char* type : {"ext4", "btrfs"}) {
    SCOPED_TRACE(type);
    const QString where = home_.filePath(QStringLiteral("stick-") + QLatin1String(type));
    testsupport::LoopDisk disk(where + QStringLiteral(".img"), where, QLatin1String(type));
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
    testsupport::FakeMprisPlayer player(bus_);
    ASSERT_TRUE(player.IsUp());
    std::list<testsupport::SmallDisk> others;
    QString track;
    bool shaped = false;
    int gotTheCopy = 0;
    // A disk that got the copy before the cut shows nothing: cut again. Any program's sync on a busy
    // machine lands it, so a few more tries than a quiet one needs.
    for (int attempt = 0; attempt < 10; ++attempt) {
      for (const QString& name : QDir(home_.filePath(kJournal)).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(QDir(home_.filePath(kJournal)).filePath(name));
      for (const QString& name : Copies(where)) QFile::remove(QDir(where).filePath(name));
      track = audio::WriteFile(where, QStringLiteral("Night.mp3"), old);
      ::sync();  // the track itself on the disk before its power goes
      StartAndPlay(player, track);
      QueueThePage();
      ASSERT_TRUE(testsupport::WaitUntil(madeRecorded, 120000));
      ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGSTOP), 0);
      struct stat was {};
      ASSERT_EQ(::stat(QFile::encodeName(where).constData(), &was), 0);
      disk.CutPower();
      ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGKILL), 0);
      ASSERT_TRUE(program_.waitForFinished(30000));
      // The number btrfs had is taken by another disk meanwhile. A new disk takes the lowest number free,
      // and the other tests on the machine free and take numbers too: disks are mounted until one has it.
      if (QByteArray(type) == "btrfs") {
        others.clear();
        ASSERT_TRUE(TakeNumber(others, home_.filePath(QStringLiteral("other")), was.st_dev));
      }
      ASSERT_TRUE(disk.Back());
      struct stat now {};
      ASSERT_EQ(::stat(QFile::encodeName(where).constData(), &now), 0);
      ASSERT_NE(now.st_dev, was.st_dev);
      gotTheCopy += !Copies(where).isEmpty();
      shaped = Copies(where).isEmpty() && madeRecorded();
      if (shaped) break;
    }
    ASSERT_TRUE(shaped) << "the disk got the copy before every cut";
    std::printf("%s: the disk got the copy before %d cuts\n", type, gotTheCopy);
    StartAndSettle();
    EXPECT_TRUE(Copies(where).isEmpty());
    EXPECT_TRUE(audio::ReadFile(track) == old);
    Stop();
  }
}

// A write by the copy way into a track on an sshfs share whose SFTP server is killed while the copy is
// made (the share lost with it: every call on what was opened there fails): the track stays as it was,
// and once the share is mounted again and the program started again, the partial copy is gone from the
// share with its record, the share's new mount numbering its files anew.
TEST_F(TrackWriteProgramTest, ACopyLeftOnAnSshfsShareWhoseServerWasKilledGoesOnceTheShareIsBack) {
  const QString backing = home_.filePath(QStringLiteral("served"));
  const QString music = home_.filePath(QStringLiteral("share"));
  testsupport::SshShare share(backing, music);
  if (!share.Mounted()) GTEST_SKIP() << share.Why().toStdString();
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(16000);  // 40 MB
  ASSERT_NO_FATAL_FAILURE(WriteUntilTheCopyIsBeingMade(player, backing, music, old));
  share.KillSftpServer();
  QTest::qWait(3000);
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  EXPECT_EQ(Copies(backing).size(), 1);
  EXPECT_TRUE(audio::ReadFile(QDir(backing).filePath(QStringLiteral("Night.mp3"))) == old);
  Stop();

  ASSERT_TRUE(share.Back());
  ASSERT_NO_FATAL_FAILURE(StartUntilNothingIsLeftIn(backing));
  Stop();
}

// Two runs of one user that share the data folder but not the runtime folder (two sessions, say): the
// second's start leaves alone what the first is writing, and the first's write ends as it should.
TEST_F(TrackWriteProgramTest, ASecondRunOnTheSameDataFolderLeavesTheFirstsWriteAlone) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(60000);  // 150 MB
  const QString track = LinkedTrack(old);
  const QString music = QFileInfo(track).path();
  StartAndPlay(player, track);
  QueueThePage();
  const auto copies = [&] {
    return QDir(music).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).size();
  };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return copies() > 0; }, 300000));

  testsupport::PrivateBus otherBus;
  ASSERT_TRUE(otherBus.IsUp());
  const QString otherRun = home_.filePath(QStringLiteral("other-run"));
  ASSERT_TRUE(QDir().mkpath(otherRun));
  QFile::setPermissions(otherRun, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment env = Environment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRun);
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), otherBus.Address());
  StartIn(second_, env);
  const auto secondStarted = [&] {
    return otherBus.Connection()
               .call(
                   QDBusMessage::createMethodCall(apptest::kName, QStringLiteral("/app/quavero/Quavero"),
                                                  QStringLiteral("app.quavero.Quavero1"), QStringLiteral("GetVersion")),
                   QDBus::Block, 5000)
               .type() == QDBusMessage::ReplyMessage;
  };
  ASSERT_TRUE(testsupport::WaitUntil(secondStarted, kStartUpMs));
  const bool writingMeanwhile = copies() > 0;

  EXPECT_TRUE(testsupport::WaitUntil([&] { return WholeWithTheLyrics(track, old); }, 300000));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return copies() == 0 && JournalEntries().isEmpty(); }, 60000));
  EXPECT_TRUE(writingMeanwhile);
  second_.kill();
  second_.waitForFinished(10000);
  Stop();
}

// A file server that hangs on the track (a lease nobody gives up) holds neither the program's answers nor
// a quit: the signal ends it at once with the preferences written, and the track is as it was.
TEST_F(TrackWriteProgramTest, WhileTheTracksFileHangsTheProgramAnswersAndASignalEndsIt) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QString track =
      audio::WriteFile(home_.path(), QStringLiteral("Night.mp3"),
                       audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 64) + audio::MpegAudio());
  const QByteArray before = audio::ReadFile(track);
  StartAndPlay(player, track);
  // Every open of the track waits for the holder of the lease, which never answers.
  const sighandler_t previous = ::signal(SIGIO, SIG_IGN);
  const int lease = ::open(QFile::encodeName(track).constData(), O_RDONLY);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ::fcntl(lease, F_SETLEASE, F_WRLCK) == 0; }, 10000));
  QueueThePage();
  // An open of the track waits for the lease to be given up.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return apptest::LeaseBreaking(track); }, 30000));

  for (int call = 0; call < 5; ++call) {
    QElapsedTimer answered;
    answered.start();
    EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
    EXPECT_LT(answered.elapsed(), 10000);
  }
  QFile::remove(PrefsFile());
  QElapsedTimer ended;
  ended.start();
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_LT(ended.elapsed(), 30000);  // the lease holds an open for 45 s
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_TRUE(QFileInfo::exists(PrefsFile()));
  ::close(lease);
  ::signal(SIGIO, previous);
  EXPECT_TRUE(audio::ReadFile(track) == before);

  // The next start finds nothing to settle and writes the next download as usual.
  StartAndPlay(player, track);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 30000));
  QueueThePage();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return WholeWithTheLyrics(track, before); }, 30000));
}

// A disk with no room for the new version: the track stays as it was and nothing is left on the disk;
// the box that says so waits while the program answers.
TEST_F(TrackWriteProgramTest, AFullDiskLeavesTheTrackAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "a small disk of its own needs the administrator";
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QString disk = home_.filePath(QStringLiteral("disk"));
  testsupport::SmallDisk small(disk, "2m");
  ASSERT_TRUE(small.Mounted());
  const QByteArray old = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) +
                         audio::MpegAudio().repeated(400);  // 1 MB
  const QString track = audio::WriteFile(disk, QStringLiteral("Night.mp3"), old);
  small.Fill();
  StartAndPlay(player, track);
  QueueThePage();
  QTest::qWait(2000);
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  EXPECT_TRUE(audio::ReadFile(track) == old);
  EXPECT_TRUE(QDir(disk).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(JournalEntries().isEmpty());
  Stop();
}

// Something else where the journal goes (a link to a folder of the user's, a FIFO) is moved aside whole
// with a notice, and a fresh journal made; nothing of the user's is removed.
TEST_F(TrackWriteProgramTest, SomethingElseWhereTheJournalGoesIsMovedAsideWithANotice) {
  const QString journal = home_.filePath(kJournal);
  const QString notes = home_.filePath(QStringLiteral("notes"));
  ASSERT_TRUE(QDir().mkpath(notes) && QDir().mkpath(QFileInfo(journal).path()));
  const QString userFile = audio::WriteFile(notes, QStringLiteral("notes.copy"), "copy 2f\nmade 1 2\n");
  for (const char* kind : {"link", "fifo"}) {
    SCOPED_TRACE(kind);
    QDir(journal).removeRecursively();
    QFile::remove(journal);
    if (QByteArray(kind) == "link")
      ASSERT_TRUE(QFile::link(notes, journal));
    else
      ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    Start(program_);
    // The notice waits for the user; the calls are answered meanwhile.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return NameOnBus(); }, kStartUpMs));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return QFileInfo(journal).isDir() && !QFileInfo(journal).isSymLink(); },
                                       kStartUpMs));
    const QStringList aside = QFileInfo(journal).dir().entryList({QStringLiteral("journal.*")},
                                                                 QDir::AllEntries | QDir::System | QDir::Hidden);
    EXPECT_EQ(aside.size(), 1);
    EXPECT_EQ(Send(QStringLiteral("GetVersion")).err.contains(QStringLiteral("NotStarted")), true);
    Stop();
    EXPECT_TRUE(audio::ReadFile(userFile) == "copy 2f\nmade 1 2\n");
    for (const QString& name : aside) QFile::remove(QFileInfo(journal).dir().filePath(name));
  }
  // With the journal its own again, the program starts without a word.
  Start(program_);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
}

// Cooperation, switched on by the player script, over files in the shapes other programs leave, played one
// after another in one run (the same title and artist, each its own file): each file either takes the
// lyrics with every tag other readers (ffprobe, mutagen) showed, mutagen's in their order, or is left byte
// for byte as it was, its problem found as its tags were read (no search is made for it), and the program
// goes on answering.
TEST_F(TrackWriteProgramTest, CooperationTakesFilesOtherProgramsMadeKeepingEveryTagOrNamesTheirProblem) {
  CooperationSearchingThrough(site_, false, true);
  site_.Route("/quavero/2.3/search",
              testsupport::HttpReply::Page("<TITLE>Night</TITLE><ARTIST>" + QString::fromUtf8("歌：").toUtf8() +
                                           "Artist</ARTIST><URL>" + site_.Url(QStringLiteral("/song.html")).toUtf8() +
                                           "</URL><!-- Result -->"));
  const auto searches = [&] {
    qint64 n = 0;
    for (const auto& request : site_.Requests()) n += request.target.startsWith("/quavero/2.3/search");
    return n;
  };
  const QString script = QFileInfo(QStringLiteral(QV_PROGRAM_PATH))
                             .dir()
                             .filePath(QStringLiteral("share/quavero/Music Scripts/Quavero/quavero-cooperation.sh"));
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const struct {
    audio::Shape shape;
    bool written;
  } rows[] = {
      {audio::Shape::Id3v1Only, true},
      {audio::Shape::Id3v22Convertible, true},
      {audio::Shape::Unsynchronised, true},
      {audio::Shape::FlacTwoCommentBlocks, true},
      {audio::Shape::Mp4PaddedItems, true},
      {audio::Shape::Id3v22, false},
      {audio::Shape::FlacShortComment, false},
      {audio::Shape::SpeexTwoStreams, false},
      {audio::Shape::Mp4BoxPastEnd, false},
      // Blocks after the comment block, and none before: each keeps its bytes and its place.
      {audio::Shape::FlacPictureAfterComment, true},
      {audio::Shape::FlacCueSheetAfterComment, true},
      {audio::Shape::FlacPicturesNoComment, true},
      // Every APE item in its place, the old lyrics replaced where they stood.
      {audio::Shape::ApeTwoCovers, true},
      {audio::Shape::WavPackTwoCovers, true},
      // Every attribute in its object and order, every empty string as it was; a damaged header refused.
      {audio::Shape::WmaMultiValued, true},
      {audio::Shape::WmaEmptyStrings, true},
      {audio::Shape::WmaEmptyExtendedContent, false},
      {audio::Shape::WmaContentDescriptionOverlong, false},
      // Movie fragments written, their offsets moved; chunks past the media data refused as the tags are read.
      {audio::Shape::Mp4Fragmented, true},
      {audio::Shape::M4bChunksPastMediaData, false},
      // Every Ogg comment entry as it was; a last page cut short and a gap before the audio taken as readers
      // take them; headers cut short refused as the tags are read.
      {audio::Shape::OggCoverArt, true},
      {audio::Shape::OggEntryWithoutEquals, true},
      {audio::Shape::OpusCutShort, true},
      {audio::Shape::OggGapBeforeAudio, true},
      {audio::Shape::OggCutInHeaders, false},
  };
  for (const auto& row : rows) {
    const audio::ShapedFile file = audio::Shaped(row.shape);
    SCOPED_TRACE(file.name);
    const QString track = audio::WriteFile(home_.path(), QString::fromLatin1(file.fileName), file.bytes);
    const QStringList seen = audio::OtherReadersTags(track);
    const QStringList mutagenSaw = audio::MutagenTags(track);
    const qint64 searched = searches();
    apptest::FileReads reads(track);
    player.SetTrack(QStringLiteral("Playing"), Metadata(track, QStringLiteral("Night")));
    if (program_.state() == QProcess::NotRunning) {
      Start(program_);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
      const apptest::Result answer = Run(script, {QStringLiteral("on")});
      EXPECT_EQ(answer.exitCode, 0) << answer.err.toStdString();
      EXPECT_TRUE(answer.out.isEmpty() && answer.err.isEmpty());
    }
    if (row.written) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(track); }, 60000));
      const QStringList now = audio::OtherReadersTags(track);
      if (row.shape != audio::Shape::Unsynchronised) {  // another reader misreads the unsynchronised original
        for (const QString& tag : seen) EXPECT_TRUE(now.contains(tag)) << tag.toStdString();
      }
      EXPECT_TRUE(audio::StillShown(mutagenSaw, audio::MutagenTags(track)));
      EXPECT_TRUE(audio::MutagenLyrics(track).startsWith(QStringLiteral("words of the night")));
      EXPECT_EQ(searches() - searched, 1);
    } else {
      RefusedWhenRead(reads, track, file.bytes, searched);
    }
    EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
    // The write's record goes a moment after the track is whole, later on a busy machine.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 30000))
        << JournalEntries().join(u' ').toStdString();
  }
  Stop();
}

// Cooperation over files whose tags the program took for unreadable or wrote where no reader looks, in the
// shapes other taggers leave: ID3v2 tags the tag library misreads, ID3v2.2 with frames ID3v2.4 lacks, FLAC
// with a tag in front under either name, WAV and AIFF, ID3v1 text in Japanese and other encodings, and old
// lyrics where readers find them. Each track that has no lyrics takes the download's, as the program and
// other readers (mutagen, ffprobe) read them, every tag they showed kept, and text of no named encoding
// shown as the player showed it; one whose frames cannot be told apart, or whose chunks do not fit, is left
// as it was, unsearched. A track with old lyrics anywhere is left alone while the user has such tracks
// skipped, and with "always overwrite" takes the new lyrics with no old ones left where a reader would
// show them.
TEST_F(TrackWriteProgramTest, CooperationWritesTheShapesOtherReadersReadAndLeavesNoOldLyrics) {
  using audio::Shape;
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  SearchFindsTheNightPage();
  // The old lyrics in the tag in front of a FLAC file are none of the track's: FLAC readers do not look there.
  const QList<Shape> oldLyrics{
      Shape::Utf16WithoutBom,       Shape::SevenLyricsFrames, Shape::UserTextLyrics, Shape::FlacLyricsAndUnsynced,
      Shape::FlacLyricsSecondBlock, Shape::Mp3ApeLyrics,      Shape::Mp3Lyrics3};
  const QString sjisTitle = QString::fromUtf8("夜に駆ける"), sjisArtist = QString::fromUtf8("ヨアソビ");
  const struct {
    Shape shape;
    bool written;  // with old lyrics: once overwriting is asked for
    // What the readers show after the write of fields they read otherwise before (text of no named encoding,
    // which they take for Latin-1): mutagen's lines, then ffprobe's, "key=value" (a key alone: not shown).
    QStringList mutagenShows = {};
    QStringList ffprobeShows = {};
  } rows[] = {
      {Shape::Id3v24PlainSizes, true},
      {Shape::Utf16WithoutBom, true},
      {Shape::LastFrameRunsPast, true},
      {Shape::McdiStopsTagLibrary, true},
      {Shape::ZeroSizeFrame, true},
      {Shape::FramesRunTogether, false},
      {Shape::Id3v22VolumeAndDate, true},
      {Shape::FlacId3v2InFront, true},
      {Shape::FlacId3v2InFrontAsMp3, true},
      {Shape::WaveInfoAndId3, true},
      {Shape::WaveInfoOnly, true},
      {Shape::AiffId3, true},
      {Shape::AifcPlain, true},
      {Shape::WaveSizePastEnd, false},
      {Shape::Id3v1ShiftJis,
       true,
       {"id3 TIT2=" + sjisTitle, "id3 TPE1=" + sjisArtist, "id3 TDRC=0000"},
       {"tag:title=" + sjisTitle, "tag:artist=" + sjisArtist, "tag:date=0000"}},
      {Shape::Id3v1EucJp,
       true,
       {"id3 TIT2=" + sjisTitle, "id3 TPE1=" + sjisArtist},
       {"tag:title=" + sjisTitle, "tag:artist=" + sjisArtist}},
      {Shape::Id3v1Utf8,
       true,
       {QString::fromUtf8("id3 TIT2=räksmörgås")},
       // A year of no four digits is no date a new tag holds: left out.
       {QString::fromUtf8("tag:title=räksmörgås"), QStringLiteral("tag:date")}},
      {Shape::Id3v1Cp1252,
       true,
       {QString::fromUtf8("id3 TIT2=Café Müller")},
       {QString::fromUtf8("tag:title=Café Müller")}},
      {Shape::FlacNoCommentId3v1,
       true,
       {"comment TITLE=" + sjisTitle, "comment ARTIST=" + sjisArtist},
       {"tag:title=" + sjisTitle, "tag:artist=" + sjisArtist}},
      // The front tag's Windows-1252 album is of no sure encoding: the new APE tag does not take it. (mutagen
      // reads no Monkey's Audio file with a tag in front.)
      {Shape::ApeId3v2ShiftJis, true, {}, {"tag:title=" + sjisTitle, "tag:album"}},
      {Shape::SevenLyricsFrames, true},
      {Shape::UserTextLyrics, true},
      {Shape::FlacLyricsAndUnsynced, true},
      {Shape::FlacLyricsSecondBlock, true},
      {Shape::Mp3ApeLyrics, true},
      {Shape::Mp3Lyrics3, true},
  };
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "always overwrite" : "tracks with lyrics skipped");
    CooperationSearchingThrough(site_, false, overwrite);
    StartCooperating();
    for (const auto& row : rows) {
      const audio::ShapedFile file = audio::Shaped(row.shape);
      SCOPED_TRACE(file.name);
      const bool hasLyrics = oldLyrics.contains(row.shape);
      if (overwrite && !hasLyrics) continue;
      const QString track = audio::WriteFile(home_.path(), QString::fromLatin1(file.fileName), file.bytes);
      const QStringList seen = audio::OtherReadersTags(track);
      const QStringList mutagenSaw = audio::MutagenTags(track);
      const qint64 searched = Searches();
      apptest::FileReads reads(track);
      player.SetTrack(QStringLiteral("Playing"), Metadata(track, QStringLiteral("Night")));
      if (row.written && (overwrite || !hasLyrics)) {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(track); }, 60000));
        const QStringList now = audio::OtherReadersTags(track), mutagenNow = audio::MutagenTags(track);
        // ffprobe prints an ID3v1 tag's bytes as they are: not UTF-8 where they are Shift_JIS.
        for (const QString& tag : seen)
          if (!tag.contains(QChar::ReplacementCharacter) &&
              std::none_of(row.ffprobeShows.cbegin(), row.ffprobeShows.cend(), [&](const QString& shows) {
                return tag.section(u'=', 0, 0) == shows.section(u'=', 0, 0);
              })) {
            EXPECT_TRUE(now.contains(tag)) << tag.toStdString() << " / " << now.join(u' ').toStdString();
          }
        for (const QString& tag : row.ffprobeShows)
          if (tag.contains(u'=')) {
            EXPECT_TRUE(now.contains(tag)) << tag.toStdString();
          }
        EXPECT_TRUE(audio::StillShown(audio::WithoutId3v1Readings(file.bytes, mutagenSaw), mutagenNow));
        for (const QString& line : row.mutagenShows) EXPECT_TRUE(mutagenNow.contains(line)) << line.toStdString();
        // mutagen takes a FLAC file called .mp3 for an MP3 it cannot read; ffprobe reads it.
        if (!mutagenSaw.value(0).startsWith(QStringLiteral("unreadable"))) {
          EXPECT_TRUE(audio::MutagenLyrics(track).startsWith(QStringLiteral("words of the night")));
        }
        NoOldLyrics(track);
        EXPECT_EQ(Searches() - searched, 1);
      } else {
        RefusedWhenRead(reads, track, file.bytes, searched);
      }
      EXPECT_TRUE(JournalEntries().isEmpty());
    }
    EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
    Stop();
  }
}

// Cooperation on a Japanese desktop over tags beside tags as taggers leave them (lyrics frames of no
// language beside English ones with timed lyrics, two WM/Lyrics values, two ID3v2 tags in front, a FLAC's
// APE tag, ID3v1 text of Cyrillic and Korean code pages, an ID3v2.2 tag's extra zeros, an MP3 whose only
// tag is an APE tag with covers, blank padding, ID3v2.2's IDs in an ID3v2.3 tag): with "always overwrite"
// each takes the download's lyrics and no reader (mutagen, ffprobe) shows old ones; every tag they showed
// stays, the audio decodes as before. An MP3 whose APE footer does not lead back to its header is left as it
// was, unsearched. What each file was and became is kept under test-output/real-files for a person to look
// at.
TEST_F(TrackWriteProgramTest, CooperationWritesTagsBesideTagsAndLeavesADamagedApeTagAlone) {
  using audio::Shape;
  desktop_.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  SearchFindsTheNightPage();
  CooperationSearchingThrough(site_, false, true);
  StartCooperating();
  const QDir kept(qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/test-output")) +
                  QStringLiteral("/real-files"));
  ASSERT_TRUE(QDir().mkpath(kept.path()));
  const struct {
    Shape shape;
    bool written;
  } rows[] = {
      {Shape::LyricsOfNoLanguage, true}, {Shape::WmaTwoLyrics, true},        {Shape::TwoId3v2Tags, true},
      {Shape::FlacTrailingApe, true},    {Shape::Id3v1OtherCodePages, true}, {Shape::Id3v22TrailingZeros, true},
      {Shape::Mp3ApeOnlyCovers, true},   {Shape::Id3v2BlankPadding, true},   {Shape::Id3v23WithV22Ids, true},
      {Shape::Mp3ApeFooterShort, false},
  };
  for (const auto& row : rows) {
    const audio::ShapedFile file = audio::Shaped(row.shape);
    SCOPED_TRACE(file.name);
    const QString name = QString::fromLatin1(file.fileName);
    audio::WriteFile(kept.path(), QStringLiteral("before-") + name, file.bytes);
    const QString track = audio::WriteFile(home_.path(), name, file.bytes);
    const QStringList seen = audio::OtherReadersTags(track), mutagenSaw = audio::MutagenTags(track);
    const QByteArray decoded = audio::DecodedAudio(track);
    const qint64 searched = Searches();
    apptest::FileReads reads(track);
    player.SetTrack(QStringLiteral("Playing"), Metadata(track, QStringLiteral("Night")));
    if (row.written) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(track); }, 60000));
      audio::WriteFile(kept.path(), QStringLiteral("after-") + name, audio::ReadFile(track));
      const QStringList now = audio::OtherReadersTags(track);
      for (const QString& tag : seen)
        if (!tag.contains(QChar::ReplacementCharacter)) {
          EXPECT_TRUE(now.contains(tag)) << tag.toStdString() << " / " << now.join(u' ').toStdString();
        }
      EXPECT_TRUE(audio::StillShown(mutagenSaw, audio::MutagenTags(track)));
      EXPECT_EQ(audio::DecodedAudio(track), decoded);
      EXPECT_TRUE(audio::MutagenLyrics(track).startsWith(QStringLiteral("words of the night")));
      NoOldLyrics(track);
      EXPECT_EQ(Searches() - searched, 1);
    } else {
      RefusedWhenRead(reads, track, file.bytes, searched);
    }
    EXPECT_TRUE(JournalEntries().isEmpty());
  }
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  Stop();
}

// Cooperation over containers as streaming writers, encoders and taggers leave them: a WAV of unknown or
// zero sizes, an ID3 chunk past the RIFF size or empty, an AIFF whose odd last chunk has no pad byte, MP4
// fragments with a global segment index, FLAC blocks of a reserved type, MPEG-1 Layer I and II. Each takes
// the download's lyrics with the sizes its bytes show, ffmpeg decoding the same audio as before and
// mutagen and ffprobe showing every tag they showed; a file whose audio no reader could keep apart from a
// tag after it (no audio at all), whose chunks or fragments readers do not follow, an RF64 WAV, an Ogg
// whose header page fails its checksum or that holds another kind of stream is refused as its tags are
// read: no search, the file byte for byte as it was. What the readers show before and after is recorded
// with the test's properties.
TEST_F(TrackWriteProgramTest, CooperationWritesContainersWithTheSizesTheirBytesShowOrRefusesThemWhenRead) {
  using audio::Shape;
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  SearchFindsTheNightPage();
  CooperationSearchingThrough(site_, false, false);
  StartCooperating();
  const struct {
    Shape shape;
    bool written;
  } rows[] = {
      {Shape::WaveEmptyDataChunk, false},
      {Shape::WaveSizesUnknown, true},
      {Shape::WaveSizesZero, true},
      {Shape::WaveRiffSizeZero, true},
      {Shape::WaveShortList, false},
      {Shape::WaveId3PastRiffSize, true},
      {Shape::WaveEmptyId3, true},
      {Shape::AiffEmptyId3, true},
      {Shape::AiffOddLastChunk, true},
      {Shape::WaveRf64, false},
      {Shape::WaveBw64, false},
      {Shape::Mp4GlobalSidx, false},
      {Shape::Mp4GlobalSidxMoofBase, true},
      {Shape::FlacShortApplication, true},
      {Shape::Mpeg1LayerI, true},
      {Shape::Mpeg1LayerII, true},
      {Shape::OggHeaderChecksum, false},
      {Shape::OggUnknownKind, false},
  };
  for (const auto& row : rows) {
    const audio::ShapedFile file = audio::Shaped(row.shape);
    SCOPED_TRACE(file.name);
    const QString track = audio::WriteFile(home_.path(), QString::fromLatin1(file.fileName), file.bytes);
    const QStringList seen = audio::OtherReadersTags(track), mutagenSaw = audio::MutagenTags(track);
    const QByteArray decoded = row.written ? audio::DecodedAudio(track) : QByteArray();
    const qint64 searched = Searches();
    apptest::FileReads reads(track);
    player.SetTrack(QStringLiteral("Playing"), Metadata(track, QStringLiteral("Night")));
    if (row.written) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(track); }, 60000));
      const QStringList now = audio::OtherReadersTags(track), mutagenNow = audio::MutagenTags(track);
      for (const QString& tag : seen) EXPECT_TRUE(now.contains(tag)) << tag.toStdString();
      // mutagen reads no WAV of unknown sizes (it reads the written one), and no MPEG-1 Layer I.
      if (!mutagenSaw.value(0).startsWith(QStringLiteral("unreadable"))) {
        EXPECT_TRUE(audio::StillShown(mutagenSaw, mutagenNow));
        EXPECT_TRUE(audio::MutagenLyrics(track).startsWith(QStringLiteral("words of the night")));
      }
      // ffprobe shows the lyrics once; of a WAV with LIST INFO it shows that list's tags alone.
      const QStringList lyrics = audio::OtherReadersLyrics(track);
      EXPECT_EQ(lyrics.size(), QString::fromLatin1(file.fileName).endsWith(QStringLiteral(".wav")) ? 0 : 1);
      for (const QString& text : lyrics) EXPECT_TRUE(text.startsWith(QStringLiteral("words of the night")));
      const QByteArray decodedNow = audio::DecodedAudio(track);
      EXPECT_EQ(decodedNow, decoded);
      EXPECT_EQ(Searches() - searched, 1);
      RecordProperty(std::string(file.name) + ": after",
                     (QStringList{QString::fromLatin1(decodedNow)} + mutagenNow + now).join(u" | ").toStdString());
    } else {
      RefusedWhenRead(reads, track, file.bytes, searched);
    }
    RecordProperty(std::string(file.name) + ": before",
                   (QStringList{QString::fromLatin1(decoded)} + mutagenSaw + seen).join(u" | ").toStdString());
    EXPECT_TRUE(JournalEntries().isEmpty());
  }
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  Stop();
}

// Frames of silent MPEG audio that a real player decodes, `seconds` of them.
QByteArray SilentMpeg(int seconds) {
  const QByteArray frame = QByteArray("\xff\xfb\x90\x00", 4) + QByteArray(413, '\0');  // 128 kbit/s, 44.1 kHz
  return frame.repeated(seconds * 38);
}

// The program in cooperation with a real player, mpv with its MPRIS plugin, through a playlist of three
// tracks: two of the same title and artist, then one of another title. Each is searched once, for its own
// title, as the player comes to it, and takes the lyrics of its own song, whether the user moves the player
// on or continuous mode does.
TEST_F(TrackWriteProgramTest, CooperationFollowsARealPlayerFromTrackToTrack) {
  const QString plugin = QStringLiteral("/usr/lib/mpv-mpris/mpris.so");  // where Debian's mpv-mpris puts it
  if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty() || !QFileInfo::exists(plugin))
    GTEST_SKIP() << "no mpv with mpv-mpris here";
  // The search finds the song of the title asked for; each song's page has words of its own.
  for (const QByteArray& title : {QByteArray("Night"), QByteArray("Morning")})
    site_.Route("/" + title + ".html",
                testsupport::HttpReply::Page("<html><head><title>" + title + "</title></head><body>words of the " +
                                             title + "</body></html>"));
  site_.Route("/quavero/2.3/search", [this](const testsupport::HttpRequest& request) {
    const QByteArray title = request.target.contains("title=Morning") ? "Morning" : "Night";
    return testsupport::HttpReply::Page(
        "<TITLE>" + title + "</TITLE><ARTIST>" + QString::fromUtf8("歌：").toUtf8() + "Artist</ARTIST><URL>" +
        site_.Url(QStringLiteral("/") + QString::fromLatin1(title) + u".html").toUtf8() + "</URL><!-- Result -->");
  });
  const auto searched = [&] {
    QStringList titles;
    for (const auto& request : site_.Requests())
      if (request.target.startsWith("/quavero/2.3/search"))
        titles << QUrlQuery(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)))
                      .queryItemValue(QStringLiteral("title"));
    return titles;
  };
  const auto lyrics = [](const QString& path) {
    return trackfile::TagLibLyricsStore().Read(QUrl::fromLocalFile(path).toString()).lyrics;
  };
  const QString script = QFileInfo(QStringLiteral(QV_PROGRAM_PATH))
                             .dir()
                             .filePath(QStringLiteral("share/quavero/Music Scripts/Quavero/quavero-cooperation.sh"));
  const QStringList titles{QStringLiteral("Night"), QStringLiteral("Night"), QStringLiteral("Morning")};
  for (const bool continuous : {false, true}) {
    SCOPED_TRACE(continuous ? "continuous mode" : "the user moves on");
    CooperationSearchingThrough(site_, continuous);
    site_.ClearRequests();
    QStringList playlist;
    for (qsizetype i = 0; i < titles.size(); ++i) {
      const QByteArray tag = audio::Id3Tag(
          3, {{"TIT2", audio::Id3Text(titles[i])}, {"TPE1", audio::Id3Text(QStringLiteral("Artist"))}}, 0);
      playlist << audio::WriteFile(home_.path(), QStringLiteral("%1-%2.mp3").arg(continuous).arg(i),
                                   tag + SilentMpeg(20));
    }
    // Each track plays on until the player is moved on.
    QProcess mpv;
    mpv.setProcessEnvironment(Environment());
    mpv.start(QStringLiteral("mpv"), QStringList{QStringLiteral("--no-config"), QStringLiteral("--script=") + plugin,
                                                 QStringLiteral("--ao=null"), QStringLiteral("--vo=null"),
                                                 QStringLiteral("--loop-file=inf"), QStringLiteral("--no-terminal")} +
                                         playlist);
    ASSERT_TRUE(mpv.waitForStarted(10000));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          return bus_.Connection().interface()->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.mpv"));
        },
        10000));
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    EXPECT_EQ(Run(script, {QStringLiteral("on")}).exitCode, 0);
    for (qsizetype i = 0; i < playlist.size(); ++i) {
      SCOPED_TRACE(playlist[i].toStdString());
      if (i > 0 && !continuous) {
        // The user's Next, once the track before has its lyrics.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return JournalEntries().isEmpty(); }, 30000));
        const QDBusMessage next = QDBusMessage::createMethodCall(
            QStringLiteral("org.mpris.MediaPlayer2.mpv"), QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Next"));
        EXPECT_EQ(bus_.Connection().call(next, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
      }
      const QString words = QStringLiteral("words of the ") + titles[i];
      EXPECT_TRUE(testsupport::WaitUntil([&] { return lyrics(playlist[i]).startsWith(words); }, 60000))
          << searched().join(u' ').toStdString();
      EXPECT_EQ(searched(), titles.mid(0, i + 1));
    }
    // Nothing went into a track but its own song's lyrics, and nothing more was searched.
    QTest::qWait(2000);
    for (qsizetype i = 0; i < playlist.size(); ++i)
      EXPECT_TRUE(lyrics(playlist[i]).startsWith(QStringLiteral("words of the ") + titles[i]));
    EXPECT_EQ(searched(), titles);
    Stop();
    mpv.kill();
    mpv.waitForFinished(10000);
  }
}

// What the track carries besides its bytes stays through a download's write: its extended attributes
// (a file manager's rating and tags), its access list, and its holes.
TEST_F(TrackWriteProgramTest, TheWrittenTrackKeepsItsAttributesAndHoles) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old =
      audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) + audio::MpegAudio().repeated(40);
  const QString track = audio::WriteFile(home_.path(), QStringLiteral("Night.mp3"), old);
  const qint64 sparse = old.size() + (qint64(100) << 20);  // 100 MB of nothing after the audio
  ASSERT_TRUE(QFile::resize(track, sparse));
  const QByteArray native = QFile::encodeName(track);
  ASSERT_EQ(::setxattr(native.constData(), "user.baloo.rating", "8", 1, 0), 0);
  ASSERT_EQ(::setxattr(native.constData(), "user.xdg.tags", "night", 5, 0), 0);
  // user::rw-, user:65534:r--, group::r--, mask::r--, other::---
  const unsigned char acl[] = {2, 0,    0,    0,    1,    0,    6,    0, 0xff, 0xff, 0xff, 0xff, 2,    0,    4,
                               0, 0xfe, 0xff, 0,    0,    4,    0,    4, 0,    0xff, 0xff, 0xff, 0xff, 0x10, 0,
                               4, 0,    0xff, 0xff, 0xff, 0xff, 0x20, 0, 0,    0,    0xff, 0xff, 0xff, 0xff};
  ASSERT_EQ(::setxattr(native.constData(), "system.posix_acl_access", acl, sizeof acl, 0), 0);
  const auto attributes = [&] {
    const int fd = ::open(native.constData(), O_RDONLY);
    trackfile::FileAttributes out;
    EXPECT_EQ(trackfile::ReadAttributes(fd, &out), 0);
    ::close(fd);
    return out;
  };
  const trackfile::FileAttributes before = attributes();
  struct stat was {};
  ASSERT_EQ(::stat(native.constData(), &was), 0);

  StartAndPlay(player, track);
  QueueThePage();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(track); }, 30000));
  EXPECT_TRUE(attributes() == before);
  struct stat now {};
  ASSERT_EQ(::stat(native.constData(), &now), 0);
  EXPECT_LT(now.st_blocks, was.st_blocks + 1024);  // the 100 MB stay a hole
  EXPECT_GT(now.st_size, sparse);
}

// Kills and quits at each moment of a write, on the machine's own disk, a tmpfs and a FUSE share (bindfs),
// into a track with a second link (written in place) and one without (a new version renamed over it): once
// the next start has settled what the ended run left, every track is the old one or the new one, byte for
// byte, nothing is kept in the journal and nothing left beside it. The table of moments against what each
// run left is printed. Without QV_SWEEP_ROUNDS three moments are tried once each; with it, every moment
// with both signals, that many times over.
TEST_F(TrackWriteProgramTest, AKillOrAQuitAtAnyMomentLeavesEveryTrackOldOrNewOnEveryKindOfDisk) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(8000);  // 20 MB
  const QString tmpfs = home_.filePath(QStringLiteral("tmpfs"));
  testsupport::SmallDisk small(tmpfs, "200m");
  const QString backing = home_.filePath(QStringLiteral("served"));
  const QString shared = home_.filePath(QStringLiteral("share"));
  testsupport::FuseMount share(backing, shared);
  struct Place {
    const char* name;
    QString folder;  // where the track is written
    QString seen;    // where its files are looked at
  };
  std::vector<Place> places{{"disk", home_.filePath(QStringLiteral("music")), home_.filePath(QStringLiteral("music"))}};
  if (small.Mounted()) places.push_back({"tmpfs", tmpfs, tmpfs});
  if (share.Mounted()) places.push_back({"share", shared, backing});
  const QString journal = home_.filePath(kJournal);
  const auto recorded = [&](const char* suffix) {
    return !QDir(journal).entryList({QStringLiteral("*") + QLatin1String(suffix)}, QDir::Files).isEmpty();
  };
  const auto copyAtLeast = [&](const QString& folder, qint64 size) {
    for (const QFileInfo& copy : QDir(folder).entryInfoList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden))
      if (copy.size() >= size) return true;
    return false;
  };
  enum class Moment { Queued, CopyRecorded, CopyHalf, InPlaceRecorded, InPlace30, InPlace120, AudioMoving, Ended };
  const struct {
    const char* name;
    Moment moment;
    bool linked;    // written in place
    int byDefault;  // the signal of a run without QV_SWEEP_ROUNDS; 0: only with it
  } moments[] = {
      {"page queued", Moment::Queued, true, 0},
      {"new version recorded", Moment::CopyRecorded, true, 0},
      {"new version half made", Moment::CopyHalf, true, 0},
      {"write in place recorded", Moment::InPlaceRecorded, true, SIGTERM},
      {"30 ms into the write in place", Moment::InPlace30, true, 0},
      {"120 ms into the write in place", Moment::InPlace120, true, 0},
      {"audio being moved", Moment::AudioMoving, true, SIGKILL},
      {"write ended (2 links)", Moment::Ended, true, 0},
      {"copy recorded (1 link)", Moment::CopyRecorded, false, 0},
      {"copy half made (1 link)", Moment::CopyHalf, false, SIGKILL},
      {"copy whole (1 link)", Moment::InPlaceRecorded, false, 0},
      {"write ended (1 link)", Moment::Ended, false, 0},
  };
  const int asked = qEnvironmentVariableIntValue("QV_SWEEP_ROUNDS");
  const int rounds = std::max(1, asked);
  QStringList table{QStringLiteral("moment | signal | disk | tmpfs | share")};
  for (const auto& m : moments) {
    for (const int signal : {SIGKILL, SIGTERM}) {
      if (asked <= 0 && signal != m.byDefault) continue;
      QStringList cells{QLatin1String(m.name), signal == SIGKILL ? QStringLiteral("KILL") : QStringLiteral("TERM")};
      for (const Place& place : places) {
        QMap<QString, int> outcomes;
        for (int round = 0; round < rounds; ++round) {
          SCOPED_TRACE(testing::Message() << m.name << ' ' << signal << ' ' << place.name << ' ' << round);
          for (const QString& name : QDir(journal).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(journal).filePath(name));
          for (const QString& name : Copies(place.seen)) QFile::remove(QDir(place.seen).filePath(name));
          const QString seenTrack = QDir(place.seen).filePath(QStringLiteral("Night.mp3"));
          QString track;
          if (m.linked) {
            LinkedTrack(old, place.seen);
            track = QDir(place.folder).filePath(QStringLiteral("Night.mp3"));
          } else {
            QDir().mkpath(place.seen);
            QFile::remove(QDir(place.seen).filePath(QStringLiteral("Night (linked).mp3")));
            audio::WriteFile(place.seen, QStringLiteral("Night.mp3"), old);
            track = QDir(place.folder).filePath(QStringLiteral("Night.mp3"));
          }
          StartAndPlay(player, track);
          QueueThePage();
          const int at = int(old.size() / 4);
          const auto reached = [&] {
            switch (m.moment) {
              case Moment::Queued: return true;
              case Moment::CopyRecorded: return recorded(".copy") || recorded(".inplace") || HoldsTheLyrics(seenTrack);
              case Moment::CopyHalf: return copyAtLeast(place.seen, old.size() / 2) || HoldsTheLyrics(seenTrack);
              case Moment::InPlaceRecorded:
                return (m.linked ? recorded(".inplace") : copyAtLeast(place.seen, old.size())) ||
                       HoldsTheLyrics(seenTrack);
              case Moment::InPlace30:
              case Moment::InPlace120: return recorded(".inplace") || HoldsTheLyrics(seenTrack);
              case Moment::AudioMoving: {
                QFile file(seenTrack);
                return !file.open(QIODevice::ReadOnly) || !file.seek(at) || file.read(16) != old.mid(at, 16) ||
                       HoldsTheLyrics(seenTrack);
              }
              case Moment::Ended: return HoldsTheLyrics(seenTrack) && JournalEntries().isEmpty();
            }
            return true;
          };
          ASSERT_TRUE(testsupport::WaitUntil(reached, 300000));
          if (m.moment == Moment::InPlace30) QTest::qWait(30);
          if (m.moment == Moment::InPlace120) QTest::qWait(120);
          ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), signal), 0);
          ASSERT_TRUE(program_.waitForFinished(60000));
          // The next start settles what the ended run left.
          StartAndSettle();
          const bool settled =
              testsupport::WaitUntil([&] { return JournalEntries().isEmpty() && Copies(place.seen).isEmpty(); }, 60000);
          Stop();
          const QByteArray now = audio::ReadFile(seenTrack);
          QString outcome = now == old                           ? QStringLiteral("old")
                            : WholeWithTheLyrics(seenTrack, old) ? QStringLiteral("new")
                                                                 : QStringLiteral("OTHER");
          if (!settled) outcome += QStringLiteral("+left");
          EXPECT_TRUE(outcome == QStringLiteral("old") || outcome == QStringLiteral("new")) << outcome.toStdString();
          if (signal == SIGKILL && m.moment == Moment::Ended) {
            EXPECT_EQ(outcome, QStringLiteral("new"));
          }
          ++outcomes[outcome];
        }
        QStringList cell;
        for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
          cell << (rounds == 1 ? it.key() : QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
        cells << cell.join(QStringLiteral(", "));
      }
      for (qsizetype i = places.size(); i < 3; ++i) cells << QStringLiteral("-");
      table << cells.join(QStringLiteral(" | "));
    }
  }
  std::printf("%s\n", qPrintable(table.join(u'\n')));
}

// A write in place killed, then the track's end lost (its file system kept two thirds of it, as a disk cut
// off leaves it) and the undo file removed: the new version beside the track proves itself whole by the
// record's sums, and the next start finishes the track from it, nothing kept or told.
TEST_F(TrackWriteProgramTest, ATrackThatLostItsEndAndItsUndoFileIsFinishedFromTheWholeNewVersion) {
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const QByteArray old = Song(16000);  // 40 MB
  QString track;
  ASSERT_NO_FATAL_FAILURE(CutWhileWritingInPlace(player, old, &track));
  const QString journal = home_.filePath(kJournal);
  const QStringList undo = QDir(journal).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(undo.size(), 1);
  ASSERT_TRUE(QFile::remove(QDir(journal).filePath(undo.at(0))));
  ASSERT_TRUE(QFile::resize(track, QFileInfo(track).size() * 2 / 3));
  ASSERT_EQ(Copies(QFileInfo(track).path()).size(), 1);  // the new version

  StartAndSettle();
  EXPECT_TRUE(WholeWithTheLyrics(track, old));
  EXPECT_TRUE(Copies(QFileInfo(track).path()).isEmpty());
  Stop();
}

}  // namespace

// A write in place on a nearly full btrfs disk that also holds the program's data folder (home and music
// on one disk): 420 MB, a 100 MB track with a second link, 300 MB free. A disk that copies on write puts
// every rewritten byte in new blocks, and the undo file takes its room as well: the write is refused
// before a step the disk cannot hold begins. The track stays as it was under both its names, ffmpeg
// decoding it without an error, while the program runs, after a quit and at the next start; nothing is
// left in the journal or beside the track, and the program answers.
TEST_F(TrackWriteProgramTest, AWriteInPlaceANearlyFullCopyOnWriteDiskCannotHoldLeavesTheTrackAsItWas) {
  const QString data = home_.filePath(QStringLiteral(".local/share"));
  testsupport::LoopDisk disk(home_.filePath(QStringLiteral("home.img")), data, QStringLiteral("btrfs"), 420);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
  const QByteArray audio = EncodedMpeg(home_.path(), 21);  // 100 MB
  if (audio.isEmpty()) GTEST_SKIP() << "no ffmpeg here";
  const QByteArray old = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 0) + audio;
  const QString music = QDir(data).filePath(QStringLiteral("music"));
  const QString track = LinkedTrack(old, music);
  const QString link = QDir(music).filePath(QStringLiteral("Night (linked).mp3"));
  // All but 300 MB of the disk taken: room for the new version and the undo file, not for the change.
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(QFile::encodeName(data).constData(), &vfs), 0);
  const qint64 filler = qint64(vfs.f_bavail) * qint64(vfs.f_frsize) - (qint64(300) << 20);
  ASSERT_GT(filler, 0);
  const int fd = ::open(QFile::encodeName(QDir(data).filePath(QStringLiteral("filler"))).constData(),
                        O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fallocate(fd, 0, 0, filler), 0);
  ::fsync(fd);
  ::close(fd);
  const auto asItWas = [&] {
    struct stat a {};
    struct stat b {};
    return audio::ReadFile(track) == old && ::stat(QFile::encodeName(track).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(link).constData(), &b) == 0 && a.st_ino == b.st_ino &&
           DecodeErrors(track).isEmpty();
  };
  const auto nothingLeft = [&] {
    return JournalEntries().isEmpty() && JournalFiles().filter(QStringLiteral(".undo")).isEmpty() &&
           Copies(music).isEmpty() && Copies(home_.filePath(kJournal)).isEmpty();
  };

  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  StartAndPlay(player, track);
  apptest::FileReads uses(track);
  QueueThePage();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return uses.Ended(program_.processId()) && nothingLeft(); }, 120000))
      << uses.Seen(program_.processId()) << " " << JournalFiles().join(u' ').toStdString();
  EXPECT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
  EXPECT_TRUE(asItWas());
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  EXPECT_TRUE(asItWas());
  StartAndSettle();
  EXPECT_TRUE(asItWas());
  EXPECT_TRUE(nothingLeft()) << JournalFiles().join(u' ').toStdString();
  Stop();
}
