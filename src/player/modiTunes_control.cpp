// Playback control: stepping tracks, starting playback, play/pause.

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "player/modiTunes.h"
#include "player/modiTunes_internal.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"

namespace modiTunes {

namespace {

// A hook that was never set counts as a no, so callers need not test for it first.
bool Ask(const std::function<bool()>& hook) {
  return hook && hook();
}

void NotConnected() {
  modMsg::SimpleError(ProductName() + QStringLiteral("に接続できませんでした。"));
}

}  // namespace

// Each answer calls this again with one less, so 3 sends three commands and the call with 0 runs
// `done`. After a Reset() the chain stops silently: neither `done` nor `failed` runs.
void detail::SendCommand(const QString& method, int times, const QString& player, const std::function<void()>& done,
                         const std::function<void()>& failed) {
  if (times <= 0) {
    if (done) done();
    return;
  }
  // Sent one after another, each once the one before has been answered; the first failure ends them.
  const quint64 generation = Generation();
  // Settled at the first step and passed on, so the later steps stay with this player even if
  // PlayerBusName changes between answers.
  const QString name = player.isEmpty() ? PlayerBusName : player;
  Players().Command(name, method, [method, times, name, done, failed, generation](const platform::PlayerReply& reply) {
    if (generation != Generation()) return;
    if (reply.outcome == platform::PlayerReply::Outcome::Refused) {
      iTunesControlPermitted = false;
      RequestPermission();
    }
    if (!reply.Answered()) {
      if (failed)
        failed();
      else
        NotConnected();
      // Runs after a failure too: `done` means that the sequence is over, not that it succeeded.
      if (done) done();
      return;
    }
    SendCommand(method, times - 1, name, done, failed);
  });
}

// The sign of n gives the direction and its size the number of steps: -3 sends Previous three
// times.
void PlayerControl(qint64 n, const QString& player) {
  if (n == 0) return;
  const QString step = n > 0 ? QStringLiteral("Next") : QStringLiteral("Previous");
  // Capped before the cast to int: 3000000000 becomes 2147483647 instead of wrapping.
  const int times = static_cast<int>(std::min<qint64>(std::llabs(n), INT_MAX));
  // Meant for a player the program has left meanwhile: it goes there, and only there.
  if (!player.isEmpty() && player != PlayerBusName) return detail::SendCommand(step, times, player);
  const bool startedListening = !Listening;
  if (startedListening) Listen(true);

  if (!iTunesExecuted) {
    modMsg::iTunesNotStarted();
  } else if (!iTunesControllable) {
    if (CooperationToggleOn() && Ask(SearchWindow.continuousTicked))
      DebugLog::Event(QStringLiteral("Error"), QStringLiteral("iTunes is not responding; cannot change track"));
    else
      modMsg::SimpleError(ProductName() + QStringLiteral("が応答していません。"),
                          ProductName() + QStringLiteral("でダイアログを表示している場合は閉じてください。"));
  } else if (!Status) {
    modMsg::SimpleError(ProductName() + QStringLiteral("の状況が取得できませんでした。"));
  } else if (Status->PlayerStatus == 0) {
    // From this state any n, forward or back, becomes a single Play; no step is sent.
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("iTunes: PlayerControl: Start playing music..."));
    StartPlay();
  } else {
    if (Ask(SearchWindow.searchRunning) && SearchWindow.cancelSearch) SearchWindow.cancelSearch();
    detail::SendCommand(step, times);
  }

  // Only listening begun by this call is ended here; the commands' answers may still be
  // outstanding.
  if (startedListening) Listen(false);
}

void StartPlay() {
  detail::SendCommand(QStringLiteral("Play"));
}

void TogglePlayPause() {
  detail::SendCommand(QStringLiteral("PlayPause"));
}

}  // namespace modiTunes
