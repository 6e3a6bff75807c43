#include "search/FoldedPage.h"

#include <algorithm>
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
  QByteArray out(bytes.size(), Qt::Uninitialized);
  char* w = out.data();
  for (const char* from = begin;;) {
    const char* const cut = std::min({tab, lf, cr});
    w = std::copy(from, cut, w);
    if (cut == end) break;
    from = cut + 1;
    if (cut == tab) tab = next(from, '\t');
    if (cut == lf) lf = next(from, '\n');
    if (cut == cr) cr = next(from, '\r');
  }
  out.truncate(w - out.constData());
  return out;
}

namespace {
// Every run from `open` to the next `close` that begins at least minInner bytes after it, removed; as
// modStr::RemoveHTMLTags does on text, whose markers are ASCII.
void Strip(std::string& text, std::string_view open, std::string_view close, size_t minInner) {
  size_t from = 0, w = 0;
  for (;;) {
    const size_t b = text.find(open, from);
    if (b == std::string::npos) break;
    const size_t e = text.find(close, b + open.size() + minInner);
    if (e == std::string::npos) break;
    w = std::copy(text.begin() + from, text.begin() + b, text.begin() + w) - text.begin();
    from = e + close.size();
  }
  if (from == 0) return;
  w = std::copy(text.begin() + from, text.end(), text.begin() + w) - text.begin();
  text.resize(w);
}
}  // namespace

QString Utf8(std::string_view piece) {
  if (!piece.data()) return QString();
  // QString::fromUtf8 drops a BOM at the start: in a piece of a page it is a character of the page.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (!piece.starts_with(kBom)) return QString::fromUtf8(piece.data(), qsizetype(piece.size()));
  return QChar(0xFEFF) + Utf8(piece.substr(kBom.size()));
}

QString CleanUtf8(std::string_view piece) {
  if (!piece.data()) return QString();
  QString text;
  if (piece.find('<') == std::string_view::npos) {
    text = Utf8(piece);
  } else {
    std::string bytes(piece);
    Strip(bytes, "<!--", "-->", 0);
    Strip(bytes, "<", ">", 1);
    text = Utf8(bytes);
  }
  return text.contains(u'&') ? modStr::DecodeHTMLCharRef(text) : text;
}

void FoldAscii(char* units, qsizetype size) {
  // Eight bytes at a time: a byte whose top bit is clear and whose low seven bits lie in 'A'..'Z' gets
  // bit 5 set; the sums cannot carry into a neighbouring byte, as each byte is at most 0x7F before them.
  constexpr quint64 kOnes = 0x0101010101010101ULL;
  constexpr quint64 kHigh = 0x8080808080808080ULL;
  qsizetype i = 0;
  for (; i + 8 <= size; i += 8) {
    quint64 x;
    std::memcpy(&x, units + i, 8);
    const quint64 low = x & ~kHigh;
    const quint64 atLeastA = low + (0x80 - 'A') * kOnes;
    const quint64 aboveZ = low + (0x7F - 'Z') * kOnes;
    const quint64 upper = ~x & (atLeastA ^ aboveZ) & kHigh;
    x |= upper >> 2;
    std::memcpy(units + i, &x, 8);
  }
  for (; i < size; ++i)
    if (units[i] >= 'A' && units[i] <= 'Z') units[i] |= 0x20;
}

void FoldAscii(char16_t* units, qsizetype size) {
  for (qsizetype i = 0; i < size; ++i)
    if (units[i] >= u'A' && units[i] <= u'Z') units[i] |= 0x20;
}

}  // namespace EngineText
