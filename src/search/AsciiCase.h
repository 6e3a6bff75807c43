#pragma once

// ASCII letters lowered in place, every other unit kept, so that offsets in the lowered copy are
// offsets in the original: the engines find their ASCII markers this way, letter case ignored.

#include <QtGlobal>

namespace AsciiCase {

void Lower(char* units, qsizetype size);
void Lower(char16_t* units, qsizetype size);

}  // namespace AsciiCase
