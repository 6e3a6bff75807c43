#pragma once

// The keyboard's modifier keys at the moment a command runs. Option is Alt, Command is Ctrl. Tests put
// their own source in place of the window system's.

#include <Qt>
#include <functional>

namespace platform {

Qt::KeyboardModifiers CurrentModifiers();
bool ShiftDown();
bool OptionDown();

// nullptr (an empty function) puts back the window system's answer.
void SetModifierSource(std::function<Qt::KeyboardModifiers()> source);

}  // namespace platform
