// The program writing a download's lyrics into the playing track, and what the tests of it share: the
// track in the shapes they need, the program killed or quit at a moment of the write, what it left.

#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "ProgramFixture.h"
#include "support/HeldProcess.h"

namespace apptest {

inline const QString kJournal = QStringLiteral(".local/share/Quavero/Quavero/journal");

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
    return testsupport::audio::Id3Tag(3, {{"TIT2", testsupport::audio::Id3Text(QStringLiteral("Night"))}}, 0) +
           testsupport::audio::MpegAudio().repeated(frames);
  }
  // The song as music/Night.mp3 (or in `folder`) with a second hard link, "Night (linked).mp3": it is
  // written in place.
  QString LinkedTrack(const QByteArray& song, QString music = QString(),
                      const QString& suffix = QStringLiteral("mp3")) {
    if (music.isEmpty()) music = home_.filePath(QStringLiteral("music"));
    EXPECT_TRUE(QDir().mkpath(music));
    const QString track = testsupport::audio::WriteFile(music, QStringLiteral("Night.") + suffix, song);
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
  // The new versions of the write into `track` kept in the journal or beside the track.
  QStringList NewVersionsOf(const QString& track) const;
  // The song `old` as music/Night.`suffix` with a second link (in `track`), the download written into it in
  // place, and the program killed as it changes the track, which is left as a cut a quarter into its audio
  // leaves it (ffmpeg finds it damaged): a write that ended before its kill is cut again.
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
    testsupport::audio::WriteFile(backing, QStringLiteral("Night.mp3"), song);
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
    EXPECT_TRUE(testsupport::audio::ReadFile(track) == bytes);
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

  // What the readers showed of a file before it was played: its tags as ffprobe and mutagen read them, and
  // its decoded audio where it was asked for.
  struct Shown {
    QStringList tags;
    QStringList mutagen;
    QByteArray decoded;
  };
  // A file in a shape other programs leave, and whether the download is to be written into it.
  struct Played {
    testsupport::audio::Shape shape;
    bool written;
  };
  // Each file written into the home (`first` sees it before) and played in cooperation, one after another:
  // one to be written takes the download's lyrics, `judge` looks at it then (the file's place in `files`
  // given), and it was searched once; any other is refused as its tags are read. `then` sees each file once
  // it is done; the write's record is gone by then. With `decode`, the audio of a file to be written is
  // decoded before it is played.
  using Judge = std::function<void(qsizetype played, const testsupport::audio::ShapedFile& file, const QString& track,
                                   const Shown& before)>;
  void PlayInTurn(testsupport::FakeMprisPlayer& player, const QList<Played>& files, bool decode, const Judge& judge,
                  const std::function<void(const testsupport::audio::ShapedFile& file, const Shown& before)>& then = {},
                  const std::function<void(const testsupport::audio::ShapedFile& file)>& first = {});

  testsupport::HttpFixtureServer site_;
};

// The track holds the lyrics of the page, as the program reads them.
bool HoldsTheLyrics(const QString& path);

// The lyrics written into the track, or nothing: the audio after the tag is the old one's, byte for byte.
bool WholeWithTheLyrics(const QString& path, const QByteArray& old);

// The hidden copies of tracks in a folder.
QStringList Copies(const QString& folder);

// Two minutes of real MPEG audio (ffmpeg and its MP3 encoder, frames that lean on those before them), as
// many times over as `times`; empty without ffmpeg.
QByteArray EncodedMpeg(const QString& folder, int times);

// What ffmpeg says as it decodes the whole file: empty when it finds nothing wrong.
QString DecodeErrors(const QString& path);

}  // namespace apptest
