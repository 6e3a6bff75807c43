/*
 * Carries a signal out of its handler through a socket pair: OnSignal writes a byte to one end,
 * and a notifier on the other end calls quit from the event loop.
 */
#include "platform/QuitSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace platform {

namespace {

int gWakeFds[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here; a full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = ::write(gWakeFds[0], &byte, 1);
}

}  // namespace

void QuitOnTerminationSignals(std::function<void()> quit) {
  // A later call changes nothing: the first quit callback stays.
  if (gWakeFds[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gWakeFds) != 0) return;
  auto* notifier = new QSocketNotifier(gWakeFds[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
    char buffer[16];
    // Several signals may have left several bytes; emptying the socket keeps the notifier from
    // firing again for them.
    while (::read(gWakeFds[1], buffer, sizeof buffer) > 0) {
    }
    quit();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // The handlers come last, so OnSignal finds an open socket.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool QuitRequested = false;

}  // namespace platform
