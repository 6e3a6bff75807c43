#pragma once

// What the parts of the player bridge share and nobody else uses.

#include "platform/MprisClient.h"
#include "platform/TrackLyricsStore.h"

namespace modiTunes::detail {

platform::MprisClient& Players();
platform::TrackLyricsStore& Files();
// The answer of the last probe; the poll reads the player's state and track from it.
extern platform::PlayerReply LastReply;
// Sends a playback command to the player in use `times` times without waiting; a refused one asks for
// the permission, a failed one says so and ends the sequence.
void SendCommand(const QString& method, int times = 1);
// Changes with every Reset(): an answer that comes after one belongs to a bridge that is gone.
quint64 Generation();

}  // namespace modiTunes::detail
