// Uta-Net: the song page gives title and credits; the lyrics come as the text lines of an SVG drawing.

#include <pugixml.hpp>

#include "sites/SiteHosts.h"
#include "sites/SiteParsing.h"
#include "sites/modQV.h"
#include "util/DebugLog.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kSiteName = QStringLiteral("Utanet");
const QString kTitlePattern = QStringLiteral("<h2(.*?)>(.+?)</h2>");
const QString kArtistPattern = QStringLiteral(R"re(<a href="(.+?)"\s+itemprop="byArtist">(.+?)</a>)re");
const QString kLyricistPattern = QStringLiteral(R"re(<a href="(.+?)"\s+itemprop="lyricist">(.+?)</a>)re");
const QString kComposerPattern = QStringLiteral(R"re(<a href="(.+?)"\s+itemprop="composer">(.+?)</a>)re");
const QString kSvgPath = QStringLiteral("/user/phplib/svg/showkasi.php?ID=");
const QString kSvgSize = QStringLiteral("&WIDTH=560&HEIGHT=861&t=");
const char* const kLinesQuery = "/svg/g/text";

// Fields are cut from the page as it came and only then have their references decoded: the page is
// large and the fields are short.
QString Field(const QString& page, const QString& pattern) {
  return modStr::DecodeHTMLCharRef(modStr::RegExSearch(page, pattern, 2));
}

QString LinkText(const QString& page, const QString& pattern) {
  return modStr::RemoveHTMLTags(Field(page, pattern));
}
}  // namespace

QString ParsePage_utanet(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  const QString text = QString::fromUtf8(page);
  lyrics.Title = Field(text, kTitlePattern);

  const QString artist = LinkText(text, kArtistPattern);
  const QString lyricist = LinkText(text, kLyricistPattern);
  const QString composer = LinkText(text, kComposerPattern);
  QString credit;
  const std::pair<const char16_t*, const QString*> lines[] = {
      {u"歌手", &artist}, {u"作詞", &lyricist}, {u"作曲", &composer}};
  for (const auto& [label, value] : lines)
    if (!value->isEmpty()) credit += SiteParsing::CreditLine(QString::fromUtf16(label), *value) + modStr::NL;
  lyrics.Credit = modStr::SuperTrim(credit);
  lyrics.Artist = artist;

  QString songId = modStr::GetURLQuery(url, QStringLiteral("ID"));
  if (songId.isEmpty()) songId = modStr::NthField(url, QStringLiteral("/"), 5);  // scheme://host/song/<id>/
  return u"https://" + QString(SiteHosts::kUtaNetHost) + kSvgPath + songId + kSvgSize;
}

void ParseLyrics_utanet(const QByteArray& content, Lyrics& lyrics) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(content.constData(), size_t(content.size()), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("Failed to parse Utanet SVG: ") + QString::fromUtf8(parsed.description()));
    return;
  }
  QString words;
  const pugi::xpath_node_set lines = doc.select_nodes(kLinesQuery);
  for (size_t i = 0; i < lines.size(); ++i) {
    words += QString::fromUtf8(lines[i].node().first_child().value());
    if (i + 1 < lines.size()) words += modStr::NL;
  }
  lyrics.LyricsText = words;
  SiteParsing::Complete(lyrics, kSiteName);
}

}  // namespace modQV
