#pragma once

// Music players installed for the desktop, started from their desktop entries as a desktop starts
// them: the entry's program line with its field codes filled in, split by the entry's rules and run
// without a shell (posix_spawn with the list of arguments), in a session of its own with nothing on its
// input, its output in the user's journal where there is one and nowhere else otherwise, and with
// startup notification where the entry asks for it (platform::StartupNotice). For players the bus cannot
// start.
//
// Which entries count as players: one that declares the MPRIS interface (Implements=org.mpris.
// MediaPlayer2), else one whose categories make it an audio player (Player with Audio), else an audio
// or video player (Player with AudioVideo); each only when this desktop shows it. Within a kind the
// user's own folder comes before the system's, then the entry's name in sorted order.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QSocketNotifier;
class QTimer;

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

// A player started from its entry. It is heard while the bridge waits for it: its end, and the end of
// what it writes (kept, bounded, for the user), until LetGo(). It lives until the player has ended and
// the bridge has let it go, and deletes itself then; the player is stopped by it only when asked.
class Process : public QObject {
  Q_OBJECT
 public:
  ~Process() override;
  qint64 Pid() const { return pid_; }
  bool Running() const { return pid_ > 0; }
  // The processor time the player's process has used so far, in milliseconds; -1 when it is not known.
  qint64 CpuMs() const;
  // What the player wrote while it was heard, cleaned for a box: its last lines, bounded.
  QString Said() const;
  // The player is followed, or given up on: what it writes goes on to the journal (or nowhere) alone.
  // Its end is still told to whoever listens.
  void LetGo();
  // Asks the player to end (SIGTERM to its process group), as a desktop closes a program; nothing once
  // it has ended.
  void Terminate();

 Q_SIGNALS:
  // The player's process ended (signal: what ended it, or 0 when it exited with exitCode). With
  // `leftBehind` something it started still holds its output: it goes on in the background.
  void Ended(int exitCode, int signal, bool leftBehind);

 private:
  friend struct Spawner;
  Process(qint64 pid, int pidfd, qint64 teePid, int teePidfd, int said);
  void Read();
  void Reap();
  void ReapTee();
  void CloseSaid();
  void Done(bool leftBehind);
  void DeleteWhenDone();

  qint64 pid_ = 0;
  int pidfd_ = -1;
  qint64 teePid_ = 0;
  int teePidfd_ = -1;
  int said_ = -1;
  QByteArray kept_;
  bool lettingGo_ = false;
  int exitCode_ = 0;
  int signal_ = 0;
  bool exited_ = false;
  bool told_ = false;
  QSocketNotifier* end_ = nullptr;
  QSocketNotifier* teeEnd_ = nullptr;
  QSocketNotifier* reader_ = nullptr;
  QTimer* endPoll_ = nullptr;  // a kernel without process descriptors: the ends are looked for now and then
  QTimer* grace_ = nullptr;    // after the player's end, how long its output is waited for
};

struct Launch {
  enum class Outcome { Launched, NoneInstalled, Failed };
  Outcome outcome = Outcome::NoneInstalled;
  Entry entry;                 // the desktop entry started
  QString error;               // why it could not be started, for the log
  AddOn addOn;                 // what it needs before it speaks MPRIS, where that is known of it
  Process* process = nullptr;  // Launched: the player's process, heard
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
