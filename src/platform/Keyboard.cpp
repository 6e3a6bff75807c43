/*
 * Queries the window system on each call, not Qt's last-event state.
 */
#include "platform/Keyboard.h"

#include <QGuiApplication>

namespace platform {

bool ModifierDown(Qt::KeyboardModifier key) {
  return QGuiApplication::queryKeyboardModifiers().testFlag(key);
}

}  // namespace platform
