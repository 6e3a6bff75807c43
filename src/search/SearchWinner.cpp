/*
 * Decides by the number of hits first, then compares title, artist and rank of a pair.
 */
#include "search/SearchWinner.h"

namespace SearchWinner {

LyricsSearchResultRef Choose(const QList<LyricsSearchResultRef>& shown) {
  if (shown.size() == 1) return shown[0];
  if (shown.size() != 2) return {};
  const LyricsSearchResult& a = *shown[0];
  const LyricsSearchResult& b = *shown[1];
  if (a.Title.compare(b.Title, Qt::CaseInsensitive) != 0 || a.Artist.compare(b.Artist, Qt::CaseInsensitive) != 0)
    return {};
  // Strictly greater, so ranks 3 and 3 keep shown[0].
  return b.Rank > a.Rank ? shown[1] : shown[0];
}

}  // namespace SearchWinner
