#pragma once

// Whether the desktop's dark appearance is in effect. Qt 6.4 has no colour-scheme query, so the
// application palette's window colour decides: a dark window colour means the dark appearance.

namespace platform {

bool IsDarkAppearance();

}  // namespace platform
