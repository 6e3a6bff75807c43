// The English lyrics search site: title and artist words in ASCII, result pages in ISO Latin-1, ten
// hits a page addressed by their offset.

#include <algorithm>
#include <cstring>

#include "net/FullHTTPSocket.h"
#include "net/URL.h"
#include "prefs/modPrefs.h"
#include "search/FoldedPage.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"
#include "sites/SiteHosts.h"
#include "util/modStr.h"

namespace EnglishLyricsEngine {

namespace {
// The markers, in lower case: the page is searched with its letter case folded.
constexpr std::string_view kTableStart = "<table cellpadding=2 cellspacing=0 border=0 width=\"100%\">";
constexpr std::string_view kTableEnd = "</table></td><td width=\"160\">";
constexpr std::string_view kRowEnd = "<br></td></tr>";

// Whether decoding the references of the table piece by piece gives what decoding it whole and then
// cutting gives: no reference may yield a character of a marker ('<', '>', '"', blank) or be numeric.
bool RefsStayInFields(QByteArrayView table) {
  for (qsizetype amp = table.indexOf('&'); amp >= 0; amp = table.indexOf('&', amp + 1)) {
    const QByteArrayView ref = table.sliced(amp + 1);
    if (ref.startsWith('#')) return false;
    for (const QByteArrayView name : {"quot;", "gt;", "lt;", "nbsp;"})
      if (ref.size() >= name.size() && qstrnicmp(ref.data(), name.data(), name.size()) == 0) return false;
  }
  return true;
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
  // ISO Latin-1 and ASCII markers: the page is read on its bytes and only the fields are decoded, so a
  // long page is never held as text.
  QByteArray table;
  {
    const EngineText::FoldedBytes whole(body);
    if (whole.Contains(whole.All(), "no songs in our database matched")) {
      page.noHits = true;
      return page;
    }
    page.hasNext = whole.Contains(whole.All(), "more songs &gt;&gt;&gt;");
    // The table is copied once without its tabs and returns.
    table = EngineText::WithoutTabReturn(whole.Piece(whole.Between(whole.All(), kTableStart, kTableEnd)));
  }
  page.formatChanged = table.isEmpty();
  // Byte 0x92 is a closing quote in the Windows code page the site really writes.
  for (char* at = table.data(); (at = static_cast<char*>(std::memchr(at, '\x92', table.constEnd() - at)));) *at = '\'';
  // References are decoded in each field, unless one of them could make or break a marker: then the
  // table is decoded whole first, as UTF-8 to keep what they yield.
  const bool whole = !RefsStayInFields(table);
  if (whole) table = modStr::DecodeHTMLCharRef(QString::fromLatin1(table)).toUtf8();
  const auto text = [whole](std::string_view piece) {
    if (whole) return EngineText::Utf8(piece);
    const QString latin1 = EngineText::Latin1(piece);
    return latin1.contains(u'&') ? modStr::DecodeHTMLCharRef(latin1) : latin1;
  };
  const EngineText::FoldedBytes rows(table);
  const auto field = [&](EngineText::FoldedBytes::Span row, std::string_view start, std::string_view end) {
    const std::string_view piece = rows.Piece(rows.Between(row, start, end));
    // Without references the tags are taken off the bytes.
    if (!whole && piece.find('&') == std::string_view::npos) return EngineText::Latin1WithoutTags(piece).trimmed();
    return modStr::RemoveHTMLTags(text(piece)).trimmed();
  };
  const URL base(QStringLiteral("http://") + SiteHosts::kLyricsSearchEngineHost + u'/');
  // The rows are read where they lie in the table; what follows the last row end is not a row.
  rows.ForEachEnded(rows.All(), kRowEnd, [&](EngineText::FoldedBytes::Span row) {
    auto hit = LyricsSearchResultRef::create(kName);
    hit->URL = FullHTTPSocket::ResolveURL(base, text(rows.Piece(rows.Between(row, "<a href=\"", "\">"))));
    hit->Title = field(row, "<b>", "</b>");
    hit->Artist = field(row, "artist:", "</a>");
    hit->TV = QStringLiteral("Album: ") + field(row, "album:", "</tr>");
    page.hits.append(hit);
  });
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
