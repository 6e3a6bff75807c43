// The English lyrics search site: title and artist words in ASCII, result pages in ISO Latin-1, ten
// hits a page addressed by their offset.

#include <algorithm>

#include "net/FullHTTPSocket.h"
#include "net/URL.h"
#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"
#include "sites/SiteHosts.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace EnglishLyricsEngine {

namespace {
const QString kTableStart = QStringLiteral("<table cellpadding=2 cellspacing=0 border=0 width=\"100%\">");
const QString kTableEnd = QStringLiteral("</table></td><td width=\"160\">");
const QString kRowEnd = QStringLiteral("<br></td></tr>");

QString Field(QStringView row, QStringView start, QStringView end) {
  return modStr::RemoveHTMLTags(modStr::BetweenView(row, start, end).toString()).trimmed();
}

// ASCII only: anything else becomes "?", as the site cannot take it.
QByteArray Ascii(const QString& text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  std::transform(text.cbegin(), text.cend(), bytes.begin(),
                 [](QChar c) { return c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?'; });
  return bytes;
}
}  // namespace

QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page) {
  const QString words = QString(query.title + u' ' + query.artist).trimmed();
  const QString encoded = EngineText::PercentEncode(Ascii(words)).replace(QStringLiteral("%20"), QStringLiteral("+"));
  return origin + QStringLiteral("/?word=") + encoded + u'&' + QString::number(page * 10);
}

EnginePage ParsePage(const QByteArray& body) {
  EnginePage page;
  // The page is read in place: only the table of hits is cut out and cleaned.
  const QString text = TextCodec::Decode(body, TextCodec::kLatin1);
  if (modStr::IndexOfCI(text, u"No songs in our database matched") >= 0) {
    page.noHits = true;
    return page;
  }
  // The table is copied once without its tabs and returns, and cleaned in that copy.
  QString table = modStr::RemoveTabReturn(modStr::BetweenView(text, kTableStart, kTableEnd));
  // Byte 0x92 is a closing quote in the Windows code page the site really writes.
  table = modStr::DecodeHTMLCharRef(table.replace(QChar(0x92), u'\''));
  // The rows are read where they lie in the table; what follows the last row end is not a row.
  const QStringView rows = modStr::BeforeLast(table, kRowEnd);
  page.formatChanged = table.isEmpty();
  const URL base(QStringLiteral("http://") + SiteHosts::kLyricsSearchEngineHost + u'/');
  if (!rows.isNull())
    modStr::ForEachField(rows, kRowEnd, [&](QStringView row) {
      auto hit = LyricsSearchResultRef::create(kName);
      hit->URL = FullHTTPSocket::ResolveURL(base, modStr::BetweenView(row, u"<a href=\"", u"\">").toString());
      hit->Title = Field(row, u"<b>", u"</b>");
      hit->Artist = Field(row, u"Artist:", u"</a>");
      hit->TV = QStringLiteral("Album: ") + Field(row, u"Album:", u"</tr>");
      page.hits.append(hit);
    });
  page.hasNext = modStr::IndexOfCI(text, u"More Songs &gt;&gt;&gt;") >= 0;
  return page;
}

namespace {
// Latin keywords only, with a title or an artist.
class Engine final : public SearchEngine {
 public:
  Engine()
      : SearchEngine(
            {kName, QStringLiteral("SLyricsSearchEngine"), kMaxPage, 0, &modPrefs::search_useLyricsSearchEngine}) {}
  bool Starts(const SearchQuery& query) const override {
    return SingleByte(query) && Chosen() && (!query.title.isEmpty() || !query.artist.isEmpty());
  }
  Request RequestFor(const SearchQuery& query, qint64 page) const override {
    return {RequestURL(SiteHosts::Origin(QLatin1String("http"), SiteHosts::kLyricsSearchEngineSearchHost), query, page),
            {}};
  }
  Answer Parse(const QByteArray& body) const override {
    Answer answer{ParsePage(body), {}, false};
    if (answer.page.formatChanged)
      answer.errors << QStringLiteral("LyricsSearchEngine: Failed to parse (format changed)");
    return answer;
  }
};
}  // namespace

const SearchEngine& Engine() {
  static const class Engine engine;
  return engine;
}

}  // namespace EnglishLyricsEngine
