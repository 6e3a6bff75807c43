#include "search/EngineText.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QVarLengthArray>
#include <algorithm>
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
}  // namespace

qsizetype IndexOfCI(QByteArrayView bytes, QByteArrayView needle, qsizetype from) {
  const qsizetype m = needle.size();
  if (m == 0 || from < 0 || m > bytes.size() - from) return -1;
  const char* const begin = bytes.data();
  // A needle with a unit that has no other case is looked for by it and compared where it occurs.
  if (const qsizetype k = RareUnit(needle); k >= 0) {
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

}  // namespace EngineText
