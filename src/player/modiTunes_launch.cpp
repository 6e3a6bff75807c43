// Launching the player: which one, starting it by the bus or from its desktop entry, hearing whether it
// comes, and telling the user at once when it does not. The player last followed is remembered for the
// next run.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <csignal>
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
  QPointer<platform::ApplicationProcess> process;
  DesktopPlayers::AddOn addOn;
  QElapsedTimer started;
  qint64 cpuMs = -1;  // the player's processor time at the last look
  QTimer* limit = nullptr;
  bool substitute = false;  // the one started is not the launch's first choice
  // The last player started that came onto the bus, by its key, and whether it was a substitute: a
  // substitute is followed, but not remembered for the next run.
  QString cameOwner;
  bool cameSubstitute = false;
};
Launch gLaunch;
// A player started from its entry that came onto the bus as that very process: heard until it ends, so
// that its end is told whenever it comes, and a crash's return waited for.
struct Started {
  QPointer<platform::ApplicationProcess> process;
  Target target;
  QList<Target> rest;  // the ways its launch had not tried, for an end before it was followed
  QString owner;       // its key on the bus ("pid N")
  bool followed = false;
  QElapsedTimer came;
};
Started gStarted;
// The player followed ended other than by a quit: its return is waited for under its bus name.
struct Return {
  QString busName;
  QString owner;  // the process that crashed, which the bus may still name for a moment
  QString note;   // how it ended, for the line that ends cooperation when it does not come back
  QTimer* timer = nullptr;
};
Return gReturn;
// How the player followed last ended, where it was heard; taken by the line that ends cooperation.
QString gEndNote;
// The name of the player started or followed whose end was heard last, for that line too.
QString gEndedName;
// What failed since the user last asked for a player is not tried again.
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

void Try(QList<Target> targets, bool substitute);

// How a process ended, in the box's and the status line's words.
QString How(int exitCode, int signal) {
  if (signal > 0) return QStringLiteral("シグナル %1").arg(signal);
  return QStringLiteral("終了コード %1").arg(exitCode);
}

// A line on the status line, where the player's news go.
void Say(const QString& line) {
  if (SearchWindow.tell) SearchWindow.tell(line);
}

enum class Failure { QuitAtStart, NoMpris, CannotStart };

// The player started did not come: the next way is tried, and the user is told of this one.
void Failed(Failure failure, const QString& said = QString(), int exitCode = -1, int signal = -1) {
  const Target failed = gLaunch.current;
  const DesktopPlayers::AddOn addOn = gLaunch.addOn;
  // A player that runs but cannot be followed is of no use to the user: the program ends what it started
  // rather than leave its window behind the box.
  if (failure == Failure::NoMpris && gLaunch.process) gLaunch.process->Terminate();
  Stop();
  (failed.kind == Target::Kind::Entry ? gFailedEntries : gFailedBusNames) << failed.name;
  const QString player = TitleOf(failed);
  gEndedName = player;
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
  // The next one starts once the user has read of this one, so that its window does not open over the
  // box; meanwhile the status line no longer says that this one is starting.
  Say(player + QStringLiteral(" を起動できませんでした"));
  const quint64 attempt = gLaunch.attempt;
  const quint64 generation = detail::Generation();
  Tell(tell);
  if (Current(attempt, generation)) Try(gLaunch.rest, true);
}

// The player started has come onto the bus, as `player`. When it is the process the program started, its
// end is still heard.
void Came(const platform::BusPlayer& player) {
  DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("The player started came onto the bus after ") +
                                                    QString::number(gLaunch.started.elapsed()) + QStringLiteral(" ms"));
  if (gLaunch.limit) gLaunch.limit->stop();
  if (gLaunch.process && player.pid > 0 && player.pid == gLaunch.process->Pid()) {
    if (gStarted.process) {
      QObject::disconnect(gStarted.process, nullptr, QCoreApplication::instance(), nullptr);
      gStarted.process->LetGo();
    }
    gStarted = {};
    gStarted.process = std::exchange(gLaunch.process, nullptr);
    gStarted.target = gLaunch.current;
    gStarted.rest = gLaunch.rest;
    gStarted.owner = player.owner;
    gStarted.came.start();
  }
  gLaunch.cameOwner = player.owner;
  gLaunch.cameSubstitute = gLaunch.substitute;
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

// The end of a player the program started, heard at whatever point it comes: before the player came onto
// the bus, or after, before or after it was followed. Each is told once, by its name and how it ended.
void Heard(platform::ApplicationProcess* process, int exitCode, int signal, bool leftBehind) {
  const QString how = How(exitCode, signal);
  if (process == gLaunch.process && gLaunch.active) {
    if (leftBehind) {
      // It has gone into the background: what it left is waited for as the player.
      DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("The player started went on in the background"));
      return;
    }
    const QString said = gLaunch.process->Said();
    DebugLog::Event(QStringLiteral("Error"),
                    TitleOf(gLaunch.current) + QStringLiteral(" ended as it started (") + how + QStringLiteral(")"));
    return Failed(Failure::QuitAtStart, said, exitCode, signal);
  }
  if (process != gStarted.process) return;
  const Started started = std::exchange(gStarted, {});
  // Heard to its end: it goes once this has been told.
  const auto letGo = qScopeGuard([process] { process->LetGo(); });
  if (leftBehind) return;
  const QString player = TitleOf(started.target);
  if (!started.followed) {
    // Gone just after it came, before it was followed: as one that ends as it starts, unless another
    // launch is under way by now.
    DebugLog::Event(QStringLiteral("Error"),
                    player + QStringLiteral(" ended just after it came onto the bus (") + how + QStringLiteral(")"));
    gLaunch.came = false;
    if (!gLaunch.active) {
      gLaunch.active = true;
      gLaunch.current = started.target;
      gLaunch.rest = started.rest;
      return Failed(Failure::QuitAtStart, process->Said(), exitCode, signal);
    }
    return Say(player + QStringLiteral(" は起動してすぐに終了しました（") + how + QStringLiteral("）"));
  }
  const bool quit = signal == 0 && exitCode == 0;
  const bool inUse = started.owner == PlayerOwner;
  if (inUse) gEndedName = player;
  DebugLog::Event(quit ? QStringLiteral("Checkpoint") : QStringLiteral("Error"),
                  player + QStringLiteral(" ended (") + how + QStringLiteral(")") +
                      (inUse ? QStringLiteral(", the player in use") : QString()));
  if (quit) {
    if (inUse) gEndNote = how + QStringLiteral(" で終了しました");
    // Followed by cooperation, its end is told once, by the line that ends cooperation with the note.
    if (inUse && Listening && CooperationToggleOn()) return;
    return Say(player + QStringLiteral(" が終了しました（") + how + QStringLiteral("）"));
  }
  const QString kind = signal > 0 ? QStringLiteral("異常終了") : QStringLiteral("エラーで終了");
  const QString ended =
      player + QStringLiteral(" が") + kind + QStringLiteral("しました（") + how + QStringLiteral("）");
  if (!inUse || !Listening) return Say(ended);
  // The user who restarts a crashed player expects cooperation to go on with it.
  const QString seconds = QString::number(Timings.returnMs / 1000);
  if (!gReturn.timer) {
    gReturn.timer = new QTimer(QCoreApplication::instance());
    gReturn.timer->setSingleShot(true);
    QObject::connect(gReturn.timer, &QTimer::timeout, [] {
      DebugLog::Event(QStringLiteral("Checkpoint"), gReturn.busName + QStringLiteral(" did not come back"));
      gEndNote = std::exchange(gReturn.note, QString());
      gReturn.busName.clear();
      detail::AskPlayers();
    });
  }
  gReturn.busName = PlayerBusName;
  gReturn.owner = started.owner;
  gReturn.note = kind + QStringLiteral("（") + how + QStringLiteral("）の後、") + seconds +
                 QStringLiteral(" 秒以内に戻りませんでした");
  gReturn.timer->start(static_cast<int>(std::max<qint64>(1, Timings.returnMs)));
  Say(ended + QStringLiteral("。") + seconds + QStringLiteral(" 秒以内に起動し直すと、連携を続けます"));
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
            DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Started the player from its desktop entry ") +
                                                              launch.entry.name + QStringLiteral(" as process ") +
                                                              QString::number(launch.process->Pid()));
            gLaunch.process = launch.process;
            gLaunch.addOn = launch.addOn;
            gLaunch.started.start();
            platform::ApplicationProcess* process = launch.process;
            QObject::connect(process, &platform::ApplicationProcess::Ended, QCoreApplication::instance(),
                             [process, generation](int exitCode, int signal, bool leftBehind) {
                               if (generation == detail::Generation()) Heard(process, exitCode, signal, leftBehind);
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
            return Try(gLaunch.rest, gLaunch.substitute);
        }
      });
}

void Try(QList<Target> targets, bool substitute) {
  ++gLaunch.attempt;
  gLaunch.substitute = substitute;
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
  // The user asks for a player: the ones that failed before are tried again, as the user may have
  // installed what their box named.
  gFailedEntries.clear();
  gFailedBusNames.clear();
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
            Try(targets, false);
          });
    });
  });
}

bool Launching() {
  // A player started that came but was not followed yet is still on its way: its end would be a start
  // that failed.
  const bool unfollowed = gStarted.process && !gStarted.followed && gStarted.came.elapsed() < Timings.launchLimitMaxMs;
  return gLaunch.active || gLaunch.came || unfollowed;
}

bool AwaitingReturn() {
  return !gReturn.busName.isEmpty();
}

QString TakeEndNote() {
  gEndedName.clear();
  return std::exchange(gEndNote, QString());
}

bool EndHeard() {
  return !gEndNote.isEmpty();
}

QString PlayerName() {
  return gEndedName.isEmpty() ? ProductName() : gEndedName;
}

bool detail::AwaitedBack(const QString& busName) {
  return !busName.isEmpty() && busName == gReturn.busName;
}

void detail::EndWait() {
  if (gReturn.timer) gReturn.timer->stop();
  gReturn.busName.clear();
  gReturn.note.clear();
}

void detail::Listed(const QList<platform::BusPlayer>& players) {
  if (players.isEmpty()) gLaunch.came = false;
  // The player that crashed is back: cooperation goes on with it.
  const bool back = std::any_of(players.begin(), players.end(), [](const platform::BusPlayer& player) {
    return !gReturn.busName.isEmpty() && player.owner != gReturn.owner && player.names.contains(gReturn.busName);
  });
  if (back) {
    DebugLog::Event(QStringLiteral("Checkpoint"), gReturn.busName + QStringLiteral(" came back"));
    EndWait();
    Say(ProductName() + QStringLiteral(" が戻りました。連携を続けます"));
  }
  if (!gLaunch.active || gLaunch.current.name.isEmpty()) return;
  // A player that was not on the bus when the launch was asked for is the one started.
  for (const platform::BusPlayer& player : players)
    if (!gLaunch.before.contains(player.owner)) return Came(player);
}

void detail::Probed(bool executed) {
  if (executed) gLaunch.came = false;
}

void detail::InUse() {
  if (gStarted.process && !gStarted.followed && PlayerOwner == gStarted.owner) {
    // Its output goes on to the journal alone; its end is still heard.
    gStarted.followed = true;
    gStarted.process->LetGo();
  }
}

void detail::Followed(const QString& busName, const QString& desktopEntry) {
  gEndNote.clear();
  gEndedName.clear();
  InUse();
  // A player started in place of the first choice is followed but not remembered: the next run tries
  // the first choice again, which the user may have mended meanwhile.
  if (gLaunch.cameSubstitute && !gLaunch.cameOwner.isEmpty() && PlayerOwner == gLaunch.cameOwner) return;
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
  if (gStarted.process) {
    QObject::disconnect(gStarted.process, nullptr, QCoreApplication::instance(), nullptr);
    gStarted.process->LetGo();
  }
  gStarted = {};
  delete gReturn.timer;
  gReturn = {};
  gEndNote.clear();
  gEndedName.clear();
  gFailedEntries.clear();
  gFailedBusNames.clear();
  gRememberedEntry.clear();
  gRememberedBusName.clear();
  gTells.clear();
}

}  // namespace modiTunes
