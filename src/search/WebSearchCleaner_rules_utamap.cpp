// Rules for the sites whose page titles give song and artist divided by blanks only: UtaMap, Uta-Net,
// GYAO! and KashiGet.

#include <tuple>

#include "search/TitleArtistSplit.h"
#include "search/WebSearchCleaner.h"
#include "search/WebSearchCleaner_rules.h"
#include "sites/SiteHosts.h"
#include "util/modStr.h"

namespace WebSearchCleaner::detail {

void UtaMap(const LyricsSearchResult& hit, Parts& parts) {
  // The group ends before the blanks ahead of 歌詞情報; a title of another form is stripped of the
  // site's words instead, and both ways lead to the same split below.
  const QStringList m = Search(hit.Title, QStringLiteral(u"(.+?)\\s+歌詞情報\\s+-\\s+うたまっぷ"));
  const QString text =
      UpperBound(m) > 0 ? At(m, 1) : RemoveAll(hit.Title, {u" - ", u"うたまっぷ", u"歌詞無料検索", u"歌詞情報"});
  const auto [title, artist] = TitleArtistSplit::Separate(text);
  const QString prefix = QStringLiteral(u"歌詞:");
  // With "歌詞:A" field 1 is the empty text before the prefix, so field 2 holds the song.
  parts.title = modStr::StartsWith(title, prefix) ? modStr::NthField(title, prefix, 2) : title;
  parts.artist = artist;
}

void UtaNet(const LyricsSearchResult& hit, Parts& parts) {
  const QStringList pieces = modStr::Split(hit.Title, QStringLiteral(u" 歌詞 - "));
  // Exactly two pieces are needed: a title where the divider is absent or repeated goes to the
  // fallback, which gives both parts the same text.
  if (pieces.size() == 2) {
    // These titles put the artist first.
    std::tie(parts.artist, parts.title) = TitleArtistSplit::Separate(At(pieces, 0));
    return;
  }
  parts.title = parts.artist = RemoveAll(hit.Title, {u"歌ネット", u" 歌詞"});
}

void YahooMusic(const LyricsSearchResult& hit, Parts& parts) {
  const QStringList pieces = modStr::Split(hit.Title, QStringLiteral(" - "));
  // Pieces after the second are ignored: "A - B - C" gives A and B.
  if (pieces.size() >= 2) {
    parts.title = At(pieces, 0);
    parts.artist = At(pieces, 1);
    return;
  }
  // The artist stands before the brackets here, so the group numbers are swapped: "A「B」の歌詞" gives
  // song B and artist A.
  if (FromGroups(Search(hit.Title, QStringLiteral(u"^(.+)「(.+)」の歌詞")), 2, 1, parts)) return;
  parts.title = hit.Title;
  parts.artist = hit.Artist;
}

void KashiGet(const LyricsSearchResult& hit, Parts& parts) {
  const QStringList pieces =
      modStr::Split(modStr::NthField(hit.Title, QStringLiteral(u"- 歌詞"), 1), QStringLiteral("/"));
  // Only the text before "- 歌詞" is split, so a slash behind it cannot add a piece.
  if (pieces.size() >= 2) {
    parts.title = At(pieces, 0);
    parts.artist = At(pieces, 1);
  } else {
    parts.title = parts.artist = RemoveAll(hit.Title, {u"歌詞検索サービス", u"歌詞の検索サービス", u"歌詞GET"});
  }

  // A lyric page's index document and its query name the same page as its folder.
  const QString prefix = QStringLiteral("http://") + QString(SiteHosts::kKashiGetLyricHost) + QStringLiteral("/lyric/");
  // Other addresses leave parts.url as it was. A path "/lyric/12/index.html?x=1" becomes
  // "/lyric/12/"; the query goes only together with index.html.
  if (modStr::StartsWith(hit.URL, prefix))
    parts.url = modStr::RegExReplace(hit.URL, QStringLiteral("/index.html(\\?(.*))?$"), QStringLiteral("/"));
}

}  // namespace WebSearchCleaner::detail
