#pragma once

// The music-player bridge, as far as the dialogs need it: the player's display name and its launch.
// The bridge itself fills in the player in use.

#include <QString>

namespace modiTunes {

// Display name (MPRIS Identity) and bus name of the player in use; empty while none is known.
extern QString PlayerIdentity;
extern QString PlayerBusName;

// The player's display name: its identity, or "Music" while no player is known.
QString ProductName();
// The name of the program's player scripts.
QString ScriptsProductName();
// Asks the session bus to start the player in use; returns at once. Without a known player it shows
// an error, and a player the bus cannot start counts as not installed.
void Execute();

}  // namespace modiTunes
