#pragma once

// The program's default fonts on this platform: Noto Sans CJK JP where the system has it, else the
// system's own. App::DefaultFont and its siblings forward here.

#include <QString>

namespace platform {

// Localized name of the program's modern font; the system font when that family is missing.
QString DefaultFontModern();
// The font every window sets on its controls; the same family as the modern font on this platform.
QString DefaultFont();
// Localized name of the fixed-width font (chord sheets); the system's fixed font when it is missing.
QString DefaultFontFixedWidth();

}  // namespace platform
