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

bool Ask(const std::function<bool()>& hook) {
  return hook && hook();
}

void NotConnected() {
  modMsg::SimpleError(ProductName() + QStringLiteral("に接続できませんでした。"));
}

}  // namespace

void detail::SendCommand(const QString& method, int times) {
  if (times <= 0) return;
  // Sent one after another, each once the one before has been answered; the first failure ends them.
  const quint64 generation = Generation();
  Players().Command(PlayerBusName, method, [method, times, generation](const platform::PlayerReply& reply) {
    if (generation != Generation()) return;
    if (reply.outcome == platform::PlayerReply::Outcome::Refused) {
      iTunesControlPermitted = false;
      RequestPermission();
    }
    if (!reply.Answered()) return NotConnected();
    SendCommand(method, times - 1);
  });
}

void PlayerControl(qint64 n) {
  if (n == 0) return;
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
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("iTunes: PlayerControl: Start playing music..."));
    StartPlay();
  } else {
    if (Ask(SearchWindow.searchRunning) && SearchWindow.cancelSearch) SearchWindow.cancelSearch();
    detail::SendCommand(n > 0 ? QStringLiteral("Next") : QStringLiteral("Previous"),
                        static_cast<int>(std::min<qint64>(std::llabs(n), INT_MAX)));
  }

  if (startedListening) Listen(false);
}

void StartPlay() {
  detail::SendCommand(QStringLiteral("Play"));
}

void TogglePlayPause() {
  detail::SendCommand(QStringLiteral("PlayPause"));
}

}  // namespace modiTunes
