#pragma once

// Hands back to the system what the program has done with: the heap that freed blocks left behind,
// and the pages of font files that text layout read (they stay in the system's file cache, so a
// later use maps them again without reading the disk).

namespace ResidentMemory {

void Trim();
// From here on a block of this size or more is taken from the system on its own and handed back the
// moment it is freed, as a page of a search or a download and its decoded text are: the heap does not
// keep them once the work that read them is over. Set once, at the start.
void GiveBackLargeBlocks(int fromBytes);

}  // namespace ResidentMemory
