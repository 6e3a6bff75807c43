#pragma once

// The music players on the session bus, spoken to over MPRIS (org.mpris.MediaPlayer2). No call waits:
// each one returns at once and hands its answer to `done` on the calling thread's event loop, or a
// failure once the time limit has passed, so a player that never answers holds nothing up.

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QDBusServiceWatcher;

namespace platform {

struct PlayerReply {
  enum class Outcome { Answered, Failed, Refused };  // Refused: the bus or the player denied access
  Outcome outcome = Outcome::Failed;
  QVariantMap properties;  // an answered GetAll; "Metadata" is a map too
  QVariant value;          // an answered Get
  QString error;           // the error's name and message, for the log
  bool Answered() const { return outcome == Outcome::Answered; }
};

// What a player tells of its track (title, artists, album, address) and its name are cut to this many
// characters where its answer is read: a player can hand over megabytes there.
inline constexpr qsizetype kPlayerTextLimit = 4096;
// Of a list of artists only this many are kept.
inline constexpr qsizetype kPlayerListLimit = 16;

// A player on the bus: one process, whatever number of player names it holds and on however many
// connections (a player may take a name of its own and one per instance, each on a connection of its own).
// Where the bus does not tell a connection's process, its connection stands for it, and a name's
// ".instanceN" form counts as the player that holds the name itself.
struct BusPlayer {
  QString owner;      // the player's key: "pid N" for its process, else its connection's unique name
  QStringList names;  // its player names, sorted
  qint64 pid = 0;     // its process as the bus knows it; 0 where the bus does not tell
};

class MprisClient {
 public:
  using NamesDone = std::function<void(bool answered, const QStringList& names)>;
  using PlayersDone = std::function<void(bool answered, const QList<BusPlayer>& players)>;
  using ReplyDone = std::function<void(const PlayerReply& reply)>;
  // `started`: the bus says the player holds its name now; else `error` says why it could not start it.
  using LaunchDone = std::function<void(bool started, const QString& error)>;

  virtual ~MprisClient() = default;
  // Whether the session bus can be reached at all. Without it every call fails at once.
  virtual bool Connected() = 0;
  // The players on the bus, one for each process that holds player names, in the order of their first
  // names.
  virtual void Players(PlayersDone done) = 0;
  // Bus names of the players the bus can start, sorted.
  virtual void InstallablePlayers(NamesDone done) = 0;
  // Asks the bus to start the player and does not wait for it; `done` runs once the bus has answered
  // (the player has taken its name, or the bus could not start it) or `limitMs` has passed.
  virtual void Launch(const QString& name, qint64 limitMs, LaunchDone done) = 0;
  // Asks a running player to come to the front; does not wait.
  virtual void Raise(const QString& name) = 0;
  // All properties of the player interface (one GetAll), the track's texts bounded.
  virtual void PlayerProperties(const QString& name, ReplyDone done) = 0;
  // The player's display name (`value`) and, when it gives one, its desktop entry (`properties`
  // "DesktopEntry": the desktop file's name without ".desktop"), both bounded.
  virtual void Identity(const QString& name, ReplyDone done) = 0;
  // A playback command without arguments: "Next", "Previous", "Play", "PlayPause".
  virtual void Command(const QString& name, const QString& method, ReplyDone done) = 0;
  // `changed` runs whenever a player says that its properties changed (its state or its track), and
  // whenever a player's name comes onto the bus or leaves it.
  virtual void Watch(std::function<void()> changed) = 0;

  qint64 timeoutMs = 1000;
};

class DBusMprisClient : public QObject, public MprisClient {
  Q_OBJECT
 public:
  // The connection is looked up for every call, so tests can put a private bus in its place.
  explicit DBusMprisClient(std::function<QDBusConnection()> bus);

  bool Connected() override;
  void Players(PlayersDone done) override;
  void InstallablePlayers(NamesDone done) override;
  void Launch(const QString& name, qint64 limitMs, LaunchDone done) override;
  void Raise(const QString& name) override;
  void PlayerProperties(const QString& name, ReplyDone done) override;
  void Identity(const QString& name, ReplyDone done) override;
  void Command(const QString& name, const QString& method, ReplyDone done) override;
  void Watch(std::function<void()> changed) override;

 private Q_SLOTS:
  void PropertiesChanged();
  void NameOwnerChanged(const QString& name);

 private:
  void Call(const QString& name, const QString& interface, const QString& method, const QVariantList& args,
            ReplyDone done);
  void Names(const QString& method, NamesDone done);
  std::function<QDBusConnection()> bus_;
  void Group(const QStringList& names, const QStringList& owners, PlayersDone done);
  std::function<void()> changed_;
  QString watchedBus_;  // the connection the signals are heard on
  // The process of each connection asked about so far (0: the bus did not tell): a connection never
  // changes its process.
  QHash<QString, qint64> pids_;
  QString pidsBus_;  // the connection they were asked on
  QDBusServiceWatcher* names_ = nullptr;
};

// The players that player names make, each name (sorted) with the connection that owns it (empty: the
// name has left) and the connections' processes (0 or none: not known). The names of one process are one
// player, and so are a name and its ".instanceN" form (as a player names another instance of itself)
// unless the bus tells that they are two processes. In the order of their first names.
QList<BusPlayer> GroupPlayers(const QStringList& names, const QStringList& owners, const QHash<QString, qint64>& pids);

// `text` cut to `limit` characters, never inside a surrogate pair.
QString Bounded(QString text, qsizetype limit = kPlayerTextLimit);
// The metadata map with its title, artists, album and address bounded.
QVariantMap BoundedMetadata(QVariantMap metadata);

}  // namespace platform
