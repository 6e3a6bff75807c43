#pragma once

// The music-player bridge: the program's only link to the music player, any MPRIS player on the
// session bus. It picks the player in use, launches it, probes it, polls its state and current track
// into Status while listening, steps and starts playback, and writes lyrics into the current track.

#include <QString>
#include <functional>
#include <memory>

#include "player/iTunesStatus.h"

namespace platform {
class MprisClient;
}  // namespace platform
class iTunesInfoUpdater;
class Lyrics;
namespace LyricsTarget {
struct Song;
struct Plan;
}  // namespace LyricsTarget
class winAutomationPermission;

namespace modiTunes {

// Display name (MPRIS Identity) and bus name of the player in use; empty while none is known. The bus
// name stays after the player has left, so that it can be launched again.
extern QString PlayerIdentity;
extern QString PlayerBusName;
// The key of the player in use (platform::BusPlayer::owner: its process, else its connection). The names
// one process holds are one player: the one in use keeps being followed by whichever of them it is reached.
extern QString PlayerOwner;
// The desktop entry (its file name without ".desktop") that the last player followed reported: a player
// that has quit is started from it when the bus cannot start it. The player last followed is also
// remembered for the next run, in the program's state file (platform::StateFile).
extern QString PlayerDesktopEntry;

// The player's display name: its identity, or "Music" while no player is known.
QString ProductName();
// The name of the program's player scripts (also their folder among the resources).
QString ScriptsProductName();
// The same name as the dialogs show it, in the interface's language, as the player menu names it.
QString ScriptsProductCaption();
// Always true here: the player in use stands where the Music app stands elsewhere.
bool MusicAppAvailable();

// --- link (state for the whole run) ---

extern iTunesInfoUpdater* Listener;
extern bool Listening;
extern bool iTunesInstalled;
extern bool iTunesExecuted;          // the player was on the bus at the last probe
extern bool iTunesControllable;      // the last probe was answered
extern bool iTunesControlPermitted;  // false while the player refuses access
extern winAutomationPermission* mAutomationPermissionGUI;
// The last answered poll, or none. A new poll stores a new record; holders of the old one keep it.
extern std::shared_ptr<iTunesStatus> Status;

void Initialize();
// Starts a player and returns at once; brings a running one to the front, and does nothing while
// listening to a running one or while a launch is under way. Tried in this order, each only where it is
// there and not one that failed before in this run: the player last followed (in this run, else the one
// remembered from the last), by bus activation where the bus can start it, else from the desktop entry it
// reported; the desktop's own application for audio; a player the bus can start; the other installed
// players' desktop entries (platform::DesktopPlayers). A player started from its entry is heard: when it
// ends before it comes onto the bus, the user is told at once with what it wrote; when it runs but has not
// come within Timings.launchLimitMs (longer while it is busy starting), that it cannot be followed, and
// what it needs to speak MPRIS where that is known. Either way the next one is started, and the user is
// told so. Without a bus, or with none left to start, it says so, once the caller has gone on, and after
// SearchWindow.launchRefused.
void Execute();
bool Listen(bool start);
// The probe: sets the flags and the next poll period from the players' latest answers, and asks them
// again in the background (while listening, their answer is read into Status as it comes); true when
// the player runs. It never waits for a player.
bool CheckiTunesStatus();
void RequestPermission();
// A player the program launched is on its way: it has neither come onto the bus nor failed. Meanwhile its
// absence from the bus does not mean that it is not running.
bool Launching();
// The player in use, one the program started, ended other than by a quit (a signal, an exit code other
// than 0) while listening: its return under the same bus name is waited for Timings.returnMs, and the
// player's absence meanwhile does not end cooperation.
bool AwaitingReturn();
// How the player in use ended where the program heard it ("終了コード 0 で終了しました"), or that it did not
// come back in time after a crash; empty where nothing was heard. Taken by the line that ends
// cooperation, once.
QString TakeEndNote();
// Whether such a note waits to be taken.
bool EndHeard();
// The player whose end the lines about it name: the one started or in use whose end was heard last
// (by its entry's name, as its launch named it), until TakeEndNote or until another is followed; else
// the player in use (ProductName).
QString PlayerName();

// --- poll ---

void UpdateStatus();
// The track playing now, as a record of its own: the listening poll's when listening, else the player's
// latest answer (never launched for it). A stopped record when nothing plays or no player answers.
std::shared_ptr<iTunesStatus> PlayingTrack();

// --- playback ---

// `player`: the bus name of the player meant (a write's, a search's); empty: the player in use. A player
// no longer in use is sent the command alone, without the looks at the player in use.
void PlayerControl(qint64 n, const QString& player = QString());
void StartPlay();
void TogglePlayPause();

// --- lyrics ---

// Writes `lyrics` into the current track after the checks and questions the preferences ask for and
// answers a status text. `title` and `artist` are the downloaded song's. The lyrics go only into the
// track they were fetched for: `fetchedFor` when given, else the track this call finds playing; right
// before writing the current track is read again and compared with it, and when `fetchedFor` names
// its file's identity, so is the file. With `onlySong` they go in only when that is the track's song
// (LyricsTarget decides all of this). Not `manual` (after a download), a track that ended, whose file
// was replaced or that is another song is reported in the answer alone, with no box; so is a track
// that cannot carry lyrics when the write is the one `byCooperation` decided on (LyricsTarget::Plan).
// `status`, when given, takes what the caller's status line says: the answer, as soon as it is known (a
// write into the file ends from whatever event loop runs then, a dialog the user opened meanwhile
// included, and playback resumes there), and, before it, that the write waits long on a file on another
// computer; after it, how a write whose file did not answer ended later. The call returns once the
// answer is known and every event loop opened inside it has ended. It starts no player itself: with none
// running, the user's write gets the box that offers to start one, a write after a download the line.
QString SetLyrics(const QString& lyrics, const QString& title, const QString& artist, bool manual,
                  const iTunesStatus* fetchedFor = nullptr, const LyricsTarget::Song* onlySong = nullptr,
                  bool byCooperation = false, const std::function<void(const QString&)>& status = {});
// SetLyrics after a download, as `plan` (LyricsTarget::AfterDownload) has it: `lyrics` are `record`'s, and
// with plan.sameSongOnly they go in only when the track plays its song (LyricsTarget::SongOf).
QString SetDownloadedLyrics(const QString& lyrics, const Lyrics& record, const iTunesStatus* fetchedFor,
                            const LyricsTarget::Plan& plan, const std::function<void(const QString&)>& status);
// Why a track cannot carry lyrics, in parentheses, for the end of a status line; empty when it can.
// `detail` (iTunesStatus::CannotCarryDetail) names what in the file keeps them out.
QString CannotCarryReason(trackfile::NoLyricsBecause because, const QString& detail = QString());

// --- what the search window offers; it installs these when it is built ---

struct SearchWindowControls {
  bool toggleOn = false;                    // its cooperation toggle is on: set by it at every change
  std::function<bool()> continuousEnabled;  // its continuous-mode check box is enabled
  std::function<bool()> continuousTicked;   // ... and ticked
  std::function<bool()> searchRunning;      // its search button reads "中止"
  std::function<void()> cancelSearch;       // pushes that button
  // No player can be launched (no bus, none known, or the one in use no longer installed): cooperation
  // ends before the user is told why, so that the box, the status line and the toggle say the same.
  std::function<void()> launchRefused;
  // A player is being started: its name as the user knows it (its entry's, or the player's own).
  std::function<void(const QString& player)> launching;
  // News of a player for the status line: how a player the program started ended, its return.
  std::function<void(const QString& text)> tell;
};
extern SearchWindowControls SearchWindow;

// Whether the search window follows the player: its cooperation toggle is on. The one answer to it for
// the whole program; false while there is no search window.
bool CooperationToggleOn();

// --- for tests and start-up ---

struct Timing {
  qint64 answeredMs = 1000;   // next poll after an answered probe
  qint64 failedMs = 5000;     // after a probe that could not be sent
  qint64 emptyMs = 10000;     // after an empty or refused answer
  qint64 callLimitMs = 1000;  // a player silent this long counts as not answering
  // A player started from its entry that has not come onto the bus this long after its start, and is not
  // busy starting any more (it used little of the processor in the last half second), cannot be followed.
  // Players that speak MPRIS take their name within a second or two of a cold start.
  qint64 launchLimitMs = 3000;
  // Never longer than this, busy or not; a player the bus starts is waited for this long, as the bus
  // itself tells at once of a player it cannot start.
  qint64 launchLimitMaxMs = 20000;
  // While the player in use does not play, the other players are asked this often whether they play;
  // at once when one of them announces a change, as players do when they start playing.
  qint64 surveyMs = 5000;
  // The player in use is left for another that plays only once it has been stopped or paused this long:
  // players stop for a moment at a track change of their own (VLC says Stopped for a tenth of a second on
  // each of its two names at every Next, however busy the machine; mpv, Audacious and Quod Libet say
  // nothing), and a user who pauses it means it. 0: at once. The user's own choice (switching
  // cooperation on) takes the player that plays at once.
  qint64 settleMs = 2000;
  // A player the program started that crashed while followed is waited for this long to come back.
  qint64 returnMs = 30000;
  // A write into a file on another computer still running after this long is told on the status line.
  qint64 slowNetworkWriteMs = 5000;
  // A track's file whose work has not moved (no piece read, written or synced) for this long does not
  // answer: the user is told, and the write goes on by itself. The write event's time-out.
  qint64 fileNoAnswerMs = 10000;
};
extern Timing Timings;

// Puts other implementations in place of the session bus and TagLib (nullptr: the real ones). The
// caller keeps ownership.
void SetPlatform(platform::MprisClient* players, trackfile::TrackLyricsStore* files);
// Back to the state before Initialize: tests start each case from here.
void Reset();
// Whether a round of questions to the players is under way (or one more is due after it).
bool Asking();

}  // namespace modiTunes
