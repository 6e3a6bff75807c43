#pragma once

// The music players on the session bus, spoken to over MPRIS (org.mpris.MediaPlayer2). Every call
// waits for its answer up to the time limit without running the event loop, so no other handler of
// the program runs in between.

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace platform {

struct PlayerReply {
  enum class Outcome { Answered, Failed, Refused };  // Refused: the bus or the player denied access
  Outcome outcome = Outcome::Failed;
  QVariantMap properties;  // an answered GetAll; "Metadata" is a map too
  QVariant value;          // an answered Get
  QString error;           // the error's name and message, for the log
  bool Answered() const { return outcome == Outcome::Answered; }
};

class MprisClient {
 public:
  virtual ~MprisClient() = default;
  // Whether the session bus can be reached at all.
  virtual bool Connected() = 0;
  // Bus names of the players on the bus, sorted.
  virtual QStringList Players() = 0;
  // Bus names of the players the bus can start, sorted.
  virtual QStringList InstallablePlayers() = 0;
  // Asks the bus to start the player and does not wait for it; false when the bus cannot start it.
  virtual bool Launch(const QString& name) = 0;
  // Asks a running player to come to the front; does not wait.
  virtual void Raise(const QString& name) = 0;
  // All properties of the player interface (one GetAll).
  virtual PlayerReply PlayerProperties(const QString& name) = 0;
  // The player's display name.
  virtual PlayerReply Identity(const QString& name) = 0;
  // A playback command without arguments: "Next", "Previous", "Play", "PlayPause".
  virtual PlayerReply Command(const QString& name, const QString& method) = 0;

  qint64 timeoutMs = 10000;
};

class DBusMprisClient : public MprisClient {
 public:
  // The connection is looked up for every call, so tests can put a private bus in its place.
  explicit DBusMprisClient(std::function<QDBusConnection()> bus);

  bool Connected() override;
  QStringList Players() override;
  QStringList InstallablePlayers() override;
  bool Launch(const QString& name) override;
  void Raise(const QString& name) override;
  PlayerReply PlayerProperties(const QString& name) override;
  PlayerReply Identity(const QString& name) override;
  PlayerReply Command(const QString& name, const QString& method) override;

 private:
  PlayerReply Call(const QString& name, const QString& interface, const QString& method, const QVariantList& args);
  QStringList Names(const QString& method);
  std::function<QDBusConnection()> bus_;
};

}  // namespace platform
