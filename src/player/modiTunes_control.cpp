// Playback control: stepping tracks, starting playback, play/pause.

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

bool detail::SendCommand(const QString& method) {
  const platform::PlayerReply reply = Players().Command(PlayerBusName, method);
  if (reply.outcome == platform::PlayerReply::Outcome::Refused) {
    iTunesControlPermitted = false;
    RequestPermission();
  }
  return reply.Answered();
}

void PlayerControl(qint64 n) {
  if (n == 0) return;
  const bool startedListening = !Listening;
  if (startedListening) Listen(true);

  if (!iTunesExecuted) {
    modMsg::iTunesNotStarted();
  } else if (!iTunesControllable) {
    if (SearchWindow.cooperationOn && Ask(SearchWindow.continuousTicked))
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
    const QString method = n > 0 ? QStringLiteral("Next") : QStringLiteral("Previous");
    for (qint64 i = 0; i < std::llabs(n); ++i) {
      if (!detail::SendCommand(method)) {
        NotConnected();
        break;
      }
    }
  }

  if (startedListening) Listen(false);
}

void StartPlay() {
  if (!detail::SendCommand(QStringLiteral("Play"))) NotConnected();
}

void TogglePlayPause() {
  if (!detail::SendCommand(QStringLiteral("PlayPause"))) NotConnected();
}

}  // namespace modiTunes
