// Launching the player: which one, starting it by the bus or from its desktop entry, hearing whether it
// comes, and telling the user at once when it does not. The player last followed is remembered for the
// next run.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/DesktopPlayers.h"
#include "platform/StateFile.h"
#include "player/modiTunes.h"
#include "player/modiTunes_internal.h"
#include "player/winiTunesOpener.h"
#include "prefs/modPrefs.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"

namespace modiTunes {

namespace {

namespace DesktopPlayers = platform::DesktopPlayers;

const QString kRememberedEntry = QStringLiteral("player_desktop_entry");
const QString kRememberedBusName = QStringLiteral("player_bus_name");
// A player still starting uses the processor; one that has started and waits uses next to none. Looked at
// over this long, and counted as busy above this share of it.
constexpr int kBusyLookMs = 500;
constexpr qint64 kBusyCpuMs = kBusyLookMs / 5;

// One way to start a player.
struct Target {
  enum class Kind { Bus, Entry };
  Kind kind = Kind::Entry;
  QString name;   // its bus name, or its desktop entry's
  QString title;  // the name the user knows it by; empty where none is known before it answers
};

// The launch the program asked for. Until the player comes onto the bus, or every way to start one has
// failed, the player is on its way: its absence from the bus says nothing.
struct Launch {
  bool active = false;
  bool came = false;    // it came onto the bus, and no probe has seen a player running since
  quint64 attempt = 0;  // changes with each player started: late answers about the one before are dropped
  Target current;
  QList<Target> rest;  // the ways not tried yet
  QStringList before;  // the players on the bus when it was asked for (their keys)
  QPointer<DesktopPlayers::Process> process;
  DesktopPlayers::AddOn addOn;
  QElapsedTimer started;
  qint64 cpuMs = -1;  // the player's processor time at the last look
  QTimer* limit = nullptr;
};
Launch gLaunch;
// What failed in this run is not tried again.
QStringList gFailedEntries;
QStringList gFailedBusNames;
// The player followed last, as the last run left it.
QString gRememberedEntry;
QString gRememberedBusName;
// The boxes that tell of launches, one after another.
QList<std::function<void()>> gTells;
bool gTelling = false;

bool Current(quint64 attempt, quint64 generation) {
  return generation == detail::Generation() && attempt == gLaunch.attempt && gLaunch.active;
}

// The name the user knows the player by: its entry's or its own, else the last part of its bus name,
// which MPRIS makes the player's name ("vlc" of org.mpris.MediaPlayer2.vlc).
QString TitleOf(const Target& target) {
  if (!target.title.isEmpty()) return target.title;
  if (target.kind == Target::Kind::Bus) {
    const QString suffix = target.name.mid(QStringLiteral("org.mpris.MediaPlayer2.").size()).section(u'.', 0, 0);
    if (!suffix.isEmpty()) return suffix;
  }
  return ProductName();
}

void Tell(std::function<void()> tell) {
  gTells << std::move(tell);
  if (std::exchange(gTelling, true)) return;
  while (!gTells.isEmpty()) gTells.takeFirst()();
  gTelling = false;
}

// The launch cannot be made: cooperation ends, then the user is told.
void Refuse(std::function<void()> tell) {
  if (SearchWindow.launchRefused) SearchWindow.launchRefused();
  Tell(std::move(tell));
}

void Stop() {
  if (gLaunch.limit) gLaunch.limit->stop();
  if (gLaunch.process) {
    QObject::disconnect(gLaunch.process, nullptr, QCoreApplication::instance(), nullptr);
    gLaunch.process->LetGo();
  }
  gLaunch.process = nullptr;
}

// The launch is under way: the hidden web window starts too, when its key is set.
void Opened() {
  if (!modPrefs::x_if_key.isEmpty()) winiTunesOpener::instance()->Start();
}

void Try(QList<Target> targets);

enum class Failure { QuitAtStart, NoMpris, CannotStart };

// The player started did not come: the next way is tried, and the user is told of this one.
void Failed(Failure failure, const QString& said = QString(), int exitCode = -1, int signal = -1) {
  const Target failed = gLaunch.current;
  const DesktopPlayers::AddOn addOn = gLaunch.addOn;
  Stop();
  (failed.kind == Target::Kind::Entry ? gFailedEntries : gFailedBusNames) << failed.name;
  const QString player = TitleOf(failed);
  const QString instead = gLaunch.rest.isEmpty() ? QString() : TitleOf(gLaunch.rest.first());
  const auto tell = [failure, player, said, exitCode, signal, addOn, instead] {
    using Kind = DesktopPlayers::AddOn::Kind;
    switch (failure) {
      case Failure::QuitAtStart: return modMsg::PlayerQuitAtStart(player, said, exitCode, signal, instead);
      case Failure::NoMpris:
        return modMsg::PlayerSpeaksNoMpris(player, addOn.kind == Kind::Package ? addOn.name : QString(),
                                           addOn.kind == Kind::Plugin ? addOn.name : QString(), instead);
      case Failure::CannotStart: return modMsg::PlayerCannotStart(player, said, instead);
    }
  };
  if (gLaunch.rest.isEmpty()) {
    gLaunch.active = false;
    return Refuse(tell);
  }
  // The next one starts while the user reads of this one.
  Try(gLaunch.rest);
  Tell(tell);
}

// The player started has come onto the bus.
void Came() {
  DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("The player started came onto the bus after ") +
                                                    QString::number(gLaunch.started.elapsed()) + QStringLiteral(" ms"));
  Stop();
  gLaunch.active = false;
  gLaunch.came = true;
}

// The time a player needs to come has passed: one busy starting gets more, up to the longest wait.
void LimitReached(quint64 attempt, quint64 generation) {
  if (!Current(attempt, generation)) return;
  const qint64 cpu = gLaunch.process ? gLaunch.process->CpuMs() : -1;
  const bool busy = cpu >= 0 && (gLaunch.cpuMs < 0 || cpu - gLaunch.cpuMs >= kBusyCpuMs);
  const qint64 left = Timings.launchLimitMaxMs - gLaunch.started.elapsed();
  if (busy && left > 0) {
    gLaunch.cpuMs = cpu;
    gLaunch.limit->start(static_cast<int>(std::min<qint64>(kBusyLookMs, left)));
    return;
  }
  DebugLog::Event(QStringLiteral("Error"), TitleOf(gLaunch.current) + QStringLiteral(" did not come onto the bus in ") +
                                               QString::number(gLaunch.started.elapsed()) + QStringLiteral(" ms"));
  Failed(Failure::NoMpris);
}

void ArmLimit(qint64 ms) {
  if (!gLaunch.limit) {
    gLaunch.limit = new QTimer(QCoreApplication::instance());
    gLaunch.limit->setSingleShot(true);
  }
  QObject::disconnect(gLaunch.limit, nullptr, nullptr, nullptr);
  const quint64 attempt = gLaunch.attempt;
  const quint64 generation = detail::Generation();
  QObject::connect(gLaunch.limit, &QTimer::timeout, [attempt, generation] { LimitReached(attempt, generation); });
  gLaunch.limit->start(static_cast<int>(std::max<qint64>(1, ms)));
}

// Asks the bus to start the player; its answer, or the player's name coming onto the bus, brings a new
// round of questions at once.
void StartByBus(const QString& name) {
  const quint64 attempt = gLaunch.attempt;
  const quint64 generation = detail::Generation();
  ArmLimit(Timings.launchLimitMaxMs);
  detail::Players().Launch(name, Timings.launchLimitMaxMs + Timings.callLimitMs,
                           [name, attempt, generation](bool started, const QString& error) {
                             if (generation != detail::Generation()) return;
                             if (!started && Current(attempt, generation)) {
                               DebugLog::Event(QStringLiteral("Error"), QStringLiteral("The bus could not start ") +
                                                                            name + QStringLiteral(": ") + error);
                               return Failed(Failure::QuitAtStart, error);
                             }
                             detail::AskPlayers();
                           });
  Opened();
}

void StartFromEntry(const Target& target) {
  const quint64 attempt = gLaunch.attempt;
  const quint64 generation = detail::Generation();
  DesktopPlayers::Start(
      target.name, QCoreApplication::instance(), [attempt, generation](const DesktopPlayers::Launch& launch) {
        if (!Current(attempt, generation)) {
          if (launch.process) launch.process->LetGo();
          return;
        }
        using Outcome = DesktopPlayers::Launch::Outcome;
        switch (launch.outcome) {
          case Outcome::Launched: {
            DebugLog::Event(QStringLiteral("Checkpoint"),
                            QStringLiteral("Started the player from its desktop entry ") + launch.entry.name);
            gLaunch.process = launch.process;
            gLaunch.addOn = launch.addOn;
            gLaunch.started.start();
            QObject::connect(launch.process, &DesktopPlayers::Process::Ended, QCoreApplication::instance(),
                             [attempt, generation](int exitCode, int signal, bool leftBehind) {
                               if (!Current(attempt, generation)) return;
                               const QString said = gLaunch.process ? gLaunch.process->Said() : QString();
                               if (leftBehind) {
                                 // It has gone into the background: what it left is waited for as the player.
                                 DebugLog::Event(QStringLiteral("Checkpoint"),
                                                 QStringLiteral("The player started went on in the background"));
                                 return;
                               }
                               DebugLog::Event(
                                   QStringLiteral("Error"),
                                   TitleOf(gLaunch.current) + QStringLiteral(" ended as it started (") +
                                       (signal > 0 ? QStringLiteral("signal ") + QString::number(signal)
                                                   : QStringLiteral("exit code ") + QString::number(exitCode)) +
                                       QStringLiteral(")"));
                               Failed(Failure::QuitAtStart, said, exitCode, signal);
                             });
            ArmLimit(Timings.launchLimitMs);
            return Opened();
          }
          case Outcome::Failed:
            DebugLog::Event(QStringLiteral("Error"),
                            QStringLiteral("Could not start the player from its desktop entry ") + launch.entry.name +
                                QStringLiteral(": ") + launch.error);
            return Failed(Failure::CannotStart, launch.error);
          case Outcome::NoneInstalled:
            // Gone since it was found: the next one, without a word.
            gFailedEntries << launch.entry.name;
            if (gLaunch.rest.isEmpty()) {
              gLaunch.active = false;
              return Refuse(modMsg::NoPlayerRunning);
            }
            return Try(gLaunch.rest);
        }
      });
}

void Try(QList<Target> targets) {
  ++gLaunch.attempt;
  gLaunch.current = targets.takeFirst();
  gLaunch.rest = std::move(targets);
  gLaunch.addOn = {};
  gLaunch.cpuMs = -1;
  gLaunch.started.start();
  const Target& target = gLaunch.current;
  // Another player than the one in use is not named by the old one's name; its own comes with it.
  const bool inUse =
      target.kind == Target::Kind::Bus ? target.name == PlayerBusName : target.name == PlayerDesktopEntry;
  if (!inUse) PlayerIdentity.clear();
  if (SearchWindow.launching) SearchWindow.launching(TitleOf(target));
  if (target.kind == Target::Kind::Bus) {
    // The bus name is known before it answers: the player in use from now.
    PlayerBusName = target.name;
    StartByBus(target.name);
  } else {
    StartFromEntry(target);
  }
}

// The ways to start a player, in the order they are tried.
QList<Target> Targets(const QString& lastBusName, const QStringList& startable,
                      const DesktopPlayers::Candidates& candidates) {
  QList<Target> targets;
  const auto entry = [](const DesktopPlayers::Entry& e) { return Target{Target::Kind::Entry, e.name, e.title}; };
  const auto canStart = [&](const QString& name) {
    return !name.isEmpty() && startable.contains(name) && !gFailedBusNames.contains(name);
  };
  if (canStart(lastBusName))
    targets << Target{Target::Kind::Bus, lastBusName, lastBusName == PlayerBusName ? PlayerIdentity : QString()};
  else if (candidates.last)
    targets << entry(*candidates.last);
  for (const DesktopPlayers::Entry& e : candidates.defaults) targets << entry(e);
  for (const QString& name : startable)
    if (name != lastBusName && canStart(name)) {
      targets << Target{Target::Kind::Bus, name, QString()};
      break;
    }
  for (const DesktopPlayers::Entry& e : candidates.others) targets << entry(e);
  return targets;
}

bool RunningName(const QList<platform::BusPlayer>& running, const QString& name) {
  return std::any_of(running.begin(), running.end(),
                     [&](const platform::BusPlayer& player) { return player.names.contains(name); });
}

}  // namespace

void Execute() {
  if (Listening && iTunesExecuted) return;
  // One launch at a time: asking again while a player is on its way would start a second one.
  if (gLaunch.active) return;
  platform::MprisClient& players = detail::Players();
  const quint64 generation = detail::Generation();
  // No bus: no player can be reached. Told once the caller has gone on, as when the bus answers.
  if (!players.Connected()) {
    QTimer::singleShot(0, QCoreApplication::instance(), [generation] {
      if (generation == detail::Generation()) Refuse(modMsg::NoSessionBus);
    });
    return;
  }
  // The player is on its way from here: the bus is asked which one to start before it is started.
  gLaunch.active = true;
  gLaunch.came = false;
  gLaunch.current = {};  // until one is started, no player that comes is taken for it
  gLaunch.rest.clear();
  gLaunch.before.clear();
  const quint64 attempt = ++gLaunch.attempt;
  players.Players([attempt, generation](bool, const QList<platform::BusPlayer>& running) {
    if (!Current(attempt, generation)) return;
    detail::Players().InstallablePlayers([attempt, generation, running](bool, const QStringList& startable) {
      if (!Current(attempt, generation)) return;
      if (!PlayerBusName.isEmpty() && RunningName(running, PlayerBusName)) {
        gLaunch.active = false;
        detail::Players().Raise(PlayerBusName);
        return Opened();
      }
      for (const platform::BusPlayer& player : running) gLaunch.before << player.owner;
      const QString lastEntry = PlayerDesktopEntry.isEmpty() ? gRememberedEntry : PlayerDesktopEntry;
      const QString lastBusName = PlayerBusName.isEmpty() ? gRememberedBusName : PlayerBusName;
      DesktopPlayers::FindCandidates(
          lastEntry, gFailedEntries, QCoreApplication::instance(),
          [attempt, generation, startable, lastBusName](const DesktopPlayers::Candidates& candidates) {
            if (!Current(attempt, generation)) return;
            const QList<Target> targets = Targets(lastBusName, startable, candidates);
            if (targets.isEmpty()) {
              gLaunch.active = false;
              return Refuse(modMsg::NoPlayerRunning);
            }
            Try(targets);
          });
    });
  });
}

bool Launching() {
  return gLaunch.active || gLaunch.came;
}

void detail::Listed(const QList<platform::BusPlayer>& players) {
  if (players.isEmpty()) gLaunch.came = false;
  if (!gLaunch.active || gLaunch.current.name.isEmpty()) return;
  // A player that was not on the bus when the launch was asked for is the one started.
  for (const platform::BusPlayer& player : players)
    if (!gLaunch.before.contains(player.owner)) return Came();
}

void detail::Probed(bool executed) {
  if (executed) gLaunch.came = false;
}

void detail::Followed(const QString& busName, const QString& desktopEntry) {
  if (busName == gRememberedBusName && desktopEntry == gRememberedEntry) return;
  gRememberedBusName = busName;
  gRememberedEntry = desktopEntry;
  platform::StateFile::Write(kRememberedBusName, busName);
  platform::StateFile::Write(kRememberedEntry, desktopEntry);
}

void detail::RecallPlayer() {
  const quint64 generation = Generation();
  platform::StateFile::Read(QCoreApplication::instance(), [generation](const QHash<QString, QString>& values) {
    if (generation != Generation()) return;
    // What this run has followed meanwhile stands.
    if (!gRememberedBusName.isEmpty() || !gRememberedEntry.isEmpty()) return;
    const QString entry = values.value(kRememberedEntry);
    gRememberedEntry = DesktopPlayers::ValidName(entry) ? entry : QString();
    const QString busName = values.value(kRememberedBusName);
    gRememberedBusName = busName.startsWith(QStringLiteral("org.mpris.MediaPlayer2.")) ? busName : QString();
  });
}

void detail::ResetLaunch() {
  Stop();
  delete gLaunch.limit;
  gLaunch = {};
  gFailedEntries.clear();
  gFailedBusNames.clear();
  gRememberedEntry.clear();
  gRememberedBusName.clear();
  gTells.clear();
}

}  // namespace modiTunes
