// Rules for listenmusic, Kashi Time and evesta hits.

#include <tuple>

#include "search/TitleArtistSplit.h"
#include "search/WebSearchCleaner.h"
#include "search/WebSearchCleaner_rules.h"
#include "util/modStr.h"

namespace WebSearchCleaner::detail {

// Tries the stricter form first: "A / Bの歌詞" gives song A and artist B, and the return keeps the
// looser rules below from overwriting them.
void ListenJapan(const LyricsSearchResult& hit, Parts& parts) {
  if (FromGroups(Search(hit.Title, QStringLiteral("^(.+?) / (.+?)の歌詞")), 1, 2, parts)) return;
  const QString slash = QStringLiteral("／");
  // Fields count from 1, so "A／B／C" gives A and B, and C is dropped.
  if (modStr::Contains(hit.Title, slash)) {
    parts.title = modStr::NthField(hit.Title, slash, 1);
    parts.artist = modStr::NthField(hit.Title, slash, 2);
    return;
  }
  parts.title = parts.artist =
      RemoveAll(hit.Title, {u" の歌詞 | ", u"の歌詞", u" | ", u"歌詞・音楽ニュース", u"音楽情報サイト"});
}

void KashiTime(const LyricsSearchResult& hit, Parts& parts) {
  // The lazy group ends before the blanks ahead of the hyphen, so Separate gets only the song and
  // artist text.
  const QStringList m = Search(hit.Title, QStringLiteral("(.+?)\\s*-\\s*歌詞タイム"));
  if (UpperBound(m) >= 1) {
    std::tie(parts.title, parts.artist) = TitleArtistSplit::Separate(At(m, 1));
    return;
  }
  parts.title = parts.artist = RemoveAll(hit.Title, {u"歌詞タイム", u" - "});
}

void Evesta(const LyricsSearchResult& hit, Parts& parts) {
  // The brackets are full-width: "A（B） 歌詞" gives A and B.
  if (FromGroups(Search(hit.Title, QStringLiteral("(.+?)（(.+?)）\\s*歌詞")), 1, 2, parts)) return;
  parts.title = parts.artist = RemoveAll(hit.Title, {u"イベスタ", u"歌詞"});
}

}  // namespace WebSearchCleaner::detail
