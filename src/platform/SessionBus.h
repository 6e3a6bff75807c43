#pragma once

// The session bus every D-Bus call of the program goes through. Tests put a private bus in its place.

#include <QDBusConnection>

namespace platform {

QDBusConnection SessionBus();
// From now on calls go over this connection (a private bus in tests).
void UseSessionBus(const QDBusConnection& bus);
// Back to the user's session bus.
void UseDefaultSessionBus();

}  // namespace platform
