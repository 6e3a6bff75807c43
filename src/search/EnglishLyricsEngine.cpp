// The English lyrics search site: title and artist words in ASCII, result pages in ISO Latin-1, ten
// hits a page addressed by their offset.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "net/FullHTTPSocket.h"
#include "net/URL.h"
#include "prefs/modPrefs.h"
#include "search/EngineText.h"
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
// Around a row's link, title, artist and album.
constexpr std::string_view kLink[] = {"<a href=\"", "\">"};
constexpr std::string_view kTitle[] = {"<b>", "</b>"};
constexpr std::string_view kArtist[] = {"artist:", "</a>"};
constexpr std::string_view kAlbum[] = {"album:", "</tr>"};
constexpr std::string_view kRowMarkers[] = {kRowEnd,    kLink[0],   kLink[1],  kTitle[0], kTitle[1],
                                            kArtist[0], kArtist[1], kAlbum[0], kAlbum[1]};

// Which of the row markers hold each ASCII unit, a bit for each.
constexpr auto kMarkersHolding = [] {
  std::array<unsigned, 128> holding{};
  for (size_t m = 0; m < std::size(kRowMarkers); ++m)
    for (const char c : kRowMarkers[m]) holding[static_cast<unsigned char>(c)] |= 1u << m;
  return holding;
}();

// The named references that yield a character of a marker.
constexpr std::pair<std::string_view, char> kMarkerRefs[] = {{"nbsp", ' '}, {"quot", '"'}, {"gt", '>'}, {"lt", '<'}};

bool IsTabReturn(char c) {
  return c == '\t' || c == '\r' || c == '\n';
}
char Folded(char c) {
  return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

// Whether the text beside a reference that yields `c`, one of a marker's characters, may make that marker
// whole once `c` stands in its place: up to `before` and from `after`, tabs and returns skipped, the table
// reads what the marker holds before and after `c`. Another reference beside it may yield anything, so
// it may.
bool MayCompleteMarker(std::string_view table, size_t before, size_t after, char c) {
  // Markers are ASCII; only those that hold `c` are walked.
  const auto unit = static_cast<unsigned char>(c);
  if (unit >= kMarkersHolding.size()) return false;
  for (size_t m = 0; m < std::size(kRowMarkers); ++m) {
    if (!(kMarkersHolding[unit] >> m & 1)) continue;
    const std::string_view marker = kRowMarkers[m];
    for (size_t k = 0; k < marker.size(); ++k) {
      if (marker[k] != c) continue;
      bool may = true;
      size_t at = before;
      for (size_t i = k; may && i-- > 0;) {
        while (at > 0 && IsTabReturn(table[at - 1])) --at;
        if (at == 0) {
          may = false;
        } else if (table[--at] == ';') {
          break;
        } else {
          may = Folded(table[at]) == marker[i];
        }
      }
      at = after;
      for (size_t i = k + 1; may && i < marker.size(); ++i) {
        while (at < table.size() && IsTabReturn(table[at])) ++at;
        if (at == table.size()) {
          may = false;
        } else if (table[at] == '&') {
          break;
        } else {
          may = Folded(table[at++]) == marker[i];
        }
      }
      if (may) return true;
    }
  }
  return false;
}

// Whether decoding the references of the table field by field gives what decoding it whole and then
// cutting gives. A reference never takes in a character of a marker, so it differs only where one
// yields a character of a marker that the text beside it makes whole ("<a&nbsp;href", "&lt;b>"), or
// one that may form a further numeric reference with what follows. The table is given as it stands in
// the page: a reference that a tab or a return cuts may read otherwise once they are gone, and counts
// as one that does not stay.
bool RefsStayInFields(std::string_view table) {
  for (size_t amp = table.find('&'); amp != std::string_view::npos; amp = table.find('&', amp + 1)) {
    size_t end = amp + 1;
    bool cut = false;
    for (; end < table.size(); ++end) {
      const char c = table[end];
      if (IsTabReturn(c))
        cut = true;
      else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '#')
        break;
    }
    if (end == table.size() || table[end] != ';') continue;
    if (cut) return false;
    const std::string_view name = table.substr(amp + 1, end - amp - 1);
    char yields = 0;
    if (name.starts_with('#')) {
      const bool hex = name.size() > 1 && Folded(name[1]) == 'x';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      const size_t most = hex ? 4 : 5;
      char32_t value = 0;
      bool number = !digits.empty() && digits.size() <= most;
      for (const char d : digits) {
        const int v = std::isdigit(static_cast<unsigned char>(d))           ? d - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(d)) ? Folded(d) - 'a' + 10
                                                                            : -1;
        number = number && v >= 0;
        value = value * (hex ? 16 : 10) + std::max(v, 0);
      }
      // What is not a reference stays as it stands; past ASCII no character is one of a marker's.
      if (!number || value == 0 || value >= 0x80) continue;
      yields = Folded(char(value));
      if (yields == '&' || yields == '#' || yields == ';' || std::isxdigit(static_cast<unsigned char>(yields)) ||
          yields == 'x')
        return false;
    } else {
      for (const auto& [ref, c] : kMarkerRefs)
        if (name.size() == ref.size() && qstrnicmp(name.data(), ref.data(), name.size()) == 0) yields = c;
      if (!yields) continue;
    }
    if (MayCompleteMarker(table, amp, end + 1, yields)) return false;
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
    if (piece.find('&') == std::string_view::npos) return EngineText::Latin1(piece);
    return modStr::DecodeHTMLCharRef(EngineText::Latin1(piece));
  };
  const EngineText::FoldedBytes rows(table);
  const auto field = [&](EngineText::FoldedBytes::Span row, std::string_view start, std::string_view end,
                         QStringView prefix = {}) {
    const std::string_view piece = rows.Piece(rows.Between(row, start, end));
    // ISO Latin-1 fields are decoded, freed of their tags and trimmed in the room they are kept in.
    if (!decoded) return EngineText::CleanLatin1(piece, prefix);
    // The tags go after the references, in place: what they took is given back, as each hit is kept.
    QString clean = modStr::RemoveHTMLTags(text(piece)).trimmed();
    clean.squeeze();
    return prefix.isEmpty() ? clean : prefix + clean;
  };
  const URL base(QStringLiteral("http://") + SiteHosts::kLyricsSearchEngineHost + u'/');
  return rows.ForEachEnded(rows.All(), kRowEnd, [&](EngineText::FoldedBytes::Span row) {
    auto hit = LyricsSearchResultRef::create(kName);
    hit->URL = FullHTTPSocket::ResolveURL(base, text(rows.Piece(rows.Between(row, kLink[0], kLink[1]))));
    hit->Title = field(row, kTitle[0], kTitle[1]);
    hit->Artist = field(row, kArtist[0], kArtist[1]);
    hit->TV = field(row, kAlbum[0], kAlbum[1], u"Album: ");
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

// A page that no one else holds goes back to the system as it is read.
EnginePage ReadPage(QByteArray body) {
  EnginePage page;
  // ISO Latin-1 and ASCII markers: the page is read on its bytes and only the fields are decoded, so a
  // long page is never held as text.
  if (EngineText::ContainsCI(body, "no songs in our database matched")) {
    page.noHits = true;
    return page;
  }
  page.hasNext = EngineText::ContainsCI(body, "more songs &gt;&gt;&gt;");
  const std::string_view table =
      EngineText::Between(std::string_view(body.constData(), body.size()), kTableStart, kTableEnd);
  page.formatChanged = table.find_first_not_of("\t\r\n") == std::string_view::npos;
  if (!RefsStayInFields(table)) {
    // A reference could make or break a marker: the table is decoded whole first, as UTF-8 to keep what
    // they yield.
    QByteArray bytes = EngineText::WithoutTabReturn(table);
    body = QByteArray();
    MendQuotes(bytes.data(), bytes.constEnd());
    ReadRows(modStr::DecodeHTMLCharRef(QString::fromLatin1(bytes)).toUtf8(), true, page);
    return page;
  }
  // Otherwise the rows are read a slice of the table at a time, without its tabs and returns, so a long
  // table is never copied whole, and the room of what has been read goes back as they go. What follows
  // the last row end of a slice goes on with the next one; what follows the last of the table is not a row.
  for (EngineText::SlicesWithoutTabReturn slices(table, MendQuotes, &body); slices.Next();)
    slices.Drop(ReadRows(slices.Kept(), false, page));
  return page;
}
}  // namespace

QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page) {
  const QString words = QString(query.title + u' ' + query.artist).trimmed();
  const QString encoded = EngineText::PercentEncode(Ascii(words)).replace(QStringLiteral("%20"), QStringLiteral("+"));
  return origin + QStringLiteral("/?word=") + encoded + u'&' + QString::number(page * 10);
}

EnginePage ParsePage(const QByteArray& body) {
  return ReadPage(body);
}

namespace {
// Latin keywords only, with a title or an artist.
class Engine final : public SearchEngine {
 public:
  Engine()
      : SearchEngine({kName, QStringLiteral("SLyricsSearchEngine"), kMaxPage, 0,
                      &modPrefs::search_useLyricsSearchEngine, "LyricsSearchEngine"}) {}
  bool Starts(const SearchQuery& query) const override {
    return SingleByte(query) && Chosen() && (!query.title.isEmpty() || !query.artist.isEmpty());
  }
  Request RequestFor(const SearchQuery& query, qint64 page) const override {
    return {RequestURL(SiteHosts::Origin(QLatin1String("http"), SiteHosts::kLyricsSearchEngineSearchHost), query, page),
            {}};
  }
  Answer Parse(QByteArray body) const override {
    Answer answer{ReadPage(std::move(body)), {}, false};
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
