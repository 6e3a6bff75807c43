#pragma once

// Music players installed for the desktop, started from their desktop entries as the desktop starts
// them: by GIO's desktop-entry launcher, with the entry's field codes, without a shell, and with startup
// notification where the entry asks for it (platform::StartupNotice). For players the bus cannot start.
//
// Which entries count as players: one that declares the MPRIS interface (Implements=org.mpris.
// MediaPlayer2), else one whose categories make it an audio player (Player with Audio), else an audio
// or video player (Player with AudioVideo); each only when this desktop shows it. Within a kind the
// user's own folder comes before the system's, then the entry's name in sorted order.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform::DesktopPlayers {

struct Launch {
  enum class Outcome { Launched, NoneInstalled, Failed };
  Outcome outcome = Outcome::NoneInstalled;
  QString entry;  // the desktop entry started, by its name (the file name without ".desktop")
  QString error;  // why it could not be started, for the log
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

// The installed player entries by name, in the order Start tries them. Reads the folders: not for the
// main thread.
QStringList Installed();

// Starts a player from its desktop entry: `preferred` when it names an installed entry, else, with
// `anyInstalled`, the first of Installed(). The search and the launch run off the calling thread;
// `done` runs on `context`'s thread, unless `context` is gone by then. The player is not waited for.
void Start(const QString& preferred, bool anyInstalled, QObject* context, std::function<void(const Launch&)> done);

}  // namespace platform::DesktopPlayers
