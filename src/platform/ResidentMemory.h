#pragma once

// Hands back to the system what the program has done with: the heap that freed blocks left behind,
// and the pages of font files that text layout read (they stay in the system's file cache, so a
// later use maps them again without reading the disk).

namespace ResidentMemory {

void Trim();
// Hands back the heap that freed blocks left behind, and only that: the font files' pages stay.
void TrimHeap();

}  // namespace ResidentMemory
