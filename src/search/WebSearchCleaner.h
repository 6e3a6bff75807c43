#pragma once

#include "search/LyricsSearchResult.h"

// Recovers song title and artist from a web-search hit (page title, snippet, address) by the rule of the
// lyrics site the address belongs to. The search window's ExtraEngineCleaner runs it on each hit.
namespace WebSearchCleaner {

void Clean(LyricsSearchResult& hit);

}  // namespace WebSearchCleaner
