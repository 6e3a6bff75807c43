/*
 * Lightness runs from 0 to 255; a window colour below the middle is dark.
 */
#include "platform/Appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform {

bool IsDarkAppearance() {
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace platform
