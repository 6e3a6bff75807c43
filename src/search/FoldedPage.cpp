#include "search/FoldedPage.h"

#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cstring>

#include "util/modStr.h"

namespace EngineText {

QByteArray WellFormedUtf8(const QByteArray& bytes) {
  // QString::fromUtf8 drops a leading BOM and reads each invalid sequence as U+FFFD: its own encoding of
  // the result is the form whose pieces decode alike.
  if (bytes.startsWith("\xEF\xBB\xBF") || !bytes.isValidUtf8()) return QString::fromUtf8(bytes).toUtf8();
  return bytes;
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
using Buffer = QVarLengthArray<char, 512>;

// Every run from `open` to the next `close` that begins at least minInner bytes after it, removed; as
// modStr::RemoveHTMLTags does on text, whose markers are ASCII.
void Strip(Buffer& text, std::string_view open, std::string_view close, size_t minInner) {
  const std::string_view in(text.data(), text.size());
  size_t from = 0, w = 0;
  for (;;) {
    const size_t b = in.find(open, from);
    if (b == std::string_view::npos) break;
    const size_t e = in.find(close, b + open.size() + minInner);
    if (e == std::string_view::npos) break;
    std::memmove(text.data() + w, text.data() + from, b - from);
    w += b - from;
    from = e + close.size();
  }
  if (from == 0) return;
  std::memmove(text.data() + w, text.data() + from, text.size() - from);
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
// The piece without its tags and comments, decoded by `decode`.
template <typename Decode>
QString WithoutTags(std::string_view piece, Decode decode) {
  if (piece.find('<') == std::string_view::npos) return decode(piece);
  Buffer bytes(piece.begin(), piece.end());
  // A comment needs a "!": without one the walk for comments is spared.
  if (piece.find('!') != std::string_view::npos) Strip(bytes, "<!--", "-->", 0);
  Strip(bytes, "<", ">", 1);
  return decode(std::string_view(bytes.data(), bytes.size()));
}
}  // namespace

QString CleanUtf8(std::string_view piece) {
  if (!piece.data()) return QString();
  const QString text = WithoutTags(piece, Utf8);
  return text.contains(u'&') ? modStr::DecodeHTMLCharRef(text) : text;
}

QString Latin1WithoutTags(std::string_view piece) {
  return piece.data() ? WithoutTags(piece, Latin1) : QString();
}

namespace {
// Lowers the ASCII letters of units eight bytes at a time, by `lower` on each word, and the rest one by one.
template <typename Unit, typename Lower>
void FoldWords(Unit* units, qsizetype size, Lower lower) {
  constexpr qsizetype kPerWord = 8 / sizeof(Unit);
  qsizetype i = 0;
  for (; i + kPerWord <= size; i += kPerWord) {
    quint64 x;
    std::memcpy(&x, units + i, 8);
    x = lower(x);
    std::memcpy(units + i, &x, 8);
  }
  for (; i < size; ++i)
    if (units[i] >= 'A' && units[i] <= 'Z') units[i] |= 0x20;
}
}  // namespace

void FoldAscii(char* units, qsizetype size) {
  // A byte whose top bit is clear and whose low seven bits lie in 'A'..'Z' gets bit 5 set; the sums
  // cannot carry into a neighbouring byte, as each byte is at most 0x7F before them.
  FoldWords(units, size, [](quint64 x) {
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    const quint64 low = x & ~kHigh;
    const quint64 atLeastA = low + (0x80 - 'A') * kOnes;
    const quint64 aboveZ = low + (0x7F - 'Z') * kOnes;
    return x | (~x & (atLeastA ^ aboveZ) & kHigh) >> 2;
  });
}

void ListTags(const char* units, qsizetype size, std::vector<qsizetype>& out) {
  // Eight bytes at a time: a byte equal to '<' becomes zero after the exclusive or, and a zero byte is
  // the one whose low seven bits do not carry into its top bit and whose top bit is clear.
  constexpr quint64 kOnes = 0x0101010101010101ULL;
  constexpr quint64 kLow = 0x7F7F7F7F7F7F7F7FULL;
  qsizetype i = 0;
  for (; std::endian::native == std::endian::little && i + 8 <= size; i += 8) {
    quint64 x;
    std::memcpy(&x, units + i, 8);
    x ^= '<' * kOnes;
    for (quint64 zero = ~(((x & kLow) + kLow) | x | kLow); zero; zero &= zero - 1)
      out.push_back(i + std::countr_zero(zero) / 8);
  }
  for (; i < size; ++i)
    if (units[i] == '<') out.push_back(i);
}

void FoldAscii(char16_t* units, qsizetype size) {
  // Four units at a time, as with bytes: a unit below 0x80 whose value lies in 'A'..'Z' gets bit 5 set.
  // No sum carries into the next unit: each is at most 0x7FFF before it.
  FoldWords(units, size, [](quint64 x) {
    constexpr quint64 kOnes = 0x0001000100010001ULL;
    constexpr quint64 kHigh = 0x8000800080008000ULL;
    const quint64 above7F = x & (0xFF80 * kOnes);
    const quint64 notAscii = (above7F | ((above7F & ~kHigh) + 0x7FFF * kOnes)) & kHigh;
    const quint64 low = x & (0x7F * kOnes);
    const quint64 atLeastA = low + (0x8000 - 'A') * kOnes;
    const quint64 aboveZ = low + (0x8000 - 'Z' - 1) * kOnes;
    return x | ((atLeastA ^ aboveZ) & ~notAscii & kHigh) >> 10;
  });
}

}  // namespace EngineText
