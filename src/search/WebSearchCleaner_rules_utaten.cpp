// Rules for UtaTen, Kashi Navi, JOYSOUND and anime-song site hits.

#include <QRegularExpression>

#include "search/WebSearchCleaner_rules.h"
#include "sites/SiteHosts.h"
#include "util/modStr.h"

namespace WebSearchCleaner::detail {

namespace {
QString DecodeSegment(QString segment) {
  // "+" stands for a blank; a "%2B" decodes to a "+" that stays.
  segment.replace(QLatin1Char('+'), QLatin1Char(' '));
  return PercentDecode(segment);
}
}  // namespace

void UtaTen(const LyricsSearchResult& hit, Parts& parts) {
  // The address names artist and song: /lyric/<artist>/<song>/
  const QStringList m = Search(
      hit.URL, QRegularExpression::escape(QString(SiteHosts::kUtaTenDomain)) + QStringLiteral("/lyric/(.+?)/(.+?)/$"));
  if (UpperBound(m) < 1) {
    parts.title = modStr::SuperTrim(RemoveAll(modStr::NthField(hit.Title, QStringLiteral("|"), 1), {u"歌詞"}));
    return;
  }
  parts.title = DecodeSegment(At(m, 2));
  parts.artist = DecodeSegment(At(m, 1));
}

void KashiNavi(const LyricsSearchResult& hit, Parts& parts) {
  if (FromGroups(Search(hit.Title, QStringLiteral("(.+?)\\s*/\\s*(.+?)\\s*-\\s*歌詞ナビ")), 1, 2, parts)) return;
  parts.title = parts.artist = RemoveAll(hit.Title, {u"歌詞ナビ"});
}

void Joysound(const LyricsSearchResult& hit, Parts& parts) {
  if (FromGroups(Search(hit.Title, QStringLiteral("^(.+?)／(.+?)( の歌詞|\\-カラオケ・)")), 1, 2, parts)) return;
  const QString domain(SiteHosts::kJoysoundDomain);
  parts.title = parts.artist = RemoveAll(hit.Title, {QString(QStringLiteral(" | ") + domain), domain});
}

void AnimeSong(const LyricsSearchResult& hit, Parts& parts) {
  // No pattern: the page title names the song, and the snippet holds it with the artist.
  parts.title = modStr::NthField(hit.Title, QStringLiteral(" - "), 1);
  parts.artist = modStr::SuperTrim(RemoveFirst(hit.Artist, parts.title));
}

}  // namespace WebSearchCleaner::detail
