#include "util/TextCodec.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <bit>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "util/TextCodecInternal.h"

namespace TextCodec {

namespace {
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter Open(const char* encoding) {
  UErrorCode err = U_ZERO_ERROR;
  Converter c(ucnv_open(encoding, &err));
  if (U_FAILURE(err) || !c) throw std::invalid_argument(std::string("unknown encoding: ") + encoding);
  return c;
}

// ICU substitutes U+001A for some bad bytes; U+FFFD says plainly that something was lost.
void ReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kFFFD = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kFFFD, 1, 0, err);
}

// A converter to text that writes U+FFFD for bad bytes.
Converter OpenDecoder(const char* encoding) {
  Converter c = Open(encoding);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(c.get(), ReplacementCharacter, nullptr, nullptr, nullptr, &err);
  return c;
}
}  // namespace

namespace {
// Shift_JIS and EUC-JP pages are most of what is decoded, and ICU's converter costs several times a
// table look-up a character. What ICU yields for each byte alone and for each pair of bytes is read
// from ICU itself once; a page is read from those tables for as long as every character is one of
// them, and the first byte that is not (a bad sequence, a three-byte character, a control byte)
// hands the rest of the page to ICU. Both encodings keep no state between characters, so ICU starts
// there just as it would have stood after reading the page from its beginning.
struct Table {
  static constexpr char16_t kNone = 0xFFFF;  // a noncharacter: no byte sequence decodes to it
  char16_t single[256];
  char16_t pair[128][256];  // lead byte - 0x80, trail byte
  // The bytes below 0x80 that do not read as the same code (code page 932 swaps three control codes);
  // a count of -1 when there are too many to look for.
  unsigned char asciiOtherwise[4] = {};
  int asciiOtherwiseCount = -1;
};

// Every unit ICU yields for `bytes`, with the offset of the byte its character began at.
void DecodeWithOffsets(UConverter* c, const std::vector<char>& bytes, std::vector<UChar>& units,
                       std::vector<int32_t>& offsets) {
  units.assign(bytes.size() * 2 + 16, 0);
  offsets.assign(units.size(), -1);
  UChar* target = units.data();
  const char* src = bytes.data();
  UErrorCode err = U_ZERO_ERROR;
  ucnv_toUnicode(c, &target, units.data() + units.size(), &src, bytes.data() + bytes.size(), offsets.data(), true,
                 &err);
  units.resize(size_t(target - units.data()));
  offsets.resize(units.size());
}

// Each unit that is the only one ICU yields for the sequence at its offset, with the separator's
// unit next: what the sequence decodes to on its own. Sequences of `width` bytes each stand
// before one separator byte, at every `width + 1` bytes.
void Collect(const std::vector<UChar>& units, const std::vector<int32_t>& offsets, int width,
             const std::function<void(int index, char16_t unit)>& take) {
  for (size_t i = 0; i + 1 < units.size(); ++i) {
    if (offsets[i] % (width + 1) != 0) continue;
    const bool alone =
        (i == 0 || offsets[i - 1] != offsets[i]) && offsets[i + 1] == offsets[i] + width && units[i + 1] == u'\n';
    if (alone && units[i] != 0xFFFD && units[i] != Table::kNone) take(offsets[i] / (width + 1), units[i]);
  }
}

void NoteASCIIOtherwise(Table& t) {
  int count = 0;
  for (int b = 0; b < 0x80; ++b) {
    if (t.single[b] == b) continue;
    if (count < int(std::size(t.asciiOtherwise))) t.asciiOtherwise[count] = (unsigned char)b;
    ++count;
  }
  t.asciiOtherwiseCount = count <= int(std::size(t.asciiOtherwise)) ? count : -1;
}

std::unique_ptr<Table> ReadTable(const char* encoding) {
  auto t = std::make_unique<Table>();
  std::fill(std::begin(t->single), std::end(t->single), Table::kNone);
  for (auto& row : t->pair) std::fill(std::begin(row), std::end(row), Table::kNone);
  Converter c = OpenDecoder(encoding);
  std::vector<char> bytes;
  std::vector<UChar> units;
  std::vector<int32_t> offsets;
  for (int b = 0; b < 256; ++b) bytes.insert(bytes.end(), {char(b), '\n'});
  DecodeWithOffsets(c.get(), bytes, units, offsets);
  Collect(units, offsets, 1, [&](int b, char16_t u) { t->single[b] = u; });
  // A lead byte at a time, so that what is read aside stays a few kilobytes.
  for (int lead = 0x80; lead < 0x100; ++lead) {
    // A lead that is a character by itself makes no pair with the byte after it.
    if (t->single[lead] != Table::kNone) continue;
    bytes.clear();
    for (int trail = 0; trail < 0x100; ++trail) bytes.insert(bytes.end(), {char(lead), char(trail), '\n'});
    ucnv_resetToUnicode(c.get());
    DecodeWithOffsets(c.get(), bytes, units, offsets);
    Collect(units, offsets, 2, [&](int trail, char16_t u) { t->pair[lead - 0x80][trail] = u; });
  }
  // Had ICU not read the separator as itself, every entry would be empty: then ICU reads everything.
  NoteASCIIOtherwise(*t);
  return t;
}

// The EUC-JP table holds only what EUC-JP's own byte structure allows: ASCII alone, a half-width
// katakana after 0x8E, two bytes of 0xA1-0xFE. ICU reads a few sequences besides (C1 controls alone,
// three signs after 0x8E); those are left to it, so that bytes the table reads through are EUC-JP by
// their structure, as GuessJapanese reads it.
std::unique_ptr<Table> ReadEUCTable() {
  auto t = ReadTable(kEUCJP);
  auto in = [](int b, int lo, int hi) { return b >= lo && b <= hi; };
  for (int b = 0x80; b < 0x100; ++b) t->single[b] = Table::kNone;
  for (int lead = 0x80; lead < 0x100; ++lead)
    for (int trail = 0; trail < 0x100; ++trail)
      if (!(lead == 0x8E ? in(trail, 0xA1, 0xDF) : in(lead, 0xA1, 0xFE) && in(trail, 0xA1, 0xFE)))
        t->pair[lead - 0x80][trail] = Table::kNone;
  return t;
}

// The EUC-JP table with each character replaced by what code page 932 makes of it: itself read back
// when the code page holds it, "?" when not, as Encode and Decode make it. All characters go through at
// once, each followed by a line end; one that does not come back as one character and its line end
// (none should) is left to the converters, with every one after it.
std::unique_ptr<Table> ReadEUCThroughCP932Table(const Table& euc) {
  auto t = std::make_unique<Table>(euc);
  std::vector<char16_t*> units;
  QString all;
  auto take = [&](char16_t& unit) {
    if (unit == Table::kNone) return;
    units.push_back(&unit);
    all += QChar(unit);
    all += u'\n';
  };
  for (char16_t& unit : t->single) take(unit);
  for (auto& row : t->pair)
    for (char16_t& unit : row) take(unit);
  const QString back = Decode(Encode(all, kShiftJIS), kShiftJIS);
  for (size_t i = 0; i < units.size(); ++i) {
    const qsizetype at = qsizetype(2 * i);
    const bool whole = at + 1 < back.size() && back[at + 1] == u'\n' && back[at].unicode() != Table::kNone;
    *units[i] = whole ? back[at].unicode() : Table::kNone;
    if (!whole)
      while (++i < units.size()) *units[i] = Table::kNone;
  }
  NoteASCIIOtherwise(*t);
  return t;
}

const Table* EUCTable() {
  static const std::unique_ptr<Table> euc = ReadEUCTable();
  return euc.get();
}

const Table* TableFor(const char* encoding) {
  if (std::strcmp(encoding, kShiftJIS) == 0) {
    static const std::unique_ptr<Table> sjis = ReadTable(kShiftJIS);
    return sjis.get();
  }
  if (std::strcmp(encoding, kEUCJP) == 0) return EUCTable();
  return nullptr;
}

const Table* EUCThroughCP932Table() {
  static const std::unique_ptr<Table> table = ReadEUCThroughCP932Table(*EUCTable());
  return table.get();
}

// Reads characters from the table from `*src` while they are in it, up to `limit` (a pair may end one
// byte past it, never past `end`), writing at `*target`.
void ReadFromTable(const Table& t, const unsigned char** src, const unsigned char* limit, const unsigned char* end,
                   char16_t** target) {
  const unsigned char* p = *src;
  char16_t* w = *target;
  // ASCII is copied as it is when none of the bytes read otherwise is there.
  bool asciiAsItself = t.asciiOtherwiseCount >= 0;
  for (int i = 0; i < t.asciiOtherwiseCount && asciiAsItself; ++i)
    asciiAsItself = !std::memchr(p, t.asciiOtherwise[i], size_t(limit - p));
  const unsigned asciiBelow = asciiAsItself ? 0x80 : 0;
  while (p < limit) {
    const unsigned char b = *p;
    if (b < asciiBelow) {
#ifdef __SSE2__
      // Markup is mostly ASCII: sixteen bytes at a time are widened as they are, and kept up to the first
      // that is not ASCII, so that the short runs between the characters of a Japanese text cost one step
      // too. The units widened beyond the run are written over next. The table reads no byte as more than
      // one unit and the text starts as early as the bytes, so the sixteen units fit in the room there is.
      if (limit - p >= 16) {
        for (;;) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
          if (const unsigned high = unsigned(_mm_movemask_epi8(v))) {
            const int run = std::countr_zero(high);
            p += run;
            w += run;
            break;
          }
          p += 16;
          w += 16;
          if (limit - p < 16) break;
        }
        continue;
      }
#endif
      // The rest of the run, at the end of the bytes.
      while (p < limit && *p < 0x80) *w++ = *p++;
      continue;
    }
    // A lead byte that is a character by itself makes no pair (ReadTable leaves its row empty), so the
    // pair is tried first: most bytes beyond ASCII here begin one.
    if (b >= 0x80 && p + 1 < end) {
      if (const char16_t two = t.pair[b - 0x80][p[1]]; two != Table::kNone) {
        *w++ = two;
        p += 2;
        continue;
      }
    }
    const char16_t one = t.single[b];
    if (one == Table::kNone) break;
    *w++ = one;
    ++p;
  }
  *src = p;
  *target = w;
}

// ICU's reading of the bytes, written at `out` (room for one unit a byte and a little more); the count
// written, -1 when ICU fails, or -2 when the room was too small.
int32_t DecodeByICU(const char* bytes, int32_t size, const char* encoding, char16_t* out, int32_t room) {
  Converter c = OpenDecoder(encoding);
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out), room, bytes, size, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) return -2;
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return -1;
  return n;
}

QString DecodeWholeByICU(const char* bytes, qsizetype size, const char* encoding) {
  QString out(size + 8, Qt::Uninitialized);
  int32_t n = DecodeByICU(bytes, int32_t(size), encoding, reinterpret_cast<char16_t*>(out.data()), int32_t(out.size()));
  if (n == -2) {
    // More text than bytes: rare enough to ask for the size first.
    Converter c = OpenDecoder(encoding);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t need = ucnv_toUChars(c.get(), nullptr, 0, bytes, int32_t(size), &err);
    out.resize(need + 8);
    n = DecodeByICU(bytes, int32_t(size), encoding, reinterpret_cast<char16_t*>(out.data()), int32_t(out.size()));
  }
  if (n < 0) return QString();
  out.resize(n);
  return out;
}
}  // namespace

namespace {
// ISO-8859-1 maps every byte to the character of the same number: no converter is needed.
bool IsLatin1(const char* encoding) {
  return qstricmp(encoding, kLatin1) == 0;
}

// The bytes read from the table for as long as their characters are in it, and from the first that is
// not, by `rest` (which gets the bytes left); a null text when `rest` fails or, without one, when the
// table does not read them all.
QString ReadByTable(const QByteArray& bytes, const Table& t,
                    const std::function<QString(const char* bytes, qsizetype size)>& rest) {
  if (bytes.isEmpty()) return QString();
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto* end = begin + bytes.size();
  const unsigned char* p = begin;
  QString out(bytes.size() + 8, Qt::Uninitialized);
  char16_t* w = reinterpret_cast<char16_t*>(out.data());
  ReadFromTable(t, &p, end, end, &w);
  out.truncate(w - reinterpret_cast<const char16_t*>(out.constData()));
  if (p == end) return out;
  if (!rest) return QString();
  const QString more = rest(reinterpret_cast<const char*>(p), end - p);
  if (more.isNull()) return QString();
  // Onto the room already there: no third copy of a whole page.
  out += more;
  return out;
}
}  // namespace

QString Decode(const QByteArray& bytes, const char* encoding) {
  if (bytes.isEmpty()) return QString();
  if (IsLatin1(encoding)) return QString::fromLatin1(bytes);
  const Table* t = TableFor(encoding);
  if (!t) return DecodeWholeByICU(bytes.constData(), bytes.size(), encoding);
  return ReadByTable(bytes, *t,
                     [encoding](const char* rest, qsizetype size) { return DecodeWholeByICU(rest, size, encoding); });
}

QString DecodeEUCJPThroughCP932(const QByteArray& bytes) {
  // Both encodings keep no state between characters, so the converters may take over at any one.
  return ReadByTable(bytes, *EUCThroughCP932Table(), [](const char* rest, qsizetype size) {
    const QByteArray more = QByteArray::fromRawData(rest, size);
    return Decode(Encode(Decode(more, kEUCJP), kShiftJIS), kShiftJIS);
  });
}

namespace internal {
QString DecodeByTableOnly(const QByteArray& bytes, const char* encoding) {
  const Table* t = TableFor(encoding);
  return t ? ReadByTable(bytes, *t, nullptr) : QString();
}
}  // namespace internal

QString DecodeUnless(const QByteArray& bytes, const char* encoding, bool (*stop)(QStringView), bool* stopped) {
  *stopped = false;
  if (bytes.isEmpty()) return QString();
  constexpr qsizetype kPiece = 8192;
  if (IsLatin1(encoding)) {
    QString out = QString::fromLatin1(bytes);
    for (qsizetype from = 0; from < out.size(); from += kPiece)
      if (stop(QStringView(out).mid(from, kPiece))) {
        *stopped = true;
        return QString();
      }
    return out;
  }
  Converter c = OpenDecoder(encoding);
  UErrorCode err = U_ZERO_ERROR;
  QString out(bytes.size() + 8, Qt::Uninitialized);
  auto* const begin = reinterpret_cast<UChar*>(out.data());
  UChar* target = begin;
  const char* src = bytes.constData();
  const char* const srcEnd = src + bytes.size();
  const Table* table = TableFor(encoding);
  // A converter fed piece by piece yields the same text as one fed all at once.
  for (bool last = false; !last;) {
    const char* pieceEnd = srcEnd - src > kPiece ? src + kPiece : srcEnd;
    UChar* const from = target;
    if (table) {
      auto* p = reinterpret_cast<const unsigned char*>(src);
      auto* w = reinterpret_cast<char16_t*>(target);
      ReadFromTable(*table, &p, reinterpret_cast<const unsigned char*>(pieceEnd),
                    reinterpret_cast<const unsigned char*>(srcEnd), &w);
      src = reinterpret_cast<const char*>(p);
      target = reinterpret_cast<UChar*>(w);
      if (src >= pieceEnd) {
        last = src == srcEnd;
        if (stop(QStringView(from, target - from))) {
          *stopped = true;
          return QString();
        }
        continue;
      }
      table = nullptr;  // ICU reads the rest, from a character's start
    }
    last = pieceEnd == srcEnd;
    err = U_ZERO_ERROR;
    ucnv_toUnicode(c.get(), &target, begin + out.size(), &src, pieceEnd, nullptr, last, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      // More text than bytes: rare enough to decode again whole.
      QString whole = Decode(bytes, encoding);
      *stopped = stop(whole);
      return *stopped ? QString() : whole;
    }
    if (U_FAILURE(err)) return QString();
    if (stop(QStringView(from, target - from))) {
      *stopped = true;
      return QString();
    }
  }
  out.truncate(target - begin);
  return out;
}

QByteArray Encode(const QString& text, const char* encoding) {
  if (text.isEmpty()) return QByteArray();
  Converter c = Open(encoding);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setSubstChars(c.get(), "?", 1, &err);
  const int32_t cap = int32_t(text.size()) * ucnv_getMaxCharSize(c.get()) + 16;
  QByteArray out(cap, Qt::Uninitialized);
  err = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(c.get(), out.data(), cap, reinterpret_cast<const UChar*>(text.constData()),
                                    int32_t(text.size()), &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return QByteArray();
  out.resize(n);
  return out;
}

void Prepare(const char* encoding) {
  TableFor(encoding);
  if (std::strcmp(encoding, kEUCJP) == 0) EUCThroughCP932Table();
}

namespace {
// The converter's own name for `name`; nullptr when it knows none.
const char* ConverterName(const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  const char* converter = ucnv_getAlias(name, 0, &err);
  return U_FAILURE(err) ? nullptr : converter;
}

bool SameConverter(const char* converter, const char* name) {
  const char* other = ConverterName(name);
  return other && std::strcmp(converter, other) == 0;
}

// Whether the encoding reads every printable ASCII character, the blank and the line ends as themselves.
bool ReadsASCIIAsItself(const char* encoding) {
  static const QByteArray ascii = [] {
    QByteArray bytes("\t\n\r");
    for (char c = ' '; c <= '~'; ++c) bytes += c;
    return bytes;
  }();
  try {
    return Decode(ascii, encoding) == QLatin1String(ascii);
  } catch (const std::invalid_argument&) {
    return false;  // named, but not there to open
  }
}
}  // namespace

const char* ForCharsetName(const QString& name) {
  const QString trimmed = name.trimmed();
  // Names are made of letters, digits and a few signs (the converters would pass over others).
  for (const QChar c : trimmed)
    if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || QStringView(u"-_.:+()").contains(c))) return nullptr;
  const QByteArray bytes = trimmed.toLatin1();
  const char* converter = bytes.isEmpty() ? nullptr : ConverterName(bytes.constData());
  if (!converter) return nullptr;
  for (const char* own : {kShiftJIS, kEUCJP, kUTF8, kISO2022JP})
    if (SameConverter(converter, own)) return own;
  if (SameConverter(converter, kLatin1) || SameConverter(converter, "US-ASCII")) return kWindows1252;
  return ReadsASCIIAsItself(converter) ? converter : nullptr;
}

}  // namespace TextCodec
