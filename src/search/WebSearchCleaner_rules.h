#pragma once

// Inside the web-search cleaner: the per-site rules and the few text operations they share. Each rule
// reads the hit and fills the parts; the frame in WebSearchCleaner.cpp writes them back.

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "search/LyricsSearchResult.h"

namespace WebSearchCleaner::detail {

struct Parts {
  QString title;
  QString artist;
  std::optional<QString> url;  // a rewritten page address, set by the KashiGet rule only
};

using Rule = void (*)(const LyricsSearchResult& hit, Parts& parts);

// Reading a list element that is not there: the one failure the frame expects of a rule.
class MissingElement : public std::out_of_range {
 public:
  MissingElement() : std::out_of_range("list element beyond the end") {}
};

// The frame after the site lookup: dispatch on the id (letter case ignored), rule, common end.
void CleanAs(LyricsSearchResult& hit, const QString& siteId);

// When set, runs in place of whichever rule the dispatch selects (tests inject a failing rule).
extern Rule ruleOverrideForTest;

// --- shared operations ---
const QString& At(const QStringList& list, qsizetype index);  // throws MissingElement
// The first match, letter case ignored: element 0 empty, then the groups up to the highest that took
// part in the match; only element 0 without a match. UpperBound is the index of the last element.
QStringList Search(const QString& text, const QString& pattern);
inline qsizetype UpperBound(const QStringList& list) {
  return list.size() - 1;
}
// When the search reached both groups, takes them as the title and artist parts and answers true.
bool FromGroups(const QStringList& match, qsizetype titleGroup, qsizetype artistGroup, Parts& parts);
// Every occurrence of each word in turn, each from the result of the one before.
QString RemoveAll(QString text, std::initializer_list<QStringView> words);
QString RemoveFirst(const QString& text, QStringView word);
QString PercentDecode(const QString& text);  // bytes read as UTF-8
QString TitleCase(const QString& text);      // each blank-separated word starts with a capital

// --- the rules, one per site ---
void UtaMap(const LyricsSearchResult& hit, Parts& parts);
void UtaNet(const LyricsSearchResult& hit, Parts& parts);
void YahooMusic(const LyricsSearchResult& hit, Parts& parts);
void KashiGet(const LyricsSearchResult& hit, Parts& parts);
void JTotal(const LyricsSearchResult& hit, Parts& parts);
void Kashizo(const LyricsSearchResult& hit, Parts& parts);
void GakkiMe(const LyricsSearchResult& hit, Parts& parts);
void ListenJapan(const LyricsSearchResult& hit, Parts& parts);
void KashiTime(const LyricsSearchResult& hit, Parts& parts);
void Evesta(const LyricsSearchResult& hit, Parts& parts);
void UtaTen(const LyricsSearchResult& hit, Parts& parts);
void KashiNavi(const LyricsSearchResult& hit, Parts& parts);
void Joysound(const LyricsSearchResult& hit, Parts& parts);
void AnimeSong(const LyricsSearchResult& hit, Parts& parts);
void Genius(const LyricsSearchResult& hit, Parts& parts);
void LyricWiki(const LyricsSearchResult& hit, Parts& parts);
void LyricsSearchEngine(const LyricsSearchResult& hit, Parts& parts);
void Lyrics007(const LyricsSearchResult& hit, Parts& parts);
void AbsoluteLyrics(const LyricsSearchResult& hit, Parts& parts);

}  // namespace WebSearchCleaner::detail
