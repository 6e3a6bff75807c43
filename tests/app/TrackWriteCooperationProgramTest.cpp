// The program in cooperation with the player, writing the lyrics of each track it plays into files in the
// shapes other programs leave: each takes them with every tag other readers showed, or is left as it was
// with its problem named.

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QUrlQuery>
#include <algorithm>
#include <cstring>

#include "TrackWriteProgram.h"
#include "trackfile/TrackFile.h"

namespace apptest {
namespace {

namespace audio = testsupport::audio;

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
    QList<Played> files;
    QList<qsizetype> rowOf;  // of each file played
    for (qsizetype at = 0; at < qsizetype(std::size(rows)); ++at) {
      const bool hasLyrics = oldLyrics.contains(rows[at].shape);
      if (overwrite && !hasLyrics) continue;
      files.append({rows[at].shape, rows[at].written && (overwrite || !hasLyrics)});
      rowOf.append(at);
    }
    PlayInTurn(player, files, false,
               [&](qsizetype played, const audio::ShapedFile& file, const QString& track, const Shown& before) {
                 const auto& row = rows[rowOf.at(played)];
                 const QStringList now = audio::OtherReadersTags(track), mutagenNow = audio::MutagenTags(track);
                 // ffprobe prints an ID3v1 tag's bytes as they are: not UTF-8 where they are Shift_JIS.
                 for (const QString& tag : before.tags)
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
                 EXPECT_TRUE(audio::StillShown(audio::WithoutId3v1Readings(file.bytes, before.mutagen), mutagenNow));
                 for (const QString& line : row.mutagenShows)
                   EXPECT_TRUE(mutagenNow.contains(line)) << line.toStdString();
                 // mutagen takes a FLAC file called .mp3 for an MP3 it cannot read; ffprobe reads it.
                 if (!before.mutagen.value(0).startsWith(QStringLiteral("unreadable"))) {
                   EXPECT_TRUE(audio::MutagenLyrics(track).startsWith(QStringLiteral("words of the night")));
                 }
                 NoOldLyrics(track);
               });
    if (HasFatalFailure()) return;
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
  const QList<Played> files{
      {Shape::LyricsOfNoLanguage, true}, {Shape::WmaTwoLyrics, true},        {Shape::TwoId3v2Tags, true},
      {Shape::FlacTrailingApe, true},    {Shape::Id3v1OtherCodePages, true}, {Shape::Id3v22TrailingZeros, true},
      {Shape::Mp3ApeOnlyCovers, true},   {Shape::Id3v2BlankPadding, true},   {Shape::Id3v23WithV22Ids, true},
      {Shape::Mp3ApeFooterShort, false},
  };
  PlayInTurn(
      player, files, true,
      [&](qsizetype, const audio::ShapedFile& file, const QString& track, const Shown& before) {
        audio::WriteFile(kept.path(), QStringLiteral("after-") + QString::fromLatin1(file.fileName),
                         audio::ReadFile(track));
        const QStringList now = audio::OtherReadersTags(track);
        for (const QString& tag : before.tags)
          if (!tag.contains(QChar::ReplacementCharacter)) {
            EXPECT_TRUE(now.contains(tag)) << tag.toStdString() << " / " << now.join(u' ').toStdString();
          }
        EXPECT_TRUE(audio::StillShown(before.mutagen, audio::MutagenTags(track)));
        EXPECT_EQ(audio::DecodedAudio(track), before.decoded);
        EXPECT_TRUE(audio::MutagenLyrics(track).startsWith(QStringLiteral("words of the night")));
        NoOldLyrics(track);
      },
      {},
      [&](const audio::ShapedFile& file) {
        audio::WriteFile(kept.path(), QStringLiteral("before-") + QString::fromLatin1(file.fileName), file.bytes);
      });
  if (HasFatalFailure()) return;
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
  const QList<Played> files{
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
  PlayInTurn(
      player, files, true,
      [&](qsizetype, const audio::ShapedFile& file, const QString& track, const Shown& before) {
        const QStringList now = audio::OtherReadersTags(track), mutagenNow = audio::MutagenTags(track);
        for (const QString& tag : before.tags) EXPECT_TRUE(now.contains(tag)) << tag.toStdString();
        // mutagen reads no WAV of unknown sizes (it reads the written one), and no MPEG-1 Layer I.
        if (!before.mutagen.value(0).startsWith(QStringLiteral("unreadable"))) {
          EXPECT_TRUE(audio::StillShown(before.mutagen, mutagenNow));
          EXPECT_TRUE(audio::MutagenLyrics(track).startsWith(QStringLiteral("words of the night")));
        }
        // ffprobe shows the lyrics once; of a WAV with LIST INFO it shows that list's tags alone.
        const QStringList lyrics = audio::OtherReadersLyrics(track);
        EXPECT_EQ(lyrics.size(), QString::fromLatin1(file.fileName).endsWith(QStringLiteral(".wav")) ? 0 : 1);
        for (const QString& text : lyrics) EXPECT_TRUE(text.startsWith(QStringLiteral("words of the night")));
        const QByteArray decodedNow = audio::DecodedAudio(track);
        EXPECT_EQ(decodedNow, before.decoded);
        RecordProperty(std::string(file.name) + ": after",
                       (QStringList{QString::fromLatin1(decodedNow)} + mutagenNow + now).join(u" | ").toStdString());
      },
      [&](const audio::ShapedFile& file, const Shown& before) {
        RecordProperty(std::string(file.name) + ": before",
                       (QStringList{QString::fromLatin1(before.decoded)} + before.mutagen + before.tags)
                           .join(u" | ")
                           .toStdString());
      });
  if (HasFatalFailure()) return;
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

}  // namespace

}  // namespace apptest
