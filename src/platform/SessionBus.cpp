/*
 * Hands out the connection that UseSessionBus put in place, or Qt's shared session bus when there
 * is none.
 */
#include "platform/SessionBus.h"

#include <optional>

namespace platform {

namespace {
std::optional<QDBusConnection>& Override() {
  static std::optional<QDBusConnection> bus;
  return bus;
}
}  // namespace

QDBusConnection SessionBus() {
  return Override() ? *Override() : QDBusConnection::sessionBus();
}

void UseSessionBus(const QDBusConnection& bus) {
  Override() = bus;
}

void UseDefaultSessionBus() {
  Override().reset();
}

}  // namespace platform
