// The two phases of a page download, dispatched by site id to the site's own parsers.

#include "sites/modQV.h"
#include "util/DebugLog.h"

namespace modQV {

QString Method = QStringLiteral("GET");
QString PostContents;

namespace {
using FirstPhase = QString (*)(const QString&, const QByteArray&, Lyrics&);
using SecondPhase = void (*)(const QByteArray&, Lyrics&);

struct Site {
  const char16_t* id;
  bool english;
  FirstPhase first;    // the page parser
  SecondPhase second;  // null for single-document sites
};

// One row per id of the site table. Kashizo shares J-Total's layout.
const Site kSites[] = {
    {u"utamap", false, ParsePage_utamap, ParseLyrics_utamap},
    {u"utanet", false, ParsePage_utanet, ParseLyrics_utanet},
    {u"yahoomusic", false, ParsePage_yahoomusic, nullptr},
    {u"kashiget", false, ParsePage_kashiget, nullptr},
    {u"jtotal", false, ParsePage_jtotal, nullptr},
    {u"kashizo", false, ParsePage_jtotal, nullptr},
    {u"animesong", false, ParsePage_animesong, nullptr},
    {u"kashinavi", false, ParsePage_kashinavi, nullptr},
    {u"utaten", false, ParsePage_utaten, nullptr},
    {u"evesta", false, ParsePage_evesta, nullptr},
    {u"joysound", false, ParsePage_joysound, nullptr},
    {u"kashitime", false, ParsePage_kashitime, nullptr},
    {u"listenjapan", false, ParsePage_listenjapan, ParseLyrics_listenjapan},
    {u"gakkime", false, ParsePage_gakkime, nullptr},
    {u"mikuwiki", false, ParsePage_mikuwiki, ParseLyrics_mikuwiki},
    {u"usen", false, ParsePage_usen, ParseLyrics_usen},
    {u"sing365", true, ParsePage_sing365, nullptr},
    {u"absolutelyrics", true, ParsePage_absolutelyrics, ParseLyrics_absolutelyrics},
    {u"lyricssearchengine", true, ParsePage_lyricssearchengine, nullptr},
    {u"lyricwiki", true, ParsePage_lyricwiki, ParseLyrics_lyricwiki},
    {u"genius", true, ParsePage_genius, nullptr},
    {u"unknown", false, ParsePage_unknown, nullptr},
};

const Site* Find(const QString& siteId) {
  for (const Site& s : kSites)
    if (siteId.compare(QStringView(s.id), Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}
}  // namespace

QString ParsePage(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  QString siteId, siteName;
  GetSiteByPageURL(url, siteId, siteName);
  lyrics.InternalSource = siteId;
  lyrics.Source = siteName;
  PostContents.clear();
  Method = QStringLiteral("GET");

  const Site* site = Find(siteId);
  lyrics.Language = site && site->english ? QStringLiteral("English") : QStringLiteral("Japanese");
  if (!site || !site->first) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("No parser for site identifier ") + siteId);
    return QString();
  }
  return site->first(url, page, lyrics);
}

void ParseLyrics(const QByteArray& content, Lyrics& lyrics) {
  const QString siteId = lyrics.InternalSource;
  const Site* site = Find(siteId);
  if (site && site->second) {
    site->second(content, lyrics);
    return;
  }
  // Genius pages arrive finished from the helper, so a second document for one is a fault.
  if (site && siteId.compare(QLatin1String("genius"), Qt::CaseInsensitive) != 0) return;
  DebugLog::Event(QStringLiteral("Error"),
                  QStringLiteral("Unknown site identifier ") + siteId + QStringLiteral(" detected"));
}

}  // namespace modQV
