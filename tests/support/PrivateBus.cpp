/*
 * Runs a dbus-daemon as a child process on a configuration written to a temporary folder, reads
 * the address it prints, connects there and makes that connection the program's session bus. Each
 * step needs the one before it; one that fails is reported to the test and leaves connected_
 * false. Services can be added while the bus runs.
 */
#include "support/PrivateBus.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <atomic>

#include "platform/SessionBus.h"

namespace testsupport {

namespace {

std::atomic<int> gBusCount{0};

bool WriteText(const QString& path, const QString& text) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

}  // namespace

// The bus names its socket in the folder itself, so callers learn the address from the daemon's
// output. Both %1 take the folder: /tmp/x gives unix:dir=/tmp/x and /tmp/x/services.
QString WriteBusConfig(const QString& folder) {
  if (!QDir().mkpath(folder + QStringLiteral("/services"))) return QString();
  const QString config = folder + QStringLiteral("/bus.conf");
  const bool written = WriteText(
      config, QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:dir=%1</listen>\n"
                             "  <servicedir>%1/services</servicedir>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow user=\"*\"/>\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n")
                  .arg(folder));
  return written ? config : QString();
}

PrivateBus::PrivateBus() {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (!dir_.isValid() || daemon.isEmpty()) {
    ADD_FAILURE() << "dbus-daemon is not available";
    return;
  }
  const QString config = WriteBusConfig(dir_.path());
  // With --nofork the daemon stays the process that daemon_ holds, so the destructor can stop it;
  // --print-address=1 sends the address to the standard output read below.
  daemon_.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
  if (!daemon_.waitForStarted(5000)) {
    ADD_FAILURE() << "dbus-daemon did not start";
    return;
  }
  // Waits for a whole line, and gives up when the daemon exits or 5 s pass without output.
  while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  if (address_.isEmpty()) {
    ADD_FAILURE() << "dbus-daemon gave no address";
    return;
  }
  // Qt finds connections by name, so two buses in one program need different ones; the first is
  // qv-private-bus-1.
  connectionName_ = QStringLiteral("qv-private-bus-%1").arg(++gBusCount);
  const QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
  connected_ = bus.isConnected();
  if (!connected_) {
    ADD_FAILURE() << "cannot connect to the private bus: " << bus.lastError().message().toStdString();
    return;
  }
  platform::UseSessionBus(bus);
}

// The program is moved off this connection before it is closed. The daemon goes last, with 5 s to
// end by itself before it is killed.
PrivateBus::~PrivateBus() {
  platform::UseDefaultSessionBus();
  if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
      daemon_.kill();
      daemon_.waitForFinished(5000);
    }
  }
}

QDBusConnection PrivateBus::Connection() const {
  return QDBusConnection(connectionName_);
}

void PrivateBus::OpenToOtherUsers() {
  // The socket itself is open to all; its folder lets others through, without listing it.
  QFile::setPermissions(dir_.path(),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

void PrivateBus::AddActivatableService(const QString& name, const QString& command) {
  const QString file = dir_.filePath(QStringLiteral("services/") + name + QStringLiteral(".service"));
  // The command stands between single quotes, so it must hold none itself. Both values are filled
  // in at once, so a %1 inside the command stays as written. A second call for the same name
  // overwrites the file.
  WriteText(file, QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sh -c '%2'\n").arg(name, command));
  // Make the bus read its service folder again now, rather than whenever it notices the file.
  QDBusMessage reload =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig"));
  Connection().call(reload, QDBus::Block, 5000);
}

}  // namespace testsupport
