/*
 * Makes tracks, drives the running program through writing lyrics into them and judges the bytes
 * it leaves. The free functions look only at files on disk, partly by running ffmpeg. The fixture
 * methods also share the home folder, the program's process and its journal, whose in-place record
 * decides whether a killed write counts as cut. One method leaves a half-changed track and its
 * record for a later start to settle; the other feeds files to a program that is already running.
 */
#include "TrackWriteProgram.h"

#include <signal.h>
#include <unistd.h>

#include "trackfile/TrackFile.h"
#include "trackfile/tags/Id3v2Splice.h"

namespace apptest {

namespace audio = testsupport::audio;

bool HoldsTheLyrics(const QString& path) {
  return trackfile::TagLibLyricsStore()
      .Read(QUrl::fromLocalFile(path).toString())
      .lyrics.startsWith(QStringLiteral("words of the night"));
}

bool WholeWithTheLyrics(const QString& path, const QByteArray& old) {
  // Each tag is measured in its own bytes, since the new tag may differ in length from the old one
  // and the audio then starts at another offset.
  const QByteArray now = audio::ReadFile(path);
  return HoldsTheLyrics(path) &&
         now.mid(trackfile::Id3v2Splice::TagSizeAt(now)) == old.mid(trackfile::Id3v2Splice::TagSizeAt(old));
}

QStringList Copies(const QString& folder) {
  // The names start with a dot, so without QDir::Hidden the listing would come back empty.
  return QDir(folder).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden);
}

QByteArray EncodedMpeg(const QString& folder, int times) {
  const QString made = QDir(folder).filePath(QStringLiteral("encoded.mp3"));
  // No Xing frame and no ID3v2 tag are written, so the file can be repeated end to end without
  // headers in the middle. At 320 kbit/s, 120 seconds come to about 4.8 MB a copy.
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

QString DecodeErrors(const QString& path) {
  const apptest::Result decoded =
      apptest::RunToEnd(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                        QProcessEnvironment::systemEnvironment());
  // ffmpeg can report damage and still exit with 0, so its messages are the verdict. The prefix
  // keeps a failed run from looking like a clean one when it printed nothing.
  return decoded.exitCode == 0 ? decoded.err.trimmed() : QStringLiteral("ffmpeg failed: ") + decoded.err;
}

QStringList TrackWriteProgramTest::NewVersionsOf(const QString& track) const {
  QStringList versions;
  for (const QString& folder : {home_.filePath(kJournal), QFileInfo(track).path()})
    for (const QString& name : QDir(folder).entryList({QStringLiteral(".quavero-*.") + QFileInfo(track).suffix()},
                                                      QDir::Files | QDir::Hidden))
      versions << QDir(folder).filePath(name);
  return versions;
}

void TrackWriteProgramTest::CutWhileMovingTheAudio(testsupport::FakeMprisPlayer& player, const QByteArray& old,
                                                   const QString& suffix, QString* track) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A record left by the previous attempt would satisfy InPlaceRecorded() before this run had
    // written anything.
    for (const QString& name : QDir(home_.filePath(kJournal)).entryList(QDir::Files | QDir::Hidden))
      QFile::remove(QDir(home_.filePath(kJournal)).filePath(name));
    *track = LinkedTrack(old, QString(), suffix);
    // Copies left beside the track would be counted by NewVersionsOf(), which must find exactly
    // one below.
    for (const QString& name : Copies(QFileInfo(*track).path()))
      QFile::remove(QDir(QFileInfo(*track).path()).filePath(name));
    StartAndPlay(player, *track);
    QueueThePage();
    const bool held = testsupport::HoldWhen(
        static_cast<pid_t>(program_.processId()), [&] { return InPlaceRecorded(); }, 300000);
    ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGKILL), 0);
    ASSERT_TRUE(program_.waitForFinished(60000));
    // The record is looked for again after the kill, because only what is still on disk then shows
    // an unfinished write.
    if (!held || !InPlaceRecorded()) continue;
    // The track as a cut a quarter into the audio leaves it, whatever the kill found done of the change: the
    // new version's bytes up to there, the old ones after, at the old size. The change of a track in the page
    // cache can go by whole between two looks of a test on a busy machine.
    const QStringList versions = NewVersionsOf(*track);
    ASSERT_EQ(versions.size(), 1) << versions.join(u' ').toStdString();
    const QByteArray fresh = audio::ReadFile(versions.at(0));
    // The quarter is of the whole file, tag included: with 4,000,000 old bytes, the first
    // 1,000,000 come from the new version and the other 3,000,000 from the old.
    const qint64 at = old.size() / 4;
    QFile file(*track);
    // ReadWrite keeps the existing file, so the second hard link shows the same cut.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(fresh.left(at) + old.mid(at)), old.size());
    // Drops whatever the killed write had added past the old end.
    ASSERT_TRUE(file.resize(old.size()));
    file.close();
    break;
  }
  ASSERT_TRUE(InPlaceRecorded());
  ASSERT_FALSE(DecodeErrors(*track).isEmpty()) << "the audio half moved";
}

void TrackWriteProgramTest::PlayInTurn(testsupport::FakeMprisPlayer& player, const QList<Played>& files, bool decode,
                                       const Judge& judge,
                                       const std::function<void(const audio::ShapedFile&, const Shown&)>& then,
                                       const std::function<void(const audio::ShapedFile&)>& first) {
  for (qsizetype played = 0; played < files.size(); ++played) {
    const audio::ShapedFile file = audio::Shaped(files.at(played).shape);
    SCOPED_TRACE(file.name);
    if (first) first(file);
    const QString track = audio::WriteFile(home_.path(), QString::fromLatin1(file.fileName), file.bytes);
    // Read before the player names the track, as the program may change the file from then on.
    Shown before{audio::OtherReadersTags(track), audio::MutagenTags(track), QByteArray()};
    if (decode && files.at(played).written) before.decoded = audio::DecodedAudio(track);
    // The count runs on over all files, so each is judged by its difference from here.
    const qint64 searched = Searches();
    apptest::FileReads reads(track);
    player.SetTrack(QStringLiteral("Playing"), Metadata(track, QStringLiteral("Night")));
    if (files.at(played).written) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsTheLyrics(track); }, 60000));
      judge(played, file, track, before);
      EXPECT_EQ(Searches() - searched, 1);
    } else {
      RefusedWhenRead(reads, track, file.bytes, searched);
    }
    if (then) then(file, before);
    EXPECT_TRUE(JournalEntries().isEmpty());
  }
}

}  // namespace apptest
