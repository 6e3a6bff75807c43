#pragma once

// The player state and current track as one poll of the player found them.

#include <QString>
#include <QtGlobal>

#include "trackfile/TrackFile.h"

class iTunesStatus {
 public:
  iTunesStatus() = default;
  explicit iTunesStatus(qint64 playerStatus) : PlayerStatus(playerStatus) {}

  QString Artist;
  qint64 ID = 0;  // stable id of the track, from the player's track id and the track's address
  QString Lyrics;
  bool LyricsAvailable = false;  // the track's file can take lyrics
  qint64 PlayerStatus = 1;       // 0 stopped, 1 playing, 2 paused (3 and 4 never occur here)
  QString Title;
  // The track's address (xesam:url): lyrics are read from and written into the file it names.
  QString Url;
  // Why the track cannot carry lyrics while LyricsAvailable is false; Reading while its file is being
  // read off the main thread, when neither is known yet.
  trackfile::NoLyricsBecause CannotCarryBecause = trackfile::NoLyricsBecause::NotLocal;
  // What in the file keeps lyrics out, in the user's language, where the reason names it (a tag, a damaged
  // structure); else empty.
  QString CannotCarryDetail;
  // The file at Url when lyrics began to be fetched for this track; a write goes only into that very
  // file. Unknown: not recorded, nothing to compare.
  trackfile::FileIdentity File;
  // The player the record is of: its bus name and its key (its process, else its connection); empty in
  // a record no player gave.
  QString Player;
  QString PlayerOwner;

  // Whether the two records are of one player; a record no player gave is of any.
  bool SamePlayer(const iTunesStatus& other) const {
    if (Player.isEmpty() || other.Player.isEmpty()) return true;
    return Player == other.Player || (!PlayerOwner.isEmpty() && PlayerOwner == other.PlayerOwner);
  }
};
