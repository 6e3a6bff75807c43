// The player link: choosing, launching and probing the player, and switching the poll on and off.

#include "player/modiTunes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/DesktopPlayers.h"
#include "platform/SessionBus.h"
#include "player/iTunesInfoUpdater.h"
#include "player/modiTunes_internal.h"
#include "player/winAutomationPermission.h"
#include "player/winiTunesOpener.h"
#include "prefs/modPrefs.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"

namespace modiTunes {

QString PlayerIdentity;
QString PlayerBusName;
QString PlayerOwner;
QString PlayerDesktopEntry;
iTunesInfoUpdater* Listener = nullptr;
bool Listening = false;
bool iTunesInstalled = false;
bool iTunesExecuted = false;
bool iTunesControllable = false;
bool iTunesControlPermitted = true;
winAutomationPermission* mAutomationPermissionGUI = nullptr;
std::shared_ptr<iTunesStatus> Status;
SearchWindowControls SearchWindow;
Timing Timings;

namespace detail {
platform::PlayerReply LastReply;
}

namespace {

platform::MprisClient* gPlayers = nullptr;
trackfile::TrackLyricsStore* gFiles = nullptr;

// What the players last told, kept between their answers: the readers below use it and never ask the
// bus on the spot. One round of questions runs at a time; one asked for meanwhile follows it.
struct Answers {
  bool listed = false;             // the bus has named its players at least once
  QStringList names;               // the players on the bus at its last answer, one name each
  QHash<QString, QString> owners;  // their connections, by those names
  QString replyFor;                // whose answer `reply` is
  platform::PlayerReply reply;
  bool asking = false;
  bool again = false;
  bool applying = false;    // an answer is being read into the flags and Status: it asks nothing itself
  quint64 generation = 0;   // Reset() drops the answers still on their way
  quint64 rounds = 0;       // rounds started so far
  quint64 listedRound = 0;  // the round whose listing `names` is
  // Listening began before the bus had named its players: its first listing decides the launch.
  bool launchIfAbsent = false;
  // A player announced a change (or came or left) since the other players were last asked whether they
  // play; when they were asked.
  bool announced = false;
  QElapsedTimer surveyed;
  // Since when (on `clock`) the player in use, `quietOwner`, has been seen stopped or paused without a
  // word of playing since; -1 while it plays. A round asked once the settle has passed may leave it.
  qint64 quietSince = -1;
  QString quietOwner;
  qint64 settleArmedFor = -1;  // the quietSince for which a round is due when the settle will have passed
  // Listening has just been switched on, the user's choice: the rounds up to this one take the player
  // that plays now, without a settle.
  quint64 chooseUntilRound = 0;
  QElapsedTimer clock;  // the times above, and when each round was asked
  // Since when (on `clock`, as their answers came) the players, by their keys, have been seen stopped or
  // paused: one seen playing again asked that long after was set playing by the user.
  QHash<QString, qint64> quietFrom;
  quint64 finished = 0;            // the last round that has ended
  QHash<QString, QString> titles;  // the players' entries' names, by entry (empty: none installed)
};
Answers gAnswers;

// The player the program paused for a write: kept in use until it is resumed, and for the rounds of
// questions that began before that, whose answers may still say paused.
struct Hold {
  QString player;
  bool on = false;
  quint64 untilRound = 0;
};
Hold gHold;

bool Held(const QString& name, quint64 round) {
  return !gHold.player.isEmpty() && name == gHold.player && (gHold.on || round <= gHold.untilRound);
}

void Finish(quint64 generation);
void Ask();

// The player's display name, asked once per player chosen; its answer comes in with the name's.
void AskIdentity(const QString& name, const platform::PlayerReply& reply, quint64 generation) {
  detail::Players().Identity(name, [name, reply, generation](const platform::PlayerReply& identity) {
    if (generation != gAnswers.generation) return;
    PlayerBusName = name;
    PlayerOwner = gAnswers.owners.value(name);
    gAnswers.quietSince = -1;
    PlayerIdentity = identity.Answered() ? identity.value.toString() : QString();
    // Where to start it from once it has quit.
    const QString entry = identity.properties.value(QStringLiteral("DesktopEntry")).toString();
    PlayerDesktopEntry = platform::DesktopPlayers::ValidName(entry) ? entry : QString();
    detail::Followed(name, PlayerDesktopEntry);
    gAnswers.replyFor = name;
    gAnswers.reply = reply;
    // One name for one player on every line: its entry's, in the desktop's language, as its launch named
    // it, before its own.
    if (PlayerDesktopEntry.isEmpty()) return Finish(generation);
    if (const auto known = gAnswers.titles.constFind(PlayerDesktopEntry); known != gAnswers.titles.cend()) {
      if (!known->isEmpty()) PlayerIdentity = *known;
      return Finish(generation);
    }
    const QString desktopEntry = PlayerDesktopEntry;
    platform::DesktopPlayers::FindTitle(desktopEntry, QCoreApplication::instance(),
                                        [desktopEntry, generation](const QString& title) {
                                          if (generation != gAnswers.generation) return;
                                          gAnswers.titles.insert(desktopEntry, title);
                                          if (!title.isEmpty() && PlayerDesktopEntry == desktopEntry)
                                            PlayerIdentity = title;
                                          Finish(generation);
                                        });
  });
}

bool Plays(const platform::PlayerReply& reply) {
  return reply.Answered() && reply.properties.value(QStringLiteral("PlaybackStatus")).toString() == "Playing";
}

// Takes in what the player `owner` answered to a round asked at `askedAt`: true when it plays after it
// was seen stopped or paused for the settle or longer, which a player's own moment of Stopped between
// tracks never is: the user set it playing.
bool Observe(const QString& owner, const platform::PlayerReply& reply, qint64 askedAt) {
  if (owner.isEmpty() || !reply.Answered()) return false;
  if (!Plays(reply)) {
    if (!gAnswers.quietFrom.contains(owner)) gAnswers.quietFrom.insert(owner, gAnswers.clock.elapsed());
    return false;
  }
  const auto quiet = gAnswers.quietFrom.constFind(owner);
  if (quiet == gAnswers.quietFrom.cend()) return false;
  const bool resumed = askedAt - *quiet >= Timings.settleMs;
  gAnswers.quietFrom.erase(quiet);
  return resumed;
}

// Whether the players other than the one in use are to be asked if they play: when one of them has
// announced a change, and now and then for players that announce nothing (a player that never answers
// is not asked every second).
bool SurveyDue() {
  const bool announced = std::exchange(gAnswers.announced, false);
  if (!announced && gAnswers.surveyed.isValid() && gAnswers.surveyed.elapsed() < Timings.surveyMs) return false;
  gAnswers.surveyed.start();
  return true;
}

// Whether the player in use, which does not play, may be left for one that does, in round `round` asked
// at `askedAt`: once it has stayed stopped or paused for the settle, from the first answer that said so
// to a question asked that long after it, whatever the answers' delays. Else a round is asked for when
// the settle will have passed.
bool Settled(const QString& owner, quint64 round, qint64 askedAt, quint64 generation) {
  if (round <= gAnswers.chooseUntilRound || Timings.settleMs <= 0) return true;
  const qint64 now = gAnswers.clock.elapsed();
  if (gAnswers.quietSince < 0 || gAnswers.quietOwner != owner) {
    gAnswers.quietSince = now;
    gAnswers.quietOwner = owner;
  }
  if (askedAt - gAnswers.quietSince >= Timings.settleMs) return true;
  if (std::exchange(gAnswers.settleArmedFor, gAnswers.quietSince) != gAnswers.quietSince) {
    const qint64 wait = std::max<qint64>(1, gAnswers.quietSince + Timings.settleMs - now);
    QTimer::singleShot(int(wait), QCoreApplication::instance(), [generation] {
      if (generation != gAnswers.generation) return;
      gAnswers.announced = true;  // the others are asked then, as after a change they announced
      Ask();
    });
  }
  return false;
}

// The player in use stays in use, with this answer as the probe's.
void Keep(const QString& name, const platform::PlayerReply& reply, quint64 generation) {
  if (PlayerIdentity.isEmpty()) return AskIdentity(name, reply, generation);
  detail::InUse();
  gAnswers.replyFor = name;
  gAnswers.reply = reply;
  Finish(generation);
}

// Takes the candidate the user has just set playing after a pause or a stop, else the first in sorted
// order that plays (with `resumedOnly`, only the one set playing); when none does, the player in use
// `current` stays (with its answer `currentReply`), or without one, the first that answered. All
// candidates are asked at once, in the round asked at `askedAt`; one that stays silent past the time
// limit is passed over in favour of one that answered. A candidate's answer doubles as the probe.
void SelectPlayer(const QStringList& names, quint64 generation, qint64 askedAt, const QString& current = QString(),
                  const platform::PlayerReply& currentReply = {}, bool resumedOnly = false) {
  struct Round {
    QStringList names;
    QList<platform::PlayerReply> replies;
    qsizetype open = 0;
  };
  auto round = std::make_shared<Round>();
  round->names = names;
  round->replies.resize(names.size());
  round->open = names.size();
  for (qsizetype i = 0; i < names.size(); ++i) {
    detail::Players().PlayerProperties(names[i], [round, i, generation, askedAt, current, currentReply,
                                                  resumedOnly](const platform::PlayerReply& reply) {
      if (generation != gAnswers.generation) return;
      round->replies[i] = reply;
      if (--round->open > 0) return;
      qsizetype chosen = -1;
      for (qsizetype k = 0; k < round->names.size(); ++k)
        if (Observe(gAnswers.owners.value(round->names[k]), round->replies[k], askedAt)) chosen = k;
      if (chosen >= 0 && !current.isEmpty())
        DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Following ") + round->names[chosen] +
                                                          QStringLiteral(", which the user set playing"));
      if (resumedOnly && chosen < 0) return Keep(current, currentReply, generation);
      if (chosen >= 0) return AskIdentity(round->names[chosen], round->replies[chosen], generation);
      for (qsizetype k = 0; k < round->names.size() && chosen < 0; ++k)
        if (Plays(round->replies[k])) chosen = k;
      if (chosen < 0 && !current.isEmpty()) return Keep(current, currentReply, generation);
      if (chosen >= 0 && !current.isEmpty())
        DebugLog::Event(QStringLiteral("Checkpoint"),
                        QStringLiteral("Following ") + round->names[chosen] + QStringLiteral(", which plays"));
      for (qsizetype k = 0; k < round->names.size() && chosen < 0; ++k)
        if (round->replies[k].outcome != platform::PlayerReply::Outcome::Failed) chosen = k;
      if (chosen < 0) chosen = 0;
      AskIdentity(round->names[chosen], round->replies[chosen], generation);
    });
  }
}

// One name for each player on the bus: the player in use keeps its name, or takes another name of its
// connection when it gave that one up (the same player, not a switch); the others go by their first.
QStringList Take(const QList<platform::BusPlayer>& players) {
  gAnswers.owners.clear();
  QStringList names;
  for (const platform::BusPlayer& player : players) {
    QString name = player.names.value(0);
    const bool inUse = !PlayerBusName.isEmpty() && ((!PlayerOwner.isEmpty() && player.owner == PlayerOwner) ||
                                                    player.names.contains(PlayerBusName));
    if (inUse) {
      if (player.names.contains(PlayerBusName)) name = PlayerBusName;
      PlayerBusName = name;
      PlayerOwner = player.owner;
    }
    names << name;
    gAnswers.owners.insert(name, player.owner);
  }
  // Players gone from the bus are forgotten.
  for (auto it = gAnswers.quietFrom.begin(); it != gAnswers.quietFrom.end();)
    it = std::find(gAnswers.owners.cbegin(), gAnswers.owners.cend(), it.key()) == gAnswers.owners.cend()
             ? gAnswers.quietFrom.erase(it)
             : std::next(it);
  return names;
}

// The player in use asked for its state while the bus names its players: the round waits for both at
// once, not for one after the other. Its answer stands where the listing shows the player in use under the
// name and in the process it was asked in; otherwise it is dropped and the player asked again.
struct EarlyState {
  QString name;
  QString owner;
  bool arrived = false;
  platform::PlayerReply reply;
  std::function<void(const platform::PlayerReply&)> then;
};

std::shared_ptr<EarlyState> AskStateEarly() {
  // Only a player the last listing named: one that has gone is not asked.
  if (PlayerBusName.isEmpty() || !gAnswers.listed || !gAnswers.names.contains(PlayerBusName)) return nullptr;
  auto early = std::make_shared<EarlyState>();
  early->name = PlayerBusName;
  early->owner = PlayerOwner;
  detail::Players().PlayerProperties(PlayerBusName, [early](const platform::PlayerReply& reply) {
    early->arrived = true;
    early->reply = reply;
    if (const auto then = std::exchange(early->then, nullptr)) then(reply);
  });
  return early;
}

// One round: the names on the bus with, beside them, the player in use; every candidate once the names are in,
// when one has to be chosen.
void Ask() {
  if (gAnswers.applying) return;
  if (gAnswers.asking) {
    gAnswers.again = true;
    return;
  }
  gAnswers.asking = true;
  const quint64 generation = gAnswers.generation;
  const quint64 round = ++gAnswers.rounds;
  if (!gAnswers.clock.isValid()) gAnswers.clock.start();
  const qint64 askedAt = gAnswers.clock.elapsed();
  // A player that says it changed, or that comes onto the bus or leaves it, is asked about at once.
  detail::Players().Watch([] {
    gAnswers.announced = true;
    Ask();
  });
  const std::shared_ptr<EarlyState> early = AskStateEarly();
  detail::Players().Players([generation, round, askedAt, early](bool answered,
                                                                const QList<platform::BusPlayer>& players) {
    if (generation != gAnswers.generation) return;
    // A bus that does not answer names no player.
    gAnswers.listed = true;
    gAnswers.listedRound = round;
    const QStringList names = Take(answered ? players : QList<platform::BusPlayer>());
    gAnswers.names = names;
    detail::Listed(answered ? players : QList<platform::BusPlayer>());
    if (!answered) return Finish(generation);
    if (names.contains(PlayerBusName)) {
      // The player in use is kept while it plays or while no other does: one stopped or paused past the
      // settle does not hold the program while another plays, unless the program paused it itself.
      const QString name = PlayerBusName;
      const QString owner = PlayerOwner;
      const auto withState = [name, owner, names, generation, round, askedAt](const platform::PlayerReply& reply) {
        if (generation != gAnswers.generation) return;
        QStringList others = names;
        others.removeAll(name);
        const bool plays = Plays(reply);
        if (plays) gAnswers.quietSince = -1;
        Observe(owner, reply, askedAt);
        if (others.isEmpty() || Held(name, round)) return Keep(name, reply, generation);
        // While it plays, another that announced a change is followed when the user set it playing.
        if (plays)
          return std::exchange(gAnswers.announced, false) ? SelectPlayer(others, generation, askedAt, name, reply, true)
                                                          : Keep(name, reply, generation);
        // The user's own choice (listening switched on, a write asked for) takes the one that plays.
        if (!Settled(owner, round, askedAt, generation) || !(round <= gAnswers.chooseUntilRound || SurveyDue()))
          return Keep(name, reply, generation);
        SelectPlayer(others, generation, askedAt, name, reply);
      };
      if (!early || early->name != name || early->owner != owner)
        detail::Players().PlayerProperties(name, withState);
      else if (early->arrived)
        withState(early->reply);
      else
        early->then = withState;
    } else if (detail::AwaitedBack(PlayerBusName)) {
      // The player in use crashed: while its return is waited for, no other takes its place.
      Finish(generation);
    } else if (!names.isEmpty()) {
      SelectPlayer(names, generation, askedAt);
    } else if (PlayerBusName.isEmpty()) {
      // No player runs: the one the bus can start is the one to launch.
      detail::Players().InstallablePlayers([generation](bool, const QStringList& installable) {
        if (generation != gAnswers.generation) return;
        if (PlayerBusName.isEmpty()) PlayerBusName = installable.value(0);
        Finish(generation);
      });
    } else {
      Finish(generation);
    }
  });
}

// A round has ended: while listening, its answer is the poll's.
void Finish(quint64 generation) {
  if (generation != gAnswers.generation) return;
  gAnswers.asking = false;
  gAnswers.finished = gAnswers.rounds;
  if (Listening) {
    gAnswers.applying = true;
    UpdateStatus();
    gAnswers.applying = false;
  }
  // The first listing after listening began names no player: as when it began with none, it is launched.
  if (std::exchange(gAnswers.launchIfAbsent, false) && Listening && !iTunesExecuted) Execute();
  if (std::exchange(gAnswers.again, false)) Ask();
}

}  // namespace

platform::MprisClient& detail::Players() {
  static platform::DBusMprisClient sessionPlayers([] { return platform::SessionBus(); });
  platform::MprisClient& players = gPlayers ? *gPlayers : sessionPlayers;
  players.timeoutMs = Timings.callLimitMs;
  return players;
}

trackfile::TrackLyricsStore& detail::Files() {
  static trackfile::TagLibLyricsStore tagLib;
  return gFiles ? *gFiles : tagLib;
}

quint64 detail::Generation() {
  return gAnswers.generation;
}

bool Asking() {
  return gAnswers.asking;
}

quint64 detail::NextRound() {
  return gAnswers.rounds + 1;
}

bool detail::AwaitRound(quint64 round) {
  if (gAnswers.finished >= round) return true;
  // Each of its questions has its limit; a round never takes longer than a few of them.
  bool late = false;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [&late] { late = true; });
  limit.start(int(4 * Timings.callLimitMs));
  const quint64 generation = gAnswers.generation;
  detail::Await([&] { return late || generation != gAnswers.generation || gAnswers.finished >= round; });
  return gAnswers.finished >= round;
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

bool CooperationToggleOn() {
  return SearchWindow.toggleOn;
}

void SetPlatform(platform::MprisClient* players, trackfile::TrackLyricsStore* files) {
  gPlayers = players;
  gFiles = files;
}

void Initialize() {
  delete Listener;
  Listener = new iTunesInfoUpdater();
  detail::RecallPlayer();
  // The players are asked in the background: the start-up goes on without waiting for them.
  Ask();
}

void detail::AskPlayers() {
  Ask();
}

void Reset() {
  delete Listener;
  Listener = nullptr;
  delete mAutomationPermissionGUI;
  mAutomationPermissionGUI = nullptr;
  Status.reset();
  detail::TrackFiles().Clear();
  detail::LastReply = {};
  const quint64 generation = gAnswers.generation + 1;
  gAnswers = {};
  gAnswers.generation = generation;
  detail::ResetLaunch();
  gHold = {};
  PlayerIdentity.clear();
  PlayerBusName.clear();
  PlayerOwner.clear();
  PlayerDesktopEntry.clear();
  Listening = iTunesInstalled = iTunesExecuted = iTunesControllable = false;
  iTunesControlPermitted = true;
}

namespace {

// Switches the poll on; with `launch`, a player is started when none runs.
void StartListening(bool launch) {
  iTunesInstalled = true;
  gAnswers.chooseUntilRound = gAnswers.rounds + 1;
  if (!CheckiTunesStatus()) {
    if (launch) Execute();
  } else if (!gAnswers.listed) {
    gAnswers.launchIfAbsent = launch;
  }
  Listening = true;
  if (Listener) Listener->start();
  UpdateStatus();
}

}  // namespace

bool Listen(bool start) {
  if (!start) {
    gAnswers.launchIfAbsent = false;
    detail::EndWait();
    Status.reset();
    if (Listener) Listener->stop();
    Listening = false;
    return true;
  }
  StartListening(true);
  return true;
}

void detail::ListenForWrite() {
  StartListening(false);
}

bool CheckiTunesStatus() {
  iTunesExecuted = false;
  iTunesControlPermitted = true;
  iTunesControllable = false;
  detail::LastReply = {};
  Ask();
  // Without a bus no player runs. Until the bus has named its players they count as running and silent;
  // the answer decides.
  iTunesExecuted = detail::Players().Connected() && (!gAnswers.listed || !gAnswers.names.isEmpty());
  detail::Probed(iTunesExecuted);
  if (!iTunesExecuted) return false;

  // The player in use before its first answer, or one still to be chosen, has not answered yet.
  const bool answered = gAnswers.listed && gAnswers.replyFor == PlayerBusName && gAnswers.names.contains(PlayerBusName);
  const platform::PlayerReply reply = answered ? gAnswers.reply : platform::PlayerReply{};
  detail::LastReply = reply;
  qint64 period = Timings.answeredMs;
  switch (reply.outcome) {
    // A player the program launched may take its name before it answers: it is asked again soon.
    case platform::PlayerReply::Outcome::Failed: period = Launching() ? Timings.answeredMs : Timings.failedMs; break;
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

bool detail::OnBus(const QString& name, const QString& owner) {
  if (!gAnswers.listed) return true;
  if (!owner.isEmpty())
    return std::find(gAnswers.owners.cbegin(), gAnswers.owners.cend(), owner) != gAnswers.owners.cend();
  return gAnswers.names.contains(name);
}

void detail::Hold(const QString& player) {
  gHold = {player, true, 0};
}

void detail::Release() {
  gHold.on = false;
  gHold.untilRound = gAnswers.rounds;
}

void RequestPermission() {
  if (!mAutomationPermissionGUI) mAutomationPermissionGUI = new winAutomationPermission();
  if (!mAutomationPermissionGUI->isVisible()) mAutomationPermissionGUI->show();
}

}  // namespace modiTunes
