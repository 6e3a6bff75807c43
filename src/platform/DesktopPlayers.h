#pragma once

// Music players installed for the desktop, started from their desktop entries as a desktop starts
// them: the entry's program line with its field codes filled in, split by the entry's rules and run
// without a shell, as platform::ApplicationProcess starts a program (its output in the user's journal,
// heard while the bridge waits for the player), and with startup notification where the entry asks for
// it (platform::StartupNotice). For players the bus cannot start.
//
// Which entries count as players: one that declares the MPRIS interface (Implements=org.mpris.
// MediaPlayer2), else one whose categories make it an audio player (Player with Audio), else an audio
// or video player (Player with AudioVideo); each only when this desktop shows it. Within a kind the
// user's own folder comes before the system's, then the entry's name in sorted order.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/ApplicationProcess.h"

namespace platform::DesktopPlayers {

// An installed player's entry.
struct Entry {
  QString name;   // the entry's name: its file name without ".desktop"
  QString title;  // its Name, in this desktop's language
};

// What a player needs before it speaks MPRIS, where that is a part of it the user adds or switches on.
struct AddOn {
  enum class Kind { None, Package, Plugin };
  Kind kind = Kind::None;
  QString name;  // the package's name, or the plugin's as the player lists it
};

// The installed players in the order a launch tries them: the entry of the player last followed, the
// desktop's own application for audio (its default for audio/mpeg, then for audio/flac, as GIO tells),
// then the others as Installed() ranks them. Each entry once; none that is `excluded` or no installed
// player.
struct Candidates {
  std::optional<Entry> last;
  QList<Entry> defaults;
  QList<Entry> others;
};

struct Launch {
  enum class Outcome { Launched, NoneInstalled, Failed };
  Outcome outcome = Outcome::NoneInstalled;
  Entry entry;                            // the desktop entry started
  QString error;                          // why it could not be started, for the log
  AddOn addOn;                            // what it needs before it speaks MPRIS, where that is known of it
  ApplicationProcess* process = nullptr;  // Launched: the player's process, heard until let go
};

// Whether `name` can be a desktop entry's name as a player reports it: a file name of letters, digits,
// '.', '-' and '_', never a path.
bool ValidName(const QString& name);

// The folders desktop entries lie in, the user's first: $XDG_DATA_HOME/applications, then each of
// $XDG_DATA_DIRS/applications, as the environment names them now.
QStringList Folders();

// Tests: these folders in place of the environment's (empty: the environment's again); answers the
// folders put in place before.
QStringList OverrideFolders(const QStringList& folders);
// Tests: these entries as the desktop's applications for audio in place of GIO's answer (none: GIO's
// again); answers the ones put in place before.
std::optional<QStringList> OverrideDefaults(const std::optional<QStringList>& entries);

// The installed player entries by name, ranked as above. Reads the folders: not for the main thread.
QStringList Installed();

// The candidates of a launch, found off the calling thread; `done` runs on `context`'s thread, unless
// `context` is gone by then. `last`: the entry of the player last followed, when it is an installed
// player.
void FindCandidates(const QString& last, const QStringList& excluded, QObject* context,
                    std::function<void(const Candidates&)> done);

// The Name of the installed entry `name` in this desktop's language, found off the calling thread; empty
// when there is none. `done` runs on `context`'s thread, unless `context` is gone by then.
void FindTitle(const QString& name, QObject* context, std::function<void(const QString&)> done);

// Starts a player from the entry `name`, off the calling thread; `done` runs on `context`'s thread,
// unless `context` is gone by then (a process started meanwhile is let go of then). The player is not
// waited for.
void Start(const QString& name, QObject* context, std::function<void(const Launch&)> done);

}  // namespace platform::DesktopPlayers
