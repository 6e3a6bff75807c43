#pragma once

// The keyboard's modifier state at the moment a command runs. Option is Alt, Command is Control.

#include <Qt>

namespace platform {

bool ModifierDown(Qt::KeyboardModifier key);

}  // namespace platform
