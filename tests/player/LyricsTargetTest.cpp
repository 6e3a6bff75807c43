// Whether and where lyrics are written: the decision as a table of cases, apart from the player.

#include <gtest/gtest.h>

#include "player/LyricsTarget.h"
#include "sites/Lyrics.h"
#include "support/QtGTest.h"

using LyricsTarget::Action;
using LyricsTarget::Verdict;

namespace {

// A track that can take lyrics: a local file with nothing against it. PlayerStatus keeps its
// default, which the cases below count as playing; the stopped and paused tracks are made by
// changing a copy.
iTunesStatus Song(qint64 id, const QString& title, const QString& artist) {
  iTunesStatus track;
  track.ID = id;
  track.Title = title;
  track.Artist = artist;
  track.LyricsAvailable = true;
  track.CannotCarryBecause = trackfile::NoLyricsBecause::Nothing;
  track.Url = QStringLiteral("file:///music/a.mp3");
  return track;
}

// Two of these differ in nothing but the inode, so File(7) against File(8) shows that a new inode
// alone, with device and size unchanged, counts as another file.
trackfile::FileIdentity File(quint64 inode) {
  trackfile::FileIdentity file;
  file.known = true;
  file.device = 1;
  file.inode = inode;
  file.size = 4096;
  return file;
}

}  // namespace

TEST(LyricsTargetTest, DecidesEveryCase) {
  const iTunesStatus playing = Song(1, "Same Title", "Artist A");
  iTunesStatus recorded = playing;  // the track as it was when the download started
  recorded.File = File(7);
  // Title and artist are the same as the playing track's and only the ID differs, so the stale
  // rows show that the ID decides whether the track has ended.
  const iTunesStatus otherTrack = Song(2, "Same Title", "Artist A");
  iTunesStatus stopped = playing;
  stopped.PlayerStatus = 0;
  iTunesStatus stream = playing;
  stream.LyricsAvailable = false;
  stream.CannotCarryBecause = trackfile::NoLyricsBecause::NotLocal;
  const iTunesStatus noArtist = Song(1, "Same Title", "");

  struct Row {
    const char* what;
    const iTunesStatus* target;  // none: the track playing
    bool sameSongOnly;
    QString title;
    QString artist;
    iTunesStatus playing;
    // Empty means the file was not looked at, and the write goes ahead. An identity that is
    // present but not known means it was looked for and not found, which gives FileReplaced.
    std::optional<trackfile::FileIdentity> file;
    Verdict verdict;
  };
  // The rows also fix the order of the checks: with another track playing, the answer is
  // TrackEnded even where title and artist differ too. A missing artist on either side is no
  // mismatch, but the title must still agree. Width, case and outer blanks are evened out before
  // comparing, while an addition such as (Live) still makes another title.
  const Row rows[] = {
      {"search by hand, same song", &recorded, true, "Same Title", "Artist A", playing, File(7), Verdict::Write},
      {"search by hand, other artist", &recorded, true, "Same Title", "Artist B", playing, File(7),
       Verdict::OtherArtist},
      {"search by hand, other title", &recorded, true, "Other Title", "Artist A", playing, File(7),
       Verdict::OtherTitle},
      {"lyrics without a title", &recorded, true, "", "Artist A", playing, {}, Verdict::OtherTitle},
      {"full-width, case and blanks",
       &recorded,
       true,
       U(u8"　ＳＡＭＥ ｔｉｔｌｅ "),
       U(u8"ａｒｔｉｓｔ　ａ"),
       playing,
       {},
       Verdict::Write},
      {"wave dash for tilde",
       nullptr,
       true,
       U(u8"夜〜朝"),
       "Artist A",
       Song(1, U(u8"夜～朝"), "Artist A"),
       {},
       Verdict::Write},
      {"not simplified further than the ranking",
       nullptr,
       true,
       "Same Title (Live)",
       "Artist A",
       playing,
       {},
       Verdict::OtherTitle},
      {"no artist with the lyrics", &recorded, true, "Same Title", "", playing, {}, Verdict::Write},
      {"no artist with the track", nullptr, true, "Same Title", "Artist B", noArtist, {}, Verdict::Write},
      {"no artist, other title", nullptr, true, "Other Title", "", noArtist, {}, Verdict::OtherTitle},
      {"started for the track, any song", &recorded, false, "Other Title", "Artist B", playing, File(7),
       Verdict::Write},
      {"by hand, any song", nullptr, false, "Other Title", "Artist B", playing, {}, Verdict::Write},
      {"stale: another track plays", &recorded, false, "Same Title", "Artist A", otherTrack, {}, Verdict::TrackEnded},
      {"stale: nothing plays", &recorded, false, "Same Title", "Artist A", stopped, {}, Verdict::TrackEnded},
      {"stale before the song is compared",
       &recorded,
       true,
       "Other Title",
       "Artist B",
       otherTrack,
       {},
       Verdict::TrackEnded},
      {"file replaced", &recorded, false, "Same Title", "Artist A", playing, File(8), Verdict::FileReplaced},
      {"file gone", &recorded, false, "Same Title", "Artist A", playing, trackfile::FileIdentity{},
       Verdict::FileReplaced},
      {"file not looked at", &recorded, false, "Same Title", "Artist A", playing, {}, Verdict::Write},
      {"no identity recorded", nullptr, false, "Same Title", "Artist A", playing, File(8), Verdict::Write},
      {"cannot carry lyrics", nullptr, false, "Same Title", "Artist A", stream, {}, Verdict::CannotCarry},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Without a target there is no recorded ID or file to hold the playing track to, which is why
    // File(8) passes in the row with no identity recorded.
    LyricsTarget::Request request{row.target, std::nullopt};
    // The row's title and artist reach the decision only here. Where any song will do they are
    // left out, so Other Title by Artist B is still written.
    if (row.sameSongOnly) request.onlySong = LyricsTarget::Song{row.title, row.artist};
    EXPECT_EQ(LyricsTarget::Decide(request, row.playing, row.file), row.verdict);
  }
}

TEST(LyricsTargetTest, ThePreferencesChooseWhatAFinishedDownloadDoes) {
  const iTunesStatus playing = Song(1, "Same Title", "Artist A");
  iTunesStatus stopped = playing;
  stopped.PlayerStatus = 0;
  iTunesStatus paused = playing;
  // Paused differs from stopped: the paused row still writes, while status 0 gives NotPlaying.
  paused.PlayerStatus = 2;
  using S = LyricsTarget::Settings;
  struct Row {
    const char* what;
    S settings;  // autoExec, autoExecSync, cooperationToggle, listening
    // Null stands for no poll yet. Cooperation then cannot judge the track, and the plan falls
    // back to the plain write of every download, with byCooperation false.
    const iTunesStatus* polled;
    bool startedForTrack;
    // This follows from the settings alone, whatever is playing: with nothing playing a target is
    // still wanted, though the plan then ends in NotPlaying.
    bool wanted;  // a target is recorded at the start
    Action action;
    bool sameSongOnly;
    bool byCooperation = false;
  };
  // A write is wanted when autoExec is on, or when the other three settings are all on. With a
  // poll at hand cooperation goes before autoExec: with all four on, a search by hand is still
  // held to the same song. Only a search started for the track itself is written without that
  // comparison.
  const Row rows[] = {
      {"cooperation, a search by hand", {false, true, true, true}, &playing, false, true, Action::Write, true, true},
      {"cooperation, paused", {false, true, true, true}, &paused, false, true, Action::Write, true, true},
      {"cooperation, its own search", {false, true, true, true}, &playing, true, true, Action::Write, false, true},
      {"cooperation, nothing plays", {true, true, true, true}, &stopped, false, true, Action::NotPlaying, false, true},
      {"cooperation, every download too", {true, true, true, true}, &playing, false, true, Action::Write, true, true},
      {"cooperation without its write", {false, false, true, true}, &playing, false, false, Action::None, false},
      {"the toggle on, every download", {true, false, true, true}, &playing, false, true, Action::Write, false},
      {"cooperation, no poll yet", {true, true, true, true}, nullptr, false, true, Action::Write, false},
      {"every download", {true, false, false, false}, nullptr, false, true, Action::Write, false},
      {"toggle off", {false, true, false, true}, &playing, false, false, Action::None, false},
      {"not listening", {false, true, true, false}, &playing, false, false, Action::None, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The two calls must agree for each row: where no target is wanted at the start, the plan
    // after the download is None.
    EXPECT_EQ(LyricsTarget::WriteWanted(row.settings), row.wanted);
    const LyricsTarget::Plan plan = LyricsTarget::AfterDownload(row.settings, row.polled, row.startedForTrack);
    EXPECT_EQ(plan.action, row.action);
    EXPECT_EQ(plan.sameSongOnly, row.sameSongOnly);
    EXPECT_EQ(plan.byCooperation, row.byCooperation);
  }
}

TEST(LyricsTargetTest, TheStatusLineNamesBothSongs) {
  const iTunesStatus playing = Song(1, "Same Title", "Artist A");
  // The titles are equal here, so the line has to give both artists to show where the songs
  // differ.
  EXPECT_EQ(
      LyricsTarget::OtherSongText(Verdict::OtherArtist, {"Same Title", "Artist B"}, playing),
      U(u8"《Same Title》（Artist B）は再生中の《Same Title》（Artist A）とは歌手が違うため、設定しませんでした"));
  // With different titles the titles alone tell the songs apart, and the artists are left out
  // although they were passed in.
  EXPECT_EQ(LyricsTarget::OtherSongText(Verdict::OtherTitle, {"Rain", "Artist A"}, playing),
            U(u8"《Rain》は再生中の《Same Title》の歌詞ではないため、設定しませんでした"));
}

// The word Unknown from such a page must not be compared as if it were a singer: against Artist A
// it would give OtherArtist. With an empty artist the title alone decides, as in the row with no
// artist with the lyrics.
TEST(LyricsTargetTest, APageOfAnUnknownSiteNamesNoArtist) {
  Lyrics record;
  record.Title = QStringLiteral("Same Title");
  record.Artist = QStringLiteral("Unknown");
  record.InternalSource = QStringLiteral("unknown");
  EXPECT_EQ(LyricsTarget::SongOf(record).artist, QString());
  // The counterpart: a record from a named site keeps its artist, and its title passes through
  // unchanged.
  record.Artist = QStringLiteral("Artist B");
  record.InternalSource = QStringLiteral("utanet");
  EXPECT_EQ(LyricsTarget::SongOf(record).artist, QStringLiteral("Artist B"));
  EXPECT_EQ(LyricsTarget::SongOf(record).title, QStringLiteral("Same Title"));
}
