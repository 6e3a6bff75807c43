#pragma once

// Text cursors stop blinking after a while without input, as the desktop's own text fields do, so
// that a program left open with a text field in focus does not wake up twice a second for nothing.
// The next key press, click or wheel turn lets them blink again.

namespace CursorBlink {

inline constexpr int kIdleMs = 10000;

// Watches the application's input, once the application object exists; a second call sets the time.
void StopWhenIdle(int idleMs = kIdleMs);

}  // namespace CursorBlink
