// LyricWiki: the song page only tells which wiki page it shows; the lyrics come from that page's raw
// wiki source, fetched as the second document.

#include <QUrl>

#include "sites/SiteHosts.h"
#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/DebugLog.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kSite = QStringLiteral("LyricWiki");
const QString kCanonicalStart = QStringLiteral("<link rel=\"canonical\" href=\"");

// The wiki source's markup that has no place in plain lyrics, in the order it is taken out.
QString WikiToText(QString text) {
  for (const char* mark : {"'''", "''", "====", "===", "==", "[", "]"})
    text = modStr::ReplaceAll(text, QString::fromLatin1(mark), QString());
  // A ruby template keeps its base text. The reading is matched lazily, so that a line with several
  // templates keeps the text between them.
  text = modStr::RegExReplace(text, QStringLiteral("{{ruby\\|(.+?)\\|(.+?)}}"), QStringLiteral("\\1"));
  text = modStr::RegExReplace(text, QStringLiteral("{{[a-zA-Z]+( .+?)?}}"), QString());
  return modStr::SuperTrim(modStr::RemoveHTMLTags(text));
}
}  // namespace

QString ParsePage_lyricwiki(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  const QString host = QString(SiteHosts::kLyricWikiHost);
  QString canonical = modStr::Between(SiteText::FromUTF8(page), kCanonicalStart, QStringLiteral("\""));
  if (!modStr::Contains(canonical, QStringLiteral("://") + host + QStringLiteral("/wiki/"))) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("LyricWiki: failed to detect canonical URL"));
    canonical = url;
  }
  const QString pageName = LyricWikiURLToPageName(canonical, true);
  const Pair pair = LyricWikiPageNameToTitleAndArtist(pageName);
  lyrics.Title = pair.Left;
  lyrics.Artist = pair.Right;
  lyrics.Credit = QStringLiteral("Artist: ") + pair.Right;
  return QStringLiteral("http://") + host + QStringLiteral("/index.php?title=") +
         QString::fromLatin1(QUrl::toPercentEncoding(pageName)) + QStringLiteral("&action=raw");
}

void ParseLyrics_lyricwiki(const QByteArray& content, Lyrics& lyrics) {
  const QString source = SiteText::FromUTF8(content);
  QString text;
  if (modStr::Contains(source, QStringLiteral("<gracenotelyrics>"))) {
    text = modStr::Between(source, QStringLiteral("<gracenotelyrics>"), QStringLiteral("</gracenotelyrics>"));
  } else if (modStr::Contains(source, QStringLiteral("<lyricfind "))) {
    text = modStr::RemoveHTMLTags(source);
  } else {
    text = modStr::Between(source, QStringLiteral("<lyrics>"), QStringLiteral("</lyrics>"));
    if (text.isEmpty()) text = modStr::Between(source, QStringLiteral("<lyric>"), QStringLiteral("</lyric>"));
  }
  lyrics.LyricsText = WikiToText(text);
  SiteParsing::Complete(lyrics, kSite);
}

}  // namespace modQV
