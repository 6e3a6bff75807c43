#pragma once

// The grade of a search hit, 0 to 5, against the keywords of the running search.

#include "search/LyricsSearchResult.h"
#include "search/SearchQuery.h"

namespace SearchRank {

// Writes one debug message when there is nothing to compare (the grade is then 2).
qint64 Calculate(const SearchQuery& query, const LyricsSearchResult& hit);

}  // namespace SearchRank
