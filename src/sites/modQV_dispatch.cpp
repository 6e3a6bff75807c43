// The two phases of a page download, dispatched by site id to the site's own parsers.

#include "app/App.h"
#include "sites/modQV.h"

namespace modQV {

QString Method = QStringLiteral("GET");
QString PostContents;

namespace {
using FirstPhase = QString (*)(const QString&, const QByteArray&, Lyrics&);
using SecondPhase = void (*)(const QByteArray&, Lyrics&);

struct Site {
  const char16_t* id;
  bool english;
  FirstPhase first;    // null until the site's parser is written
  SecondPhase second;  // null for single-document sites
};

// One row per id of the site table. Kashizo shares J-Total's layout.
const Site kSites[] = {
    {u"utamap", false, ParsePage_utamap, ParseLyrics_utamap},
    {u"utanet", false, ParsePage_utanet, ParseLyrics_utanet},
    {u"yahoomusic", false, nullptr, nullptr},
    {u"kashiget", false, nullptr, nullptr},
    {u"jtotal", false, nullptr, nullptr},
    {u"kashizo", false, nullptr, nullptr},
    {u"animesong", false, nullptr, nullptr},
    {u"kashinavi", false, nullptr, nullptr},
    {u"utaten", false, nullptr, nullptr},
    {u"evesta", false, nullptr, nullptr},
    {u"joysound", false, nullptr, nullptr},
    {u"kashitime", false, nullptr, nullptr},
    {u"listenjapan", false, ParsePage_listenjapan, ParseLyrics_listenjapan},
    {u"gakkime", false, nullptr, nullptr},
    {u"mikuwiki", false, ParsePage_mikuwiki, ParseLyrics_mikuwiki},
    {u"usen", false, ParsePage_usen, ParseLyrics_usen},
    {u"sing365", true, nullptr, nullptr},
    {u"absolutelyrics", true, nullptr, nullptr},
    {u"lyricssearchengine", true, nullptr, nullptr},
    {u"lyricwiki", true, nullptr, nullptr},
    {u"genius", true, nullptr, nullptr},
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
    App::DebugEvent(QStringLiteral("Error"), QStringLiteral("No parser for site identifier ") + siteId);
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
  App::DebugEvent(QStringLiteral("Error"),
                  QStringLiteral("Unknown site identifier ") + siteId + QStringLiteral(" detected"));
}

}  // namespace modQV
