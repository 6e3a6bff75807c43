/*
 * Shift and Option tests both go through CurrentModifiers, so one shared source decides them.
 */
#include "platform/KeyboardState.h"

#include <QGuiApplication>

namespace platform {

namespace {
std::function<Qt::KeyboardModifiers()>& Source() {
  // Built on first use, so no static initialisation order matters.
  static std::function<Qt::KeyboardModifiers()> source;
  return source;
}
}  // namespace

Qt::KeyboardModifiers CurrentModifiers() {
  // Calling an empty std::function would throw.
  if (Source()) return Source()();
  return QGuiApplication::queryKeyboardModifiers();
}

bool ShiftDown() {
  return CurrentModifiers().testFlag(Qt::ShiftModifier);
}

bool OptionDown() {
  return CurrentModifiers().testFlag(Qt::AltModifier);
}

void SetModifierSource(std::function<Qt::KeyboardModifiers()> source) {
  Source() = std::move(source);
}

}  // namespace platform
