// The English lyrics search site: title and artist words in ASCII, result pages in ISO Latin-1, ten
// hits a page addressed by their offset.

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "net/FullHTTPSocket.h"
#include "net/URL.h"
#include "prefs/modPrefs.h"
#include "search/AsciiCase.h"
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

// The rows of a page often name one artist or album one after another: a field equal to the row before's
// shares its room with it, where 10,000 rows of one album would otherwise keep 10,000 copies of its name.
void ShareWithRowBefore(LyricsSearchResult& hit, const EnginePage& page) {
  if (page.hits.isEmpty()) return;
  const LyricsSearchResult& before = *page.hits.constLast();
  if (hit.Artist == before.Artist) hit.Artist = before.Artist;
  if (hit.TV == before.TV) hit.TV = before.TV;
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
    ShareWithRowBefore(*hit, page);
    page.hits.append(hit);
  });
}

// The rows of the table walked once, each marker found where its first unit ('<', '"' or the ':' that ends
// "artist:" and "album:") lies, as ReadRows finds them with its searches: the same cuts, the same hits.
// The table is given without its tabs and returns, in ISO Latin-1 with its references as they stand.
class RowWalk {
 public:
  RowWalk(const QByteArray& table, EnginePage& page) : table_(table.constData()), size_(table.size()), page_(page) {}

  // Reads every row that ends in the table; returns where what follows the last row end begins.
  qsizetype Read() {
    qsizetype row = 0;
    for (qsizetype at = Next(0); at < size_; at = Next(at + 1)) {
      const char c = table_[at];
      if (c == '<') {
        // Which marker a tag may be is told by its next units.
        const char second = at + 2 < size_ ? Folded(table_[at + 1]) : 0;
        if (second == 'b' && Folded(table_[at + 2]) == 'r') {
          if (Is(at, kRowEnd)) {
            ReadRow(row, at);
            row = at + qsizetype(kRowEnd.size());
            at = row - 1;
          }
        } else if (second == 'b') {
          Mark<kTitleStart>(at);
        } else if (second == 'a') {
          Mark<kLinkStart>(at);
        } else if (second == '/') {
          const char third = Folded(table_[at + 2]);
          if (third == 'b') Mark<kTitleEnd>(at);
          if (third == 'a') Mark<kArtistEnd>(at);
          if (third == 't') Mark<kAlbumEnd>(at);
        }
      } else if (c == '"') {
        if (at + 1 < size_ && table_[at + 1] == '>') found_[kLinkEnd].push_back(at);
      } else {
        // The colon ends the marker: it begins that many units before.
        for (const Kind kind : {kArtistStart, kAlbumStart}) {
          const qsizetype begin = at + 1 - qsizetype(kMarkers[kind].size());
          if (begin >= row && Is(begin, kMarkers[kind])) found_[kind].push_back(begin);
        }
      }
    }
    return row;
  }

 private:
  enum Kind { kLinkStart, kLinkEnd, kTitleStart, kTitleEnd, kArtistStart, kArtistEnd, kAlbumStart, kAlbumEnd };
  static constexpr std::string_view kMarkers[] = {kLink[0],   kLink[1],   kTitle[0], kTitle[1],
                                                  kArtist[0], kArtist[1], kAlbum[0], kAlbum[1]};

  // The next unit at or after `from` that may begin a marker or end one; size_ when there is none.
  qsizetype Next(qsizetype from) const {
    qsizetype at = from;
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi8('<'), quote = _mm_set1_epi8('"'), colon = _mm_set1_epi8(':');
    for (; at + 16 <= size_; at += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table_ + at));
      const __m128i any =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, lt), _mm_cmpeq_epi8(x, quote)), _mm_cmpeq_epi8(x, colon));
      if (const unsigned mask = unsigned(_mm_movemask_epi8(any))) return at + std::countr_zero(mask);
    }
#endif
    for (; at < size_; ++at)
      if (table_[at] == '<' || table_[at] == '"' || table_[at] == ':') return at;
    return size_;
  }
  // Notes the marker where it lies at `at`.
  template <Kind kind>
  void Mark(qsizetype at) {
    if (Is(at, kMarkers[kind])) found_[kind].push_back(at);
  }
  // Whether the marker, in lower case, lies at `at`, letter case ignored.
  Q_ALWAYS_INLINE bool Is(qsizetype at, std::string_view marker) const {
    const qsizetype m = qsizetype(marker.size());
    if (at + m > size_) return false;
    // Eight units at a time where the table holds them.
    qsizetype i = 0;
    for (; std::endian::native == std::endian::little && i < m && at + i + 8 <= size_; i += 8) {
      const qsizetype n = std::min<qsizetype>(8, m - i);
      quint64 word, want = 0;
      std::memcpy(&word, table_ + at + i, 8);
      std::memcpy(&want, marker.data() + i, size_t(n));
      const quint64 mask = n == 8 ? ~quint64(0) : (quint64(1) << (8 * n)) - 1;
      if ((AsciiCase::LowerBytes(word) & mask) != want) return false;
    }
    for (; i < m; ++i)
      if (Folded(table_[at + i]) != marker[size_t(i)]) return false;
    return true;
  }

  // FoldedPage's Between on the row [lo, hi), from the places where its markers were found in it.
  std::string_view Between(qsizetype lo, qsizetype hi, Kind startKind, Kind endKind) const {
    const qsizetype ms = qsizetype(kMarkers[startKind].size()), me = qsizetype(kMarkers[endKind].size());
    // The first place at or after `from` where the marker lies whole before `upTo`; -1 when none does.
    const auto first = [](const std::vector<qsizetype>& places, qsizetype from, qsizetype size, qsizetype upTo) {
      for (const qsizetype place : places)
        if (place >= from) return place + size <= upTo ? place : -1;
      return qsizetype(-1);
    };
    const qsizetype start = first(found_[startKind], lo, ms, hi);
    if (start < 0) return {};
    const qsizetype from = start + ms;
    const qsizetype stop = first(found_[endKind], from, me, hi);
    const qsizetype reach = stop < 0 ? hi : std::min(hi, stop + me - 1 + ms);
    const qsizetype next = first(found_[startKind], from, ms, reach);
    const qsizetype end = next >= 0 ? next : (stop >= 0 ? stop : hi);
    return std::string_view(table_ + from, size_t(end - from));
  }

  void ReadRow(qsizetype lo, qsizetype hi) {
    auto hit = LyricsSearchResultRef::create(kName);
    const std::string_view link = Between(lo, hi, kLinkStart, kLinkEnd);
    const bool plain = link.find('&') == std::string_view::npos;
    if (plain && link.size() > 1 && link[0] == '/' && link[1] != '/') {
      // An address from the site's root, as the site writes its own: ResolveURL sets the site's origin
      // before it, written here in one room with the address widened from its bytes.
      hit->URL = QString(origin_.size() + qsizetype(link.size()), Qt::Uninitialized);
      QChar* const out = std::copy(origin_.cbegin(), origin_.cend(), hit->URL.data());
      std::transform(link.begin(), link.end(), out, [](char c) { return QChar(static_cast<unsigned char>(c)); });
    } else {
      hit->URL = FullHTTPSocket::ResolveURL(
          base_, plain ? EngineText::Latin1(link) : modStr::DecodeHTMLCharRef(EngineText::Latin1(link)));
    }
    hit->Title = EngineText::CleanLatin1(Between(lo, hi, kTitleStart, kTitleEnd));
    hit->Artist = EngineText::CleanLatin1(Between(lo, hi, kArtistStart, kArtistEnd));
    hit->TV = EngineText::CleanLatin1(Between(lo, hi, kAlbumStart, kAlbumEnd), u"Album: ");
    ShareWithRowBefore(*hit, page_);
    page_.hits.append(hit);
    for (std::vector<qsizetype>& places : found_) places.clear();
  }

  const char* table_;
  qsizetype size_;
  EnginePage& page_;
  const URL base_{QStringLiteral("http://") + SiteHosts::kLyricsSearchEngineHost + u'/'};
  const QString origin_ = FullHTTPSocket::ResolveURL(base_, QStringLiteral("/")).chopped(1);
  std::vector<qsizetype> found_[std::size(kMarkers)];  // where each marker lies in the row being walked
};

// ASCII only: anything else becomes "?", as the site cannot take it.
QByteArray Ascii(const QString& text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  std::transform(text.cbegin(), text.cend(), bytes.begin(),
                 [](QChar c) { return c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?'; });
  return bytes;
}

// A page that no one else holds goes back to the system as it is read. The rows are walked once, or, with
// `bySearches`, each marker is searched for as a row was read before.
EnginePage ReadPage(QByteArray body, bool bySearches = false) {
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
    slices.Drop(bySearches ? ReadRows(slices.Kept(), false, page) : RowWalk(slices.Kept(), page).Read());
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

EnginePage ParsePageBySearches(const QByteArray& body) {
  return ReadPage(body, true);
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
