#pragma once

// What the parts of the player bridge share and nobody else uses.

#include "platform/MprisClient.h"
#include "platform/TrackLyricsStore.h"

namespace modiTunes::detail {

platform::MprisClient& Players();
platform::TrackLyricsStore& Files();
// The answer of the last probe; the poll reads the player's state and track from it.
extern platform::PlayerReply LastReply;
// Sends a playback command to the player in use; a refused one asks for the permission.
bool SendCommand(const QString& method);

}  // namespace modiTunes::detail
