#pragma once

// The hit that automatic detection takes at the end of a search: the one clear hit among those shown.

#include <QList>

#include "search/LyricsSearchResult.h"

namespace SearchWinner {

// shown: the graded hits that pass the list's filters, in order of arrival. The only one; of exactly
// two with the same title and the same artist (letter case ignored), the better ranked, the earlier on
// equal ranks; otherwise none (null).
LyricsSearchResultRef Choose(const QList<LyricsSearchResultRef>& shown);

}  // namespace SearchWinner
