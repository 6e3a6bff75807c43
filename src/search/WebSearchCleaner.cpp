#include "search/WebSearchCleaner.h"

namespace WebSearchCleaner {

void Clean(LyricsSearchResult& hit) {
  Q_UNUSED(hit);
}

}  // namespace WebSearchCleaner
