#include "search/WebSearchCleaner.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "search/WebSearchCleaner_rules.h"
#include "util/DebugLog.h"
#include "util/modStr.h"

namespace WebSearchCleaner {

namespace detail {

Rule ruleOverrideForTest = nullptr;

namespace {

struct Dispatch {
  const char16_t* id;
  Rule rule;  // none: the site is known but its hits are left as they came
};

const Dispatch kDispatch[] = {
    {u"utamap", UtaMap},
    {u"utanet", UtaNet},
    {u"yahoomusic", YahooMusic},
    {u"kashiget", KashiGet},
    {u"jtotal", JTotal},
    {u"kashizo", Kashizo},
    {u"animesong", AnimeSong},
    {u"kashinavi", KashiNavi},
    {u"utaten", UtaTen},
    {u"evesta", Evesta},
    {u"kashitime", KashiTime},
    {u"listenjapan", ListenJapan},
    {u"usen", nullptr},
    {u"gakkime", GakkiMe},
    {u"joysound", Joysound},
    {u"sing365", Lyrics007},
    {u"absolutelyrics", AbsoluteLyrics},
    {u"lyricssearchengine", LyricsSearchEngine},
    {u"lyricwiki", LyricWiki},
    {u"genius", Genius},
};

const Dispatch* Find(const QString& siteId) {
  for (const Dispatch& d : kDispatch)
    if (siteId.compare(QStringView(d.id), Qt::CaseInsensitive) == 0) return &d;
  return nullptr;
}

}  // namespace

void CleanAs(LyricsSearchResult& hit, const QString& siteId) {
  Parts parts;
  if (const Dispatch* d = Find(siteId); !d) {
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Unrecognized lyrics source: ") + hit.URL +
                                                      QStringLiteral(" (you shouldn't see this!)"));
  } else if (const Rule rule = ruleOverrideForTest && d->rule ? ruleOverrideForTest : d->rule) {
    try {
      rule(hit, parts);
    } catch (const MissingElement&) {
      // The parts keep what the rule found before the failing step.
      DebugLog::Event(QStringLiteral("Checkpoint"), siteId + QStringLiteral(": Failed to parse title: ") + hit.Title +
                                                        QStringLiteral(" (you shouldn't see this!)"));
    }
  }

  if (parts.url) hit.URL = *parts.url;
  // Emptiness is judged before trimming: a part of blanks only empties its field.
  if (!parts.title.isEmpty()) hit.Title = modStr::SuperTrim(parts.title);
  if (!parts.artist.isEmpty()) hit.Artist = modStr::SuperTrim(parts.artist);
}

const QString& At(const QStringList& list, qsizetype index) {
  if (index < 0 || index >= list.size()) throw MissingElement();
  return list[index];
}

QStringList Search(const QString& text, const QString& pattern) {
  // Same options as modStr::RegExSearch; unlike it, groups after the last one that took part are left
  // out, which is how a rule tells which side of an alternation matched.
  // The rules' patterns are a fixed few; each is compiled once.
  static QHash<QString, QRegularExpression> cache;
  auto it = cache.find(pattern);
  if (it == cache.end()) {
    QRegularExpression re(QStringLiteral("(*ANYCRLF)") + pattern,
                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    if (!re.isValid()) throw modStr::RegExPatternError(pattern, re.errorString());
    it = cache.insert(pattern, re);
  }
  QStringList out{QString()};
  const QRegularExpressionMatch m = it->match(text);
  for (int i = 1; i <= m.lastCapturedIndex(); ++i) out.append(m.captured(i));
  return out;
}

bool FromGroups(const QStringList& match, qsizetype titleGroup, qsizetype artistGroup, Parts& parts) {
  if (UpperBound(match) < std::max(titleGroup, artistGroup)) return false;
  parts.title = At(match, titleGroup);
  parts.artist = At(match, artistGroup);
  return true;
}

QString RemoveAll(QString text, std::initializer_list<QStringView> words) {
  for (const QStringView w : words) text = modStr::ReplaceAll(text, w.toString(), QString());
  return text;
}

QString RemoveFirst(const QString& text, QStringView word) {
  const qint64 at = modStr::InStr(text, word.toString());
  if (at == 0) return text;
  return text.left(at - 1) + text.mid(at - 1 + word.size());
}

QString PercentDecode(const QString& text) {
  return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

QString TitleCase(const QString& text) {
  QString out = text;
  bool wordStart = true;
  for (QChar& c : out) {
    if (wordStart && c.isLower()) c = c.toUpper();
    wordStart = c.isSpace();
  }
  return out;
}

}  // namespace detail

void Clean(LyricsSearchResult& hit) {
  QString siteId, siteName;
  modQV::GetSiteByPageURL(hit.URL, siteId, siteName);
  detail::CleanAs(hit, siteId);
}

}  // namespace WebSearchCleaner
