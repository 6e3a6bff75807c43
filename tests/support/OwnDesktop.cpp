#include "support/OwnDesktop.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

#include "support/PrivateBus.h"

namespace testsupport {

namespace {

void Set(const char* name, const QString& value) {
  ::setenv(name, QFile::encodeName(value).constData(), 1);
}

}  // namespace

OwnDesktop::OwnDesktop() : dir_(QDir::tempPath() + QStringLiteral("/qv-test-desktop-XXXXXX")) {
  if (!dir_.isValid()) {
    std::fprintf(stderr, "test desktop: cannot make a temporary folder\n");
    std::exit(2);
  }
  const QString home = dir_.filePath(QStringLiteral("home"));
  const QString run = dir_.filePath(QStringLiteral("run"));
  QDir().mkpath(home);
  QDir().mkpath(run);
  QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // The XDG folders follow from the home: .config, .local/share, .local/state and .cache in it.
  Set("HOME", home);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) ::unsetenv(name);
  Set("XDG_RUNTIME_DIR", run);
  // No window reaches the session's screen, and nothing of the session's desktop is loaded or asked:
  // its platform theme and style, input methods, accessibility bus, key agents.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
                           "QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                           "DESKTOP_SESSION", "KDE_FULL_SESSION", "AT_SPI_BUS_ADDRESS", "SSH_AUTH_SOCK",
                           "SSH_AGENT_PID", "GPG_AGENT_INFO", "GNOME_KEYRING_CONTROL"})
    ::unsetenv(name);
  // A sound server named where none listens: the session's is not found, and none is started.
  QDir().mkpath(run + QStringLiteral("/pulse"));
  Set("PULSE_SERVER", QStringLiteral("unix:") + run + QStringLiteral("/pulse/native"));
  Set("PULSE_RUNTIME_PATH", run + QStringLiteral("/pulse"));
  Set("PIPEWIRE_RUNTIME_DIR", run);
  StartBus(dir_.filePath(QStringLiteral("bus")));
}

OwnDesktop::~OwnDesktop() {
  if (bus_ > 0) {
    ::kill(bus_, SIGTERM);
    ::waitpid(bus_, nullptr, 0);
  }
}

void OwnDesktop::StartBus(const QString& folder) {
  // Where no bus can be had, one that is not there: never the session's.
  Set("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + folder + QStringLiteral("/none"));
  const QByteArray daemon = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")));
  const QString config = WriteBusConfig(folder);
  if (daemon.isEmpty() || config.isEmpty()) {
    std::fprintf(stderr, "test desktop: no dbus-daemon; the tests have no session bus\n");
    return;
  }
  int address[2];
  if (::pipe(address) != 0) return;
  const QByteArray configArgument = "--config-file=" + QFile::encodeName(config);
  const QByteArray addressArgument = "--print-address=" + QByteArray::number(address[1]);
  const pid_t child = ::fork();
  if (child == 0) {
    // The bus goes with the test program, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(address[0]);
    ::execl(daemon.constData(), daemon.constData(), configArgument.constData(), "--nofork", "--nopidfile",
            addressArgument.constData(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(address[1]);
  if (child < 0) {
    ::close(address[0]);
    return;
  }
  bus_ = child;
  QByteArray line;
  pollfd ready{address[0], POLLIN, 0};
  char buffer[256];
  while (!line.contains('\n') && ::poll(&ready, 1, 30000) > 0) {
    const ssize_t n = ::read(address[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, n);
  }
  ::close(address[0]);
  line = line.trimmed();
  if (line.isEmpty()) {
    std::fprintf(stderr, "test desktop: dbus-daemon gave no address; the tests have no session bus\n");
    return;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", line.constData(), 1);
}

}  // namespace testsupport
