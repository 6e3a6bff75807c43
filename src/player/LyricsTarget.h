#pragma once

// Whether downloaded lyrics go into the player's track, and into which: decided here alone, as pure
// functions of what the download was started for, the track playing and the preferences. The
// downloader asks when a download starts, the main window when it ends, and the player bridge right
// before it writes; each only carries out the answer.

#include <QString>
#include <optional>

#include "player/iTunesStatus.h"
#include "trackfile/TrackFile.h"

class Lyrics;

namespace LyricsTarget {

struct Settings {
  bool autoExec = false;           // every download goes into the player's track
  bool autoExecSync = false;       // in cooperation, every download goes into the track playing
  bool cooperationToggle = false;  // the search window's cooperation toggle is on
  bool listening = false;          // the player bridge polls the player
  // The preferences and the bridge's state as they are now.
  static Settings Now();
};

// Cooperation counts as on for what a finished download does: the preference that writes every
// download into the track playing and the search window's toggle are both on.
bool CooperationWrites(const Settings& settings);

// A download starting now may end in an automatic write: the track it is for is recorded now.
bool WriteWanted(const Settings& settings);

// What the downloader takes from the settings as a download starts, read once (Settings::Now).
struct Start {
  bool quiet = false;          // the cooperation toggle is on: nobody sits by to close a failure's box
  bool byCooperation = false;  // cooperation writes it into the track playing, and the bridge polls
  bool writeWanted = false;    // WriteWanted
};
Start StartNow();

// What a finished download does about the player's track.
enum class Action { None, NotPlaying, Write };
struct Plan {
  Action action = Action::None;
  // The lyrics go in only when they are the playing track's song (title and artist): Request.onlySong.
  bool sameSongOnly = false;
  // The write is cooperation's (else the one every download gets): Request.byCooperation.
  bool byCooperation = false;
};
// `polled`: the bridge's last poll, or none; `startedForTrack`: the download was queued for the track
// it recorded (a search the cooperation started for it), not by hand, by a script or by address.
Plan AfterDownload(const Settings& settings, const iTunesStatus* polled, bool startedForTrack);
// The same over the settings and the bridge's last poll as they are now.
Plan AfterDownloadNow(bool startedForTrack);

// The song downloaded lyrics are of, as the decision compares it.
struct Song {
  QString title;
  QString artist;  // empty when the page names none
};
// A page of a site the program does not know names no artist: its record's artist is a placeholder.
Song SongOf(const Lyrics& record);

// One write about to happen.
struct Request {
  // The track recorded when the download started, its file's identity included; none: the track playing.
  const iTunesStatus* target = nullptr;
  // When given, the lyrics go in only when they are the playing track's song.
  std::optional<Song> onlySong;
  // Cooperation decided on the write: a track that cannot carry lyrics is reported on the status line.
  bool byCooperation = false;
};
enum class Verdict {
  Write,
  OtherPlayer,   // the target is another player's than the one followed now
  TrackEnded,    // the target no longer plays (nothing plays, or another track)
  CannotCarry,   // the playing track's file cannot take lyrics
  FileReplaced,  // another file stands where the target's was
  OtherTitle,    // the lyrics are of another song
  OtherArtist,   // ... of the same name, by another artist
};
// `playingFile`: the identity of the playing track's file, when it has been looked at.
Verdict Decide(const Request& request, const iTunesStatus& playing,
               const std::optional<trackfile::FileIdentity>& playingFile = std::nullopt);

// The status line for OtherTitle and OtherArtist: which song was not written into which.
QString OtherSongText(Verdict verdict, const Song& song, const iTunesStatus& playing);

}  // namespace LyricsTarget
