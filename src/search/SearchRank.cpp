#include "search/SearchRank.h"

#include <array>

#include "search/SearchEngines.h"
#include "util/DebugLog.h"
#include "util/SongText.h"

namespace SearchRank {

namespace {

using SongText::Equal;
using SongText::Normal;

// Qt folds an ASCII unit to its lower case and nothing else to ASCII but units beyond ASCII ("K" and
// "ſ" fold to "k" and "s"): two ASCII texts compare as their lowered bytes. Grading runs for every hit,
// and the hits of the Latin sites are ASCII.
char16_t AsciiLower(char16_t u) {
  return u >= u'A' && u <= u'Z' ? char16_t(u | 0x20) : u;
}
bool AsciiSame(const char16_t* a, const char16_t* b, qsizetype size) {
  for (qsizetype i = 0; i < size; ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}
bool BothAscii(QStringView a, QStringView b) {
  return QtPrivate::isAscii(a) && QtPrivate::isAscii(b);
}

bool Has(const QString& text, const QString& part) {
  if (text.isEmpty() || part.isEmpty()) return false;
  if (!BothAscii(text, part)) return text.contains(part, Qt::CaseInsensitive);
  const qsizetype m = part.size();
  const char16_t* const t = reinterpret_cast<const char16_t*>(text.utf16());
  const char16_t* const p = reinterpret_cast<const char16_t*>(part.utf16());
  const char16_t first = AsciiLower(p[0]);
  for (qsizetype at = 0; at + m <= text.size(); ++at)
    if (AsciiLower(t[at]) == first && AsciiSame(t + at + 1, p + 1, m - 1)) return true;
  return false;
}
// Related, where whether the two are Equal is known already.
bool Related(const QString& a, const QString& b, bool equal) {
  return equal || Has(a, b) || Has(b, a);
}
bool Starts(const QString& text, const QString& part) {
  if (text.isEmpty() || part.isEmpty()) return false;
  if (!BothAscii(text, part)) return text.startsWith(part, Qt::CaseInsensitive);
  return part.size() <= text.size() && AsciiSame(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 reinterpret_cast<const char16_t*>(part.utf16()), part.size());
}

struct Pair {
  QString keyword;
  QString field;
  bool Counts() const { return !keyword.isEmpty() && !field.isEmpty(); }
};

// One counted pair alone: equal, field holds keyword, keyword holds field, otherwise.
qint64 SinglePair(const Pair& pair, const std::array<qint64, 4>& grades) {
  if (Equal(pair.keyword, pair.field)) return grades[0];
  if (Has(pair.field, pair.keyword)) return grades[1];
  if (Has(pair.keyword, pair.field)) return grades[2];
  return grades[3];
}

// The length of the text in UTF-8, as toUtf8() gives it (a lone surrogate becomes one '?'), without
// making the copy: grading runs for every hit.
qsizetype Utf8Size(QStringView text) {
  qsizetype size = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u < 0x80)
      size += 1;
    else if (u < 0x800)
      size += 2;
    else if (!QChar::isSurrogate(u))
      size += 3;
    else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
      size += 4, ++i;
    else
      size += 1;
  }
  return size;
}

qint64 TitleAndArtist(const Pair& title, const Pair& artist, qint64 bonus) {
  const bool titleEqual = Equal(title.keyword, title.field);
  const bool titleRelated = Related(title.keyword, title.field, titleEqual);
  const bool artistEqual = Equal(artist.keyword, artist.field);
  const bool artistRelated = Related(artist.keyword, artist.field, artistEqual);
  const bool longTitle = 3 * Utf8Size(title.keyword) < Utf8Size(title.field);
  if (titleEqual && artistEqual) return 5;
  if (titleEqual && artistRelated) return longTitle ? 4 : 5;
  if (titleEqual) return longTitle ? 2 + bonus : 3;
  if ((Starts(title.field, title.keyword) || Starts(title.keyword, title.field)) && artistEqual) return 5;
  if (titleRelated && artistEqual) return 4;
  if (artistEqual) return 3;
  if (titleRelated && artistRelated) return longTitle ? 3 + bonus : 4 + bonus;
  if (titleRelated) return longTitle ? 2 + bonus : 3 + bonus;
  if (artistRelated) return 3 + bonus;
  return 2;
}

qint64 Weighted(const std::array<Pair, 4>& pairs, qint64 n, qint64 bonus) {
  qint64 score = 0;
  for (const Pair& pair : pairs) {
    if (!pair.Counts()) continue;
    const bool equal = Equal(pair.keyword, pair.field);
    const double weight = equal ? 1.0 : Related(pair.keyword, pair.field, equal) ? 0.7 : 0.1;
    score = static_cast<qint64>(static_cast<double>(score) + weight / static_cast<double>(n) * 100.0);
  }
  if (score <= 25) return bonus;
  if (score <= 40) return 1 + bonus;
  if (score <= 55) return 2 + bonus;
  if (score <= 70) return 3 + bonus;
  if (score <= 85) return 4 + bonus;
  return 5;
}

// A keyword and a field made Normal. Grading runs for every hit, so a pair with an empty side, which
// counts for nothing and compares as nothing (Normal keeps a text's length), keeps its texts as they are.
Pair Normalised(const QString& keyword, const QString& field) {
  if (keyword.isEmpty() || field.isEmpty()) return {keyword, field};
  return {Normal(keyword), Normal(field)};
}

}  // namespace

qint64 Calculate(const SearchQuery& query, const LyricsSearchResult& hit) {
  const std::array<Pair, 4> pairs = {Normalised(query.title, hit.Title), Normalised(query.artist, hit.Artist),
                                     Normalised(query.lyrics, hit.LyricsSummary), Normalised(query.tv, hit.TV)};
  qint64 n = 0;
  for (const Pair& pair : pairs) n += pair.Counts() ? 1 : 0;
  const qint64 bonus = n >= 2 && hit.Source.compare(WebSearchEngine::kName, Qt::CaseInsensitive) == 0 ? 1 : 0;

  if (n == 0) {
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("CalculateRank failed because there's nothing to evaluate"));
    return 2;
  }
  if (n == 1) {
    static constexpr std::array<std::array<qint64, 4>, 4> kSingle = {
        {{4, 3, 3, 2}, {4, 3, 3, 1}, {5, 4, 3, 2}, {4, 3, 3, 2}}};
    for (size_t i = 0; i < pairs.size(); ++i)
      if (pairs[i].Counts()) return SinglePair(pairs[i], kSingle[i]);
  }
  if (n == 2 && !query.title.isEmpty() && !query.artist.isEmpty()) return TitleAndArtist(pairs[0], pairs[1], bonus);
  return Weighted(pairs, n, bonus);
}

}  // namespace SearchRank
