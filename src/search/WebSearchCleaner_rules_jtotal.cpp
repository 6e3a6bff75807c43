// Rules for the sites whose page titles put the artist in brackets after the song: J-Total Music,
// Kashizo and gakkime.

#include "search/WebSearchCleaner_rules.h"
#include "sites/SiteHosts.h"
#include "util/modStr.h"

namespace WebSearchCleaner::detail {

namespace {
// Song, then the artist in full-width parentheses closing the text.
const QString kSongBracketArtist = QStringLiteral("^(.+?)（(.+?)）$");
}  // namespace

void JTotal(const LyricsSearchResult& hit, Parts& parts) {
  const QStringList halves = modStr::Split(hit.Title, QStringLiteral(" / コード譜"), 2);
  if (halves.size() == 2 && FromGroups(Search(At(halves, 0), kSongBracketArtist), 1, 2, parts)) return;
  parts.title = parts.artist = RemoveFirst(RemoveFirst(hit.Title, u"J-Total Music"), u"－");
}

void Kashizo(const LyricsSearchResult& hit, Parts& parts) {
  QString rest = hit.Title;
  const QStringList halves = modStr::Split(hit.Title, QStringLiteral("－"), 2);
  if (halves.size() == 2) {
    rest = At(halves, 1);
    if (FromGroups(Search(rest, kSongBracketArtist), 1, 2, parts)) return;
  }
  parts.title = parts.artist = RemoveFirst(RemoveAll(rest, {u"歌詞蔵"}), u"－");
}

void GakkiMe(const LyricsSearchResult& hit, Parts& parts) {
  // The artist group may be empty: the snippet then stays.
  if (FromGroups(Search(hit.Title, QStringLiteral("「(.+?)」\\s*(.*?)\\s*\\(")), 1, 2, parts)) return;
  parts.title = parts.artist =
      RemoveAll(hit.Title, {SiteHosts::kGakkiMeName, u"歌詞/コード検索サービス", u"(ギターコード / ピアノコード)"});
}

}  // namespace WebSearchCleaner::detail
