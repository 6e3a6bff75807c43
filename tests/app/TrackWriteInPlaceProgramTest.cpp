// The program writing lyrics into a track with a second hard link, which it changes where it is: killed or
// quit at a moment of the write, the track then changed, moved or damaged by the user, or its disk gone and
// back. The next start finishes or undoes what the journal recorded, or keeps what can mend the track.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "TrackWriteProgram.h"
#include "support/LoopDisk.h"
#include "support/SmallDisk.h"
#include "trackfile/TrackFile.h"
#include "trackfile/tags/Id3v2Splice.h"

namespace apptest {
namespace {

namespace audio = testsupport::audio;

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

// Runs a few lines of Python with mutagen, the tag library of the players that keep ratings in the file,
// on the file at `path` (`sys.argv[1]`); what it prints, or nothing when it failed.
std::optional<QString> Mutagen(const QString& path, const QString& lines) {
  const apptest::Result run = apptest::RunToEnd(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), lines, path},
                                                QProcessEnvironment::systemEnvironment());
  if (run.exitCode != 0) return std::nullopt;
  return run.out;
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
  const QStringList versions = NewVersionsOf(track);
  EXPECT_EQ(versions.size(), 1) << versions.join(u' ').toStdString();
  for (const QString& version : versions) {
    EXPECT_EQ(DecodeErrors(version), QString());
    EXPECT_TRUE(HoldsTheLyrics(version));
  }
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

}  // namespace apptest
