// The two phases of a page download, dispatched by site id to the site's own parsers, and how each
// site's documents are fetched.

#include "sites/modQV.h"
#include "util/DebugLog.h"

namespace modQV {

namespace {
using FirstPhase = QString (*)(const QString&, const QByteArray&, Lyrics&);
using SecondPhase = void (*)(const QByteArray&, Lyrics&);

// How the page is fetched.
enum Fetch { kCurl, kHelper, kHeadersThenCurl };

struct Site {
  const char16_t* id;
  bool english;
  Fetch fetch;
  FirstPhase first;    // the page parser; null: the generic extractor's
  SecondPhase second;  // null for single-document sites
  // The second document's request; every second document so far is a GET without a body.
  const char16_t* secondMethod = u"GET";
  const char16_t* secondBody = u"";
};

// One row per id of the site table. Kashizo shares J-Total's layout.
const Site kSites[] = {
    {u"utamap", false, kCurl, ParsePage_utamap, ParseLyrics_utamap},
    {u"utanet", false, kCurl, ParsePage_utanet, ParseLyrics_utanet},
    {u"yahoomusic", false, kHeadersThenCurl, ParsePage_yahoomusic, nullptr},
    {u"kashiget", false, kCurl, ParsePage_kashiget, nullptr},
    {u"jtotal", false, kCurl, ParsePage_jtotal, nullptr},
    {u"kashizo", false, kCurl, ParsePage_jtotal, nullptr},
    {u"animesong", false, kCurl, ParsePage_animesong, nullptr},
    {u"kashinavi", false, kCurl, ParsePage_kashinavi, nullptr},
    {u"utaten", false, kCurl, ParsePage_utaten, nullptr},
    {u"evesta", false, kCurl, ParsePage_evesta, nullptr},
    {u"joysound", false, kHelper, ParsePage_joysound, nullptr},
    {u"kashitime", false, kCurl, ParsePage_kashitime, nullptr},
    {u"listenjapan", false, kCurl, ParsePage_listenjapan, ParseLyrics_listenjapan},
    {u"gakkime", false, kCurl, ParsePage_gakkime, nullptr},
    {u"mikuwiki", false, kCurl, ParsePage_mikuwiki, ParseLyrics_mikuwiki},
    {u"usen", false, kCurl, ParsePage_usen, ParseLyrics_usen},
    {u"sing365", true, kCurl, ParsePage_sing365, nullptr},
    {u"absolutelyrics", true, kCurl, ParsePage_absolutelyrics, ParseLyrics_absolutelyrics},
    {u"lyricssearchengine", true, kCurl, ParsePage_lyricssearchengine, nullptr},
    {u"lyricwiki", true, kCurl, ParsePage_lyricwiki, ParseLyrics_lyricwiki},
    {u"genius", true, kHelper, ParsePage_genius, nullptr},
    {u"unknown", false, kCurl, nullptr, nullptr},
};

const Site* Find(const QString& siteId) {
  for (const Site& s : kSites)
    if (siteId.compare(QStringView(s.id), Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}
}  // namespace

FetchPlan FetchPlanFor(const QString& siteId) {
  const Site* site = Find(siteId);
  const Fetch fetch = site ? site->fetch : kCurl;
  FetchPlan plan;
  plan.ByHelper = fetch == kHelper;
  plan.HeadersFirst = fetch == kHeadersThenCurl;
  return plan;
}

PageStart StartPage(const QString& url, Lyrics& record) {
  PageStart start;
  QString siteName;
  GetSiteByPageURL(url, start.SiteId, siteName);
  record.Reset();
  start.Plan = FetchPlanFor(start.SiteId);
  return start;
}

Request SecondRequestFor(const QString& siteId, const QString& address) {
  Request request;
  request.Address = address;
  if (const Site* site = Find(siteId)) {
    request.Method = QString::fromUtf16(site->secondMethod);
    request.Body = QString::fromUtf16(site->secondBody);
  }
  return request;
}

QString ParsePage(const QString& url, const QByteArray& page, Lyrics& lyrics, const QString& contentType) {
  QString siteId, siteName;
  GetSiteByPageURL(url, siteId, siteName);
  lyrics.InternalSource = siteId;
  lyrics.Source = siteName;

  const Site* site = Find(siteId);
  lyrics.Language = site && site->english ? QStringLiteral("English") : QStringLiteral("Japanese");
  if (!site) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("No parser for site identifier ") + siteId);
    return QString();
  }
  return site->first ? site->first(url, page, lyrics) : ParsePage_unknown(url, page, lyrics, contentType);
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
