// Rules for the English sites: Genius, LyricWiki, Lyrics Search Engine, Lyrics007 and Absolute Lyrics.

#include "search/WebSearchCleaner_rules.h"
#include "sites/SiteHosts.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace WebSearchCleaner::detail {

namespace {
// Whether the first occurrence of `part` stands at the end of `text`; a text that also holds it
// earlier does not count. Unlike modStr::EndsWith, which looks at the end alone.
bool FirstOccurrenceEnds(const QString& text, const QString& part) {
  const qint64 at = modStr::InStr(text, part);
  return at != 0 && at == text.size() - part.size() + 1;
}
}  // namespace

void Genius(const LyricsSearchResult& hit, Parts& parts) {
  // The bar is not escaped: the second alternative captures nothing and leads to the fallback.
  const QStringList m = Search(hit.Title, QStringLiteral("^(.+?) – (.+?) Lyrics | Genius Lyrics"));
  if (UpperBound(m) == 2) {
    parts.title = TitleCase(At(m, 2));
    parts.artist = TitleCase(At(m, 1));
    return;
  }
  parts.title = parts.artist = RemoveAll(hit.Title, {u"Genius Lyrics", u" - ", u" | "});
}

void LyricWiki(const LyricsSearchResult& hit, Parts& parts) {
  const modQV::Pair pair = modQV::LyricWikiPageNameToTitleAndArtist(modQV::LyricWikiURLToPageName(hit.URL, true));
  parts.title = pair.Left;
  parts.artist = pair.Right;
}

void LyricsSearchEngine(const LyricsSearchResult& hit, Parts& parts) {
  const QString rest = RemoveFirst(hit.Title, u" - Lyrics Search Engine - Astraweb");
  const QStringList pieces = modStr::Split(rest, QStringLiteral(" - "));
  QString candidate = rest;
  if (UpperBound(pieces) <= 0) {
    parts.title = rest;
  } else {
    parts.title = At(pieces, 1);
    candidate = At(pieces, 0);
  }
  const QString prefix = QStringLiteral("Lyrics: ");
  parts.artist = modStr::StartsWith(candidate, prefix) ? modStr::NthField(candidate, prefix, 2) : candidate;
}

void Lyrics007(const LyricsSearchResult& hit, Parts& parts) {
  // Lyrics007 addresses name artist and song: /<artist> Lyrics/<song> Lyrics.html
  QStringList m = Search(PercentDecode(hit.URL),
                         QString(SiteHosts::kLyrics007Domain) + QStringLiteral("/(.+) Lyrics/(.+) Lyrics\\.html"));
  if (UpperBound(m) == 2) {
    parts.title = TitleCase(At(m, 2));
    parts.artist = TitleCase(At(m, 1));
    return;
  }
  m = Search(hit.LyricsSummary, QStringLiteral("^(.+) song lyrics by (.+)\\.\\s*Find"));
  if (UpperBound(m) == 2) {
    parts.title = TitleCase(At(m, 1));
    parts.artist = TitleCase(At(m, 2));
    return;
  }
  const QString ending = QStringLiteral(" Lyrics");
  if (FirstOccurrenceEnds(hit.Title, ending))
    parts.title = parts.artist = hit.Title.left(hit.Title.size() - ending.size());
}

void AbsoluteLyrics(const LyricsSearchResult& hit, Parts& parts) {
  const QString separator = QStringLiteral(" Lyrics :: ");
  if (modStr::Contains(hit.Title, separator)) {
    const QStringList pieces = modStr::Split(hit.Title, separator);
    parts.title = At(pieces, 0);
    parts.artist = At(pieces, 1);
    if (modStr::Contains(parts.artist, QStringLiteral(" - ")))
      parts.artist = modStr::NthField(parts.artist, QStringLiteral(" - "), 1);
    return;
  }
  parts.title = parts.artist = RemoveAll(hit.Title, {u"Absolute Lyrics", u"Lyrics"});
}

}  // namespace WebSearchCleaner::detail
