// The player link: choosing, launching and probing the player, and switching the poll on and off.

#include "player/modiTunes.h"

#include <QCoreApplication>
#include <optional>

#include "platform/SessionBus.h"
#include "player/iTunesInfoUpdater.h"
#include "player/modiTunes_internal.h"
#include "player/winAutomationPermission.h"
#include "player/winiTunesOpener.h"
#include "prefs/modPrefs.h"
#include "util/modMsg.h"

namespace modiTunes {

QString PlayerIdentity;
QString PlayerBusName;
iTunesInfoUpdater* Listener = nullptr;
bool Listening = false;
bool iTunesInstalled = false;
bool iTunesExecuted = false;
bool iTunesControllable = false;
bool iTunesControlPermitted = true;
winAutomationPermission* mAutomationPermissionGUI = nullptr;
std::shared_ptr<iTunesStatus> Status;
SearchWindowLink SearchWindow;
Timing Timings;

namespace detail {
platform::PlayerReply LastReply;
}

namespace {

platform::MprisClient* gPlayers = nullptr;
platform::TrackLyricsStore* gFiles = nullptr;

// Keeps the player in use while its name is on the bus; else takes the one that plays, else the
// first in sorted order. A candidate's answer, when one was asked, doubles as the probe.
bool SelectPlayer(std::optional<platform::PlayerReply>* probe) {
  platform::MprisClient& players = detail::Players();
  const QStringList names = players.Players();
  if (names.contains(PlayerBusName)) return true;
  if (names.isEmpty()) return false;
  QString chosen;
  std::optional<platform::PlayerReply> first;
  for (const QString& name : names) {
    platform::PlayerReply reply = players.PlayerProperties(name);
    if (reply.Answered() && reply.properties.value(QStringLiteral("PlaybackStatus")).toString() == "Playing") {
      chosen = name;
      *probe = reply;
      break;
    }
    if (!first) first = reply;
  }
  if (chosen.isEmpty()) {
    chosen = names.first();
    *probe = first;
  }
  const platform::PlayerReply identity = players.Identity(chosen);
  PlayerBusName = chosen;
  PlayerIdentity = identity.Answered() ? identity.value.toString() : QString();
  return true;
}

}  // namespace

platform::MprisClient& detail::Players() {
  static platform::DBusMprisClient sessionPlayers([] { return platform::SessionBus(); });
  platform::MprisClient& players = gPlayers ? *gPlayers : sessionPlayers;
  players.timeoutMs = Timings.callLimitMs;
  return players;
}

platform::TrackLyricsStore& detail::Files() {
  static platform::TagLibLyricsStore tagLib;
  return gFiles ? *gFiles : tagLib;
}

QString ProductName() {
  if (!PlayerIdentity.isEmpty()) return PlayerIdentity;
  return QCoreApplication::translate("modiTunes", "Music", "kProductNameMusic");
}

QString ScriptsProductName() {
  return QStringLiteral("Music Scripts");
}

QString ScriptsProductCaption() {
  return QCoreApplication::translate("modiTunes", "Music Scripts", "kScriptsProductName");
}

bool MusicAppAvailable() {
  return true;
}

void SetPlatform(platform::MprisClient* players, platform::TrackLyricsStore* files) {
  gPlayers = players;
  gFiles = files;
}

void Initialize() {
  delete Listener;
  Listener = new iTunesInfoUpdater();
  std::optional<platform::PlayerReply> unused;
  if (!SelectPlayer(&unused)) PlayerBusName = detail::Players().InstallablePlayers().value(0);
}

void Reset() {
  delete Listener;
  Listener = nullptr;
  delete mAutomationPermissionGUI;
  mAutomationPermissionGUI = nullptr;
  Status.reset();
  detail::TrackFiles().Clear();
  detail::LastReply = {};
  PlayerIdentity.clear();
  PlayerBusName.clear();
  Listening = iTunesInstalled = iTunesExecuted = iTunesControllable = false;
  iTunesControlPermitted = true;
}

void Execute() {
  if (Listening && iTunesExecuted) return;
  platform::MprisClient& players = detail::Players();
  // No player known at all (or no bus): there is no application to launch.
  const QString name = !players.Connected()      ? QString()
                       : PlayerBusName.isEmpty() ? players.InstallablePlayers().value(0)
                                                 : PlayerBusName;
  if (name.isEmpty()) {
    modMsg::SimpleError(ProductName() + QStringLiteral(" を起動できませんでした。"),
                        QStringLiteral("アプリケーションが取得できません。"));
    return;
  }
  if (players.Players().contains(name)) {
    players.Raise(name);
  } else if (!players.Launch(name)) {
    modMsg::iTunesNotInstalled(false);
    return;
  }
  PlayerBusName = name;
  if (!modPrefs::x_if_key.isEmpty()) winiTunesOpener::instance()->Start();
}

bool Listen(bool start) {
  if (!start) {
    Status.reset();
    if (Listener) Listener->stop();
    Listening = false;
    return true;
  }
  iTunesInstalled = true;
  if (!CheckiTunesStatus()) Execute();
  Listening = true;
  if (Listener) Listener->start();
  UpdateStatus();
  return true;
}

bool CheckiTunesStatus() {
  iTunesExecuted = false;
  iTunesControlPermitted = true;
  iTunesControllable = false;
  detail::LastReply = {};
  std::optional<platform::PlayerReply> probe;
  iTunesExecuted = SelectPlayer(&probe);
  if (!iTunesExecuted) return false;

  const platform::PlayerReply reply = probe ? *probe : detail::Players().PlayerProperties(PlayerBusName);
  detail::LastReply = reply;
  qint64 period = Timings.answeredMs;
  switch (reply.outcome) {
    case platform::PlayerReply::Outcome::Failed: period = Timings.failedMs; break;
    case platform::PlayerReply::Outcome::Refused:
      iTunesControlPermitted = false;
      iTunesControllable = true;
      RequestPermission();
      period = Timings.emptyMs;
      break;
    case platform::PlayerReply::Outcome::Answered:
      iTunesControllable = true;
      if (reply.properties.isEmpty()) period = Timings.emptyMs;
      break;
  }
  if (Listener) Listener->setInterval(static_cast<int>(period));
  return iTunesExecuted && iTunesInstalled;
}

void RequestPermission() {
  if (!mAutomationPermissionGUI) mAutomationPermissionGUI = new winAutomationPermission();
  if (!mAutomationPermissionGUI->isVisible()) mAutomationPermissionGUI->show();
}

}  // namespace modiTunes
