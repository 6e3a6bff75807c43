#pragma once

// A private D-Bus session bus for one test: a dbus-daemon of its own, started in a temporary folder,
// that the program's calls go through (platform::SessionBus) while the object lives. Only the
// services the test puts there exist on it.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Writes into `folder` the configuration of a session bus that listens there and starts only the
// services in its "services" folder; the configuration file's path, empty when it could not be written.
QString WriteBusConfig(const QString& folder);

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // False when dbus-daemon could not be started (the test should fail on it).
  bool IsUp() const { return connected_; }
  QString Address() const { return address_; }
  QDBusConnection Connection() const;
  // Lets programs of other users on this machine reach the bus (a player that refuses to run as root).
  void OpenToOtherUsers();
  // Lets the bus start a program for the name: the bus runs `command` (a shell command line of the
  // test's own making) when someone asks for the name.
  void AddActivatableService(const QString& name, const QString& command);

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
  QString connectionName_;
  bool connected_ = false;
};

}  // namespace testsupport
