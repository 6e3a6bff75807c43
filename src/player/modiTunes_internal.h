#pragma once

// What the parts of the player bridge share and nobody else uses.

#include <functional>
#include <memory>
#include <optional>

#include "platform/MprisClient.h"
#include "player/iTunesStatus.h"
#include "trackfile/TrackFile.h"

namespace modiTunes::detail {

platform::MprisClient& Players();
trackfile::TrackLyricsStore& Files();
// The tracks' files as the poll reads them: off the main thread, once per file identity, by TagLib
// (a store put in place for tests takes the writes).
trackfile::TrackTagCache& TrackFiles();
// Puts what was read of the track's file into its record, or, with nothing, that it is being read.
void TakeFile(iTunesStatus& status, const std::optional<trackfile::TrackFileLyrics>& file);
// The record, with its file read when it was still being read (waited for as Await waits, and no longer
// than Timings.fileNoAnswerMs); the new record takes the place of Status when Status was this one. A quit
// meanwhile, or a file that does not answer, leaves it unsettled (still Reading).
std::shared_ptr<iTunesStatus> Settled(const std::shared_ptr<iTunesStatus>& status);
// Waits until `done` holds while the program goes on: timers, the bus, signals, painting and the user's
// input are served, so that menus, keys and other windows work meanwhile (SetLyrics refuses a second
// write). A quit ends the wait; true when `done` holds.
bool Await(const std::function<bool()>& done);
// A write into a track's file as it went, and whether the file lies on another computer.
struct FileWrite {
  trackfile::WriteResult result;
  bool network = false;
  // The file work did not move (nothing read, written or synced) for Timings.fileNoAnswerMs: the wait
  // ended there, and the write, when it had `begun`, goes on by itself; one that had not never begins.
  bool noAnswer = false;
  bool begun = false;
  QString hanging = QString();  // with noAnswer: the file that does not answer, the track's or another on its disk
};
// Writes the lyrics into the file off the main thread, after the work before it on the file's disk (never
// behind another disk's), and hands `ended` how it went, once, through the event loop whatever loop runs
// it: done, or no answer for Timings.fileNoAnswerMs. A write into a file on another computer that runs
// Timings.slowNetworkWriteMs calls `slow` once, while it goes on. A write that ends after its answer did
// (noAnswer) is logged and handed to `late`. False when it could not start (`ended` has run already).
bool WriteTrackFile(const QString& url, const QString& lyrics, const trackfile::FileIdentity& expected,
                    const std::function<void(const FileWrite&)>& ended, const std::function<void()>& slow = {},
                    const std::function<void(const trackfile::WriteResult&)>& late = {});
// The answer of the last probe; the poll reads the player's state and track from it.
extern platform::PlayerReply LastReply;
// Sends a playback command `times` times without waiting, to `player` (empty: the player in use); a
// refused one asks for the permission, a failed one says so and ends the sequence. `done` runs once the
// last one has been answered or one has failed.
// `failed`, when given, is told of a failure in place of the box.
void SendCommand(const QString& method, int times = 1, const QString& player = QString(),
                 const std::function<void()>& done = {}, const std::function<void()>& failed = {});
// Whether the player `name` (its key `owner`, when known) is still on the bus, as its latest listing
// names it: a player that quit or crashed is sent nothing more.
bool OnBus(const QString& name, const QString& owner);
// A pause the program made itself is not the user's: the player it paused stays the player in use while
// another plays, until Release() and until the answers asked for before it have come.
void Hold(const QString& player);
void Release();
// Changes with every Reset(): an answer that comes after one belongs to a bridge that is gone.
quint64 Generation();

// Listening for the length of one write: as Listen(true), but no player is started. A write that finds
// none says so once (its box offers the start, or the status line names the track not written); a start
// of its own beside that would be a player nobody asked for, or a second box after the write's word.
void ListenForWrite();
// A round of questions to the players: now, or right after the one under way.
void AskPlayers();
// The round that a question asked now is answered by.
quint64 NextRound();
// Waits, as Await does, until that round has ended (its answers read), at most a few calls' limits;
// true when it has.
bool AwaitRound(quint64 round);
// What the launch of a player hears of the link (modiTunes_launch.cpp): the players each listing names
// (a player that was not there when the launch was asked for has come), what each probe finds, and the
// player in use as it is chosen (remembered for the next run).
void Listed(const QList<platform::BusPlayer>& players);
void Probed(bool executed);
void Followed(const QString& busName, const QString& desktopEntry);
// The player in use has answered as the one in use (PlayerOwner), chosen anew or kept.
void InUse();
// The player in use by `busName` crashed and its return is waited for: no other is chosen meanwhile.
bool AwaitedBack(const QString& busName);
// No return is waited for any more.
void EndWait();
// Reads what the last run remembered of the player it followed, in the background.
void RecallPlayer();
void ResetLaunch();

}  // namespace modiTunes::detail
