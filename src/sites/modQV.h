#pragma once

// Lyrics sites: the site table that names the site of a page address, and the parsers that turn a
// downloaded page (and, for two-document sites, a second document) into a Lyrics record.
//
// A download runs in up to two phases. FetchPlanFor says how a site's page is fetched; ParsePage reads
// the page and returns an empty text when the record is finished, or the absolute address of a second
// document. The caller then fetches that address as the site's row asks (SecondRequestFor) and hands
// the bytes to ParseLyrics. Either way the record is usable only when Ready is set: a page whose layout
// the parser no longer recognises leaves it unset and says why in the debug log.

#include <QByteArray>
#include <QString>

#include "sites/Lyrics.h"

namespace modQV {

// Host of the maker's anime-song search service, from the service settings at start-up. Empty (no
// service configured) means no address is taken for the anime-song site.
extern QString MireluneHost;

struct Pair {
  QString Left;
  QString Right;
};

// --- site table ---
void GetSiteByPageURL(const QString& address, QString& siteId, QString& siteName);
QString GetSiteIDforURL(const QString& address);
QString LyricWikiURLToPageName(const QString& address, bool songPagesOnly);
Pair LyricWikiPageNameToTitleAndArtist(const QString& pageName);  // Left title, Right artist

// --- how a site is fetched ---
struct FetchPlan {
  // The page comes through curl, or through the page-fetch helper for the sites only it can read.
  bool ByHelper = false;
  // A header request first, so the cookies the site hands out are stored before the page is asked for.
  bool HeadersFirst = false;
};
// The request for a second document: an HTTP method ("GET" or "POST") and, for a POST, its body.
struct Request {
  QString Address;
  QString Method = QStringLiteral("GET");
  QString Body;
};
// By site id, letter case ignored; an id without a row is fetched as an unknown site is.
FetchPlan FetchPlanFor(const QString& siteId);
// A page download's start: the site the address names, and how its page is fetched.
struct PageStart {
  QString SiteId;
  FetchPlan Plan;
};
// Empties `record` for the download of the page at `url` (Lyrics::Reset) and says how it is fetched.
PageStart StartPage(const QString& url, Lyrics& record);
// The request that fetches `address`, the second document a first phase of the site named.
Request SecondRequestFor(const QString& siteId, const QString& address);

// --- the two phases ---
// `contentType` is the Content-Type header the page came with, where the fetch kept it; only the
// generic extractor reads it (a site's own parser knows the site's encoding).
QString ParsePage(const QString& url, const QByteArray& page, Lyrics& lyrics, const QString& contentType = QString());
void ParseLyrics(const QByteArray& content, Lyrics& lyrics);

// --- site parsers: first phase (returns the second address or ""), second phase ---
// The generic extractor, for the pages of every site without a parser of its own.
QString ParsePage_unknown(const QString& url, const QByteArray& page, Lyrics& lyrics, const QString& contentType);
QString ParsePage_utamap(const QString& url, const QByteArray& page, Lyrics& lyrics);
void ParseLyrics_utamap(const QByteArray& content, Lyrics& lyrics);
QString ParsePage_utanet(const QString& url, const QByteArray& page, Lyrics& lyrics);
void ParseLyrics_utanet(const QByteArray& content, Lyrics& lyrics);
QString ParsePage_listenjapan(const QString& url, const QByteArray& page, Lyrics& lyrics);
void ParseLyrics_listenjapan(const QByteArray& content, Lyrics& lyrics);
QString ParsePage_usen(const QString& url, const QByteArray& page, Lyrics& lyrics);
void ParseLyrics_usen(const QByteArray& content, Lyrics& lyrics);
QString ParsePage_mikuwiki(const QString& url, const QByteArray& page, Lyrics& lyrics);
void ParseLyrics_mikuwiki(const QByteArray& content, Lyrics& lyrics);
QString ParsePage_genius(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_joysound(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_lyricwiki(const QString& url, const QByteArray& page, Lyrics& lyrics);
void ParseLyrics_lyricwiki(const QByteArray& content, Lyrics& lyrics);
QString ParsePage_yahoomusic(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_absolutelyrics(const QString& url, const QByteArray& page, Lyrics& lyrics);
void ParseLyrics_absolutelyrics(const QByteArray& content, Lyrics& lyrics);
QString ParsePage_lyricssearchengine(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_sing365(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_kashiget(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_kashitime(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_utaten(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_jtotal(const QString& url, const QByteArray& page, Lyrics& lyrics);  // kashizo pages too
QString ParsePage_gakkime(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_kashinavi(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_evesta(const QString& url, const QByteArray& page, Lyrics& lyrics);
QString ParsePage_animesong(const QString& url, const QByteArray& page, Lyrics& lyrics);

// The hosted wiki's markup (plugins, links, comments) as plain text.
QString X_AtWikiToString(const QString& markup);

}  // namespace modQV
