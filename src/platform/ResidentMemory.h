#pragma once

// Hands back to the system what the program has done with: the heap that freed blocks left behind,
// the pages of font files that text layout read (they stay in the system's file cache, so a later use
// maps them again without reading the disk), the code of libraries that serve only now and then, and the
// program's own code once the start-up that ran most of it has ended.

#include <initializer_list>

namespace ResidentMemory {

// Blocks of 128 KiB and more (a page's body, a long list's room, an image) get pages of their own, handed
// back as soon as they are freed. The allocator would otherwise raise that bound to the largest block freed
// so far (a read buffer of megabytes, say), and from then on leave such blocks in the heap, resident after
// they are freed until the heap is next trimmed. Called first thing, before any thread starts.
void KeepLargeBlocksApart();

void Trim();
// Hands back the heap that freed blocks left behind, and only that: the font files' pages stay.
void TrimHeap();

// The libraries named (by the start of their file names, "libsecret-1.so") have done their work for a
// while: from the next Trim on, the pages of theirs that were only read (code, constants) go back, and
// come again from the system's file cache when they are next run.
void HandBackCodeOf(std::initializer_list<const char*> libraries);

// Once the start-up has ended: the pages of the program's own file that were only read (code, constants)
// go back; most of them (reading the preferences, settling cut-off writes, building the windows) ran
// only at start, and what later work runs comes again from the system's file cache. Its relocated
// constants and its data stay.
void HandBackStartUpCode();

}  // namespace ResidentMemory
