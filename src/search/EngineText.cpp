#include "search/EngineText.h"

#include <sys/mman.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <string>

#include "search/AsciiCase.h"
#include "util/modStr.h"

namespace EngineText {

QString PercentEncode(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toPercentEncoding());
}

namespace {
// The unit of an ASCII needle least met in a page, to look for first: not a letter, and not a unit of
// mark-up or a blank; punctuation before digits and references. -1 when the needle has none.
qsizetype RareUnit(QByteArrayView needle) {
  qsizetype fallback = -1;
  for (qsizetype i = 0; i < needle.size(); ++i) {
    const char c = needle[i];
    if (std::isalpha(static_cast<unsigned char>(c)) || std::strchr("<>/\"= \t\r\n", c)) continue;
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '&' && c != ';' && c != '#') return i;
    if (fallback < 0) fallback = i;
  }
  return fallback;
}

#ifdef __SSE2__
// Where the needle first lies in [from, size): sixteen places at a time, those where its first unit and
// its unit at `second` stand (letter case ignored: an ASCII letter and the page's unit meet with bit 5
// set in both) are compared whole.
qsizetype IndexOfCIByEnds(const char* begin, qsizetype size, QByteArrayView needle, qsizetype from, qsizetype second) {
  const qsizetype m = needle.size();
  const auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  const __m128i firstCase = _mm_set1_epi8(letter(needle[0]) ? 0x20 : 0);
  const __m128i lastCase = _mm_set1_epi8(letter(needle[second]) ? 0x20 : 0);
  const __m128i first = _mm_or_si128(_mm_set1_epi8(needle[0]), firstCase);
  const __m128i last = _mm_or_si128(_mm_set1_epi8(needle[second]), lastCase);
  qsizetype at = from;
  for (; at + m - 1 + 16 <= size; at += 16) {
    const __m128i heads = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at)), firstCase);
    const __m128i tails =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at + second)), lastCase);
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last));
    for (unsigned mask = unsigned(_mm_movemask_epi8(both)); mask; mask &= mask - 1) {
      const qsizetype place = at + std::countr_zero(mask);
      if (qstrnicmp(begin + place, needle.data(), m) == 0) return place;
    }
  }
  for (; at + m <= size; ++at)
    if (qstrnicmp(begin + at, needle.data(), m) == 0) return at;
  return -1;
}
#endif
}  // namespace

qsizetype IndexOfCI(QByteArrayView bytes, QByteArrayView needle, qsizetype from) {
  const qsizetype m = needle.size();
  if (m == 0 || from < 0 || m > bytes.size() - from) return -1;
  const char* const begin = bytes.data();
  const qsizetype k = RareUnit(needle);
#ifdef __SSE2__
  // Digits and references are met often in a page: a needle without a rarer unit is looked for by its
  // first unit and that one (its last where it has none), which stand together far less often than
  // either alone, and than the marks of mark-up that often begin and end a needle.
  if (k < 0 || std::isdigit(static_cast<unsigned char>(needle[k])) || std::strchr("&;#", needle[k]))
    return IndexOfCIByEnds(begin, bytes.size(), needle, from, k > 0 ? k : m - 1);
#endif
  // A needle with a unit that has no other case is looked for by it and compared where it occurs.
  if (k >= 0) {
    const char* const last = begin + bytes.size() - m + k;
    for (const char* p = begin + from + k; p <= last; ++p) {
      p = static_cast<const char*>(std::memchr(p, needle[k], last - p + 1));
      if (!p) return -1;
      if (qstrnicmp(p - k, needle.data(), m) == 0) return p - k - begin;
    }
    return -1;
  }
  // Otherwise the bytes are lowered a chunk at a time, each reaching a needle's length into the next,
  // and searched by the library.
  std::string lowered(needle.data(), m);
  AsciiCase::Lower(lowered.data(), m);
  constexpr qsizetype kChunk = 64 * 1024;
  std::string chunk;
  for (qsizetype at = from;; at += kChunk) {
    const qsizetype size = std::min(bytes.size() - at, kChunk + m - 1);
    chunk.assign(begin + at, size);
    AsciiCase::Lower(chunk.data(), size);
    if (const void* found = memmem(chunk.data(), size, lowered.data(), m))
      return at + (static_cast<const char*>(found) - chunk.data());
    if (at + size == bytes.size()) return -1;
  }
}

std::string_view Between(std::string_view bytes, std::string_view start, std::string_view end) {
  const auto find = [](std::string_view in, std::string_view marker, size_t from) {
    return IndexOfCI(QByteArrayView(in.data(), in.size()), QByteArrayView(marker.data(), marker.size()),
                     qsizetype(from));
  };
  qsizetype from = find(bytes, start, 0);
  if (from < 0) return {};
  from += start.size();
  const qsizetype size = bytes.size();
  const qsizetype stop = find(bytes, end, from);
  const qsizetype reach = stop < 0 ? size : std::min(size, qsizetype(stop + end.size() - 1 + start.size()));
  const qsizetype next = find(bytes.substr(0, reach), start, from);
  return bytes.substr(from, (next >= 0 ? next : (stop >= 0 ? stop : size)) - from);
}

QByteArray WellFormedUtf8(const QByteArray& bytes) {
  // QString::fromUtf8 drops a leading BOM and reads each invalid sequence as U+FFFD: its own encoding of
  // the result is the form whose pieces decode alike.
  if (bytes.startsWith("\xEF\xBB\xBF") || !bytes.isValidUtf8()) return QString::fromUtf8(bytes).toUtf8();
  return bytes;
}

void LetGo(QByteArray& page, const char* from, const char* upTo) {
  if (!page.isDetached()) return;
  static const quintptr kPage = quintptr(sysconf(_SC_PAGESIZE));
  const quintptr begin = std::max(quintptr(from), quintptr(page.constData()));
  const quintptr end = std::min(quintptr(upTo), quintptr(page.constData() + page.size()));
  const quintptr first = (begin + kPage - 1) / kPage * kPage;
  const quintptr last = end / kPage * kPage;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

QByteArray WithoutTabReturn(QByteArrayView bytes) {
  QByteArray out;
  AppendWithoutTabReturn(bytes, out);
  return out;
}

void AppendWithoutTabReturn(QByteArrayView bytes, QByteArray& out) {
  // The runs between the removed bytes are copied whole; each kind is looked for with memchr, which
  // steps over a long run far faster than a test of every byte.
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const auto next = [end](const char* from, char c) {
    const void* at = from < end ? std::memchr(from, c, end - from) : nullptr;
    return at ? static_cast<const char*>(at) : end;
  };
  const char* tab = next(begin, '\t');
  const char* lf = next(begin, '\n');
  const char* cr = next(begin, '\r');
  const qsizetype had = out.size();
  out.resize(had + bytes.size());
  char* const start = out.data() + had;
  char* w = start;
  for (const char* from = begin;;) {
    const char* const cut = std::min({tab, lf, cr});
    w = std::copy(from, cut, w);
    if (cut == end) break;
    from = cut + 1;
    if (cut == tab) tab = next(from, '\t');
    if (cut == lf) lf = next(from, '\n');
    if (cut == cr) cr = next(from, '\r');
  }
  out.truncate(had + (w - start));
}

namespace {
template <typename Unit>
using Units = QVarLengthArray<Unit, 512>;
using Buffer = Units<char>;

// Every run from `open` to the next `close` that begins at least minInner units after it, removed; as
// modStr::RemoveHTMLTags does on text, whose markers are ASCII.
template <typename Unit>
void Strip(Units<Unit>& text, std::basic_string_view<Unit> open, std::basic_string_view<Unit> close, size_t minInner) {
  const std::basic_string_view<Unit> in(text.data(), text.size());
  // The library walks units of text one at a time: they are looked for by the first unit of the marker,
  // with the character search.
  const auto find = [in](std::basic_string_view<Unit> marker, size_t at) -> size_t {
    if constexpr (sizeof(Unit) == 1) {
      return in.find(marker, at);
    } else {
      const QStringView units(in.data(), qsizetype(in.size()));
      for (qsizetype i = modStr::IndexOfChar(units, marker[0], qsizetype(at)); i >= 0;
           i = modStr::IndexOfChar(units, marker[0], i + 1))
        if (in.substr(size_t(i)).starts_with(marker)) return size_t(i);
      return in.npos;
    }
  };
  size_t from = 0, w = 0;
  for (;;) {
    const size_t b = find(open, from);
    if (b == in.npos) break;
    const size_t e = find(close, b + open.size() + minInner);
    if (e == in.npos) break;
    std::copy(text.data() + from, text.data() + b, text.data() + w);
    w += b - from;
    from = e + close.size();
  }
  if (from == 0) return;
  std::copy(text.data() + from, text.data() + text.size(), text.data() + w);
  text.resize(w + text.size() - from);
}
}  // namespace

QString Utf8(std::string_view piece) {
  if (!piece.data()) return QString();
  // QString::fromUtf8 drops a BOM at the start: in a piece of a page it is a character of the page.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (!piece.starts_with(kBom)) return QString::fromUtf8(piece.data(), qsizetype(piece.size()));
  return QChar(0xFEFF) + Utf8(piece.substr(kBom.size()));
}

namespace {
// Strip(text, "<", ">", 1) in one walk of a field's units, short enough that calls cost more than steps.
template <typename Unit>
void StripTags(Units<Unit>& text) {
  Unit* const units = text.data();
  const qsizetype size = text.size();
  qsizetype from = 0, w = 0;
  for (;;) {
    qsizetype open = from;
    while (open < size && units[open] != Unit('<')) ++open;
    if (open >= size) break;
    qsizetype close = open + 2;
    while (close < size && units[close] != Unit('>')) ++close;
    if (close >= size) break;
    w = std::copy(units + from, units + open, units + w) - units;
    from = close + 1;
  }
  if (from == 0) return;
  w = std::copy(units + from, units + size, units + w) - units;
  text.resize(w);
}

// The piece without its tags and comments, in `room` where it has any; else the piece itself.
std::string_view WithoutTags(std::string_view piece, Buffer& room) {
  if (piece.find('<') == std::string_view::npos) return piece;
  room.resize(qsizetype(piece.size()));
  std::memcpy(room.data(), piece.data(), piece.size());
  // A comment needs a "!": without one the walk for comments is spared.
  if (piece.find('!') != std::string_view::npos) Strip<char>(room, "<!--", "-->", 0);
  StripTags(room);
  return std::string_view(room.data(), size_t(room.size()));
}
}  // namespace

QString CleanLatin1(std::string_view piece, QStringView prefix) {
  if (!piece.data()) return prefix.isEmpty() ? QString() : prefix.toString();
  Units<char16_t> text(qsizetype(piece.size()));
  // ISO Latin-1 bytes are their code points: sixteen widened at a time where the build can.
  size_t i = 0;
#ifdef __SSE2__
  for (const __m128i zero = _mm_setzero_si128(); i + 16 <= piece.size(); i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece.data() + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text.data() + i), _mm_unpacklo_epi8(x, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text.data() + i + 8), _mm_unpackhi_epi8(x, zero));
  }
#endif
  std::transform(piece.begin() + i, piece.end(), text.begin() + i,
                 [](char c) { return static_cast<unsigned char>(c); });
  const qsizetype decoded = modStr::DecodeHTMLCharRefInPlace(reinterpret_cast<QChar*>(text.data()), text.size());
  if (decoded < 0) {
    const QString clean = modStr::RemoveHTMLTags(modStr::DecodeHTMLCharRef(Latin1(piece))).trimmed();
    return prefix.isEmpty() ? clean : prefix + clean;
  }
  text.resize(decoded);
  // A decoded reference yields no "!" (what may yield ASCII is read the other way, above).
  if (piece.find('!') != std::string_view::npos) Strip<char16_t>(text, u"<!--", u"-->", 0);
  StripTags(text);
  // QString::trimmed's blanks.
  const auto blank = [](char16_t u) { return QChar::isSpace(u); };
  const char16_t* begin = text.data();
  const char16_t* end = begin + text.size();
  while (begin < end && blank(*begin)) ++begin;
  while (end > begin && blank(end[-1])) --end;
  QString out(prefix.size() + (end - begin), Qt::Uninitialized);
  std::copy(begin, end, std::copy(prefix.begin(), prefix.end(), out.data()));
  return out;
}

QString CleanUtf8(std::string_view piece) {
  if (!piece.data()) return QString();
  Buffer room;
  const std::string_view kept = WithoutTags(piece, room);
  // Only an "&" byte decodes to "&": the text is looked at again only where there is one, in its own room.
  QString text = Utf8(kept);
  if (kept.find('&') == std::string_view::npos) return text;
  const qsizetype decoded = modStr::DecodeHTMLCharRefInPlace(text.data(), text.size());
  // A reference that yields a unit of another is read the other way, from the text as it was.
  if (decoded < 0) return modStr::DecodeHTMLCharRef(Utf8(kept));
  text.truncate(decoded);
  return text;
}

QString Latin1WithoutTags(std::string_view piece) {
  if (!piece.data()) return QString();
  Buffer room;
  return Latin1(WithoutTags(piece, room));
}

}  // namespace EngineText
