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
// The table is given as it stands in the page: a reference with a tab or a return just after its '&'
// may read otherwise once they are gone, and counts as one that does not stay.
bool RefsStayInFields(std::string_view table) {
  constexpr size_t kLongestName = 5;
  for (size_t amp = table.find('&'); amp != std::string_view::npos; amp = table.find('&', amp + 1)) {
    const std::string_view ref = table.substr(amp + 1);
    if (ref.substr(0, kLongestName).find_first_of("\t\r\n") != std::string_view::npos) return false;
    if (ref.starts_with('#')) return false;
    for (const std::string_view name : {"quot;", "gt;", "lt;", "nbsp;"})
      if (ref.size() >= name.size() && qstrnicmp(ref.data(), name.data(), name.size()) == 0) return false;
  }
  return true;
}

// Byte 0x92 is a closing quote in the Windows code page the site really writes.
void MendQuotes(char* from, const char* end) {
  while ((from = static_cast<char*>(std::memchr(from, '\x92', end - from)))) *from = '\'';
}

// Reads the rows that end in the table, given without its tabs and returns, as UTF-8 when its references
// were decoded whole (else ISO Latin-1); returns where what follows the last row end begins.
qsizetype ReadRows(const QByteArray& table, bool decoded, EnginePage& page) {
  const auto text = [decoded](std::string_view piece) {
    if (decoded) return EngineText::Utf8(piece);
    const QString latin1 = EngineText::Latin1(piece);
    return latin1.contains(u'&') ? modStr::DecodeHTMLCharRef(latin1) : latin1;
  };
  const EngineText::FoldedBytes rows(table);
  const auto field = [&](EngineText::FoldedBytes::Span row, std::string_view start, std::string_view end) {
    const std::string_view piece = rows.Piece(rows.Between(row, start, end));
    // Without references the tags are taken off the bytes.
    if (!decoded && piece.find('&') == std::string_view::npos) return EngineText::Latin1WithoutTags(piece).trimmed();
    return modStr::RemoveHTMLTags(text(piece)).trimmed();
  };
  const URL base(QStringLiteral("http://") + SiteHosts::kLyricsSearchEngineHost + u'/');
  return rows.ForEachEnded(rows.All(), kRowEnd, [&](EngineText::FoldedBytes::Span row) {
    auto hit = LyricsSearchResultRef::create(kName);
    hit->URL = FullHTTPSocket::ResolveURL(base, text(rows.Piece(rows.Between(row, "<a href=\"", "\">"))));
    hit->Title = field(row, "<b>", "</b>");
    hit->Artist = field(row, "artist:", "</a>");
    hit->TV = QStringLiteral("Album: ") + field(row, "album:", "</tr>");
    page.hits.append(hit);
  });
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
  std::string_view table;
  {
    const EngineText::FoldedBytes whole(body);
    if (whole.Contains(whole.All(), "no songs in our database matched")) {
      page.noHits = true;
      return page;
    }
    page.hasNext = whole.Contains(whole.All(), "more songs &gt;&gt;&gt;");
    table = whole.Piece(whole.Between(whole.All(), kTableStart, kTableEnd));
  }
  page.formatChanged = table.find_first_not_of("\t\r\n") == std::string_view::npos;
  if (!RefsStayInFields(table)) {
    // A reference could make or break a marker: the table is decoded whole first, as UTF-8 to keep what
    // they yield.
    QByteArray bytes = EngineText::WithoutTabReturn(table);
    MendQuotes(bytes.data(), bytes.constEnd());
    ReadRows(modStr::DecodeHTMLCharRef(QString::fromLatin1(bytes)).toUtf8(), true, page);
    return page;
  }
  // Otherwise the rows are read a slice of the table at a time, without its tabs and returns, so a long
  // table is never copied whole. What follows the last row end of a slice goes on with the next one;
  // what follows the last of the table is not a row.
  QByteArray rest;
  for (size_t at = 0; at < table.size(); at += EngineText::kSliceBytes) {
    const qsizetype had = rest.size();
    EngineText::AppendWithoutTabReturn(table.substr(at, EngineText::kSliceBytes), rest);
    MendQuotes(rest.data() + had, rest.constEnd());
    rest.remove(0, ReadRows(rest, false, page));
  }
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
