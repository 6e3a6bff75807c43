#pragma once

#include "search/LyricsSearchResult.h"
#include "sites/modQV.h"

// Recovers song title and artist from a web-search hit (page title, snippet, address) by the rule of the
// lyrics site the address belongs to. The web-search engine runs it on each hit it keeps.
namespace WebSearchCleaner {

// Writes the cleaned Title and Artist (and, for KashiGet, a URL without its index page) into the hit.
// A rule that reads past the end of a list is logged and the hit keeps what the rule had found so far;
// any other error reaches the caller with the hit unchanged.
void Clean(LyricsSearchResult& hit);

}  // namespace WebSearchCleaner
