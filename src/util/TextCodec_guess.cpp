// Telling the Japanese encodings apart by the byte sequences each allows.

#include <cstring>
#include <optional>

#include "util/TextCodec.h"
#include "util/TextCodecInternal.h"

namespace TextCodec {

namespace {
struct Reading {
  qint64 invalid = 0;  // sequences the encoding does not allow
  qint64 kana = 0;     // two-byte hiragana and katakana, the most common Japanese characters
};

bool In(unsigned b, unsigned lo, unsigned hi) {
  return b >= lo && b <= hi;
}

// Both readings at once, in one pass over the bytes, from the first byte above ASCII. `p` holds a NUL
// after its last byte, as every QByteArray does, so looking one or two bytes ahead never leaves it.
// Each reading is a character ahead of the position by `ahead` bytes when its last character was
// longer than one byte.
void Read(const unsigned char* p, qsizetype from, qsizetype n, Reading& sjis, Reading& euc) {
  int sjisAhead = 0, eucAhead = 0;
  for (qsizetype i = from; i < n; ++i) {
    const unsigned b = p[i];
    if (b < 0x80 && sjisAhead == 0 && eucAhead == 0) {
      // ASCII, eight bytes at a time.
      while (i + 8 <= n) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL) break;
        i += 8;
      }
      // The rest of the run, up to the next byte above ASCII or the end, where p[n] is the NUL.
      while (i < n && p[i] < 0x80) ++i;
      if (i == n) break;
    }
    const unsigned c = p[i];
    if (sjisAhead > 0) {
      --sjisAhead;
    } else if (c >= 0x80 && !In(c, 0xA1, 0xDF)) {  // not ASCII nor half-width katakana
      if ((In(c, 0x81, 0x9F) || In(c, 0xE0, 0xFC)) && i + 1 < n &&
          (In(p[i + 1], 0x40, 0x7E) || In(p[i + 1], 0x80, 0xFC))) {
        if (c == 0x82 || c == 0x83) ++sjis.kana;
        sjisAhead = 1;
      } else {
        ++sjis.invalid;
      }
    }
    if (eucAhead > 0) {
      --eucAhead;
    } else if (c >= 0x80) {
      if (c == 0x8E && i + 1 < n && In(p[i + 1], 0xA1, 0xDF)) {
        eucAhead = 1;
      } else if (c == 0x8F && i + 2 < n && In(p[i + 1], 0xA1, 0xFE) && In(p[i + 2], 0xA1, 0xFE)) {
        eucAhead = 2;
      } else if (In(c, 0xA1, 0xFE) && i + 1 < n && In(p[i + 1], 0xA1, 0xFE)) {
        if (c == 0xA4 || c == 0xA5) ++euc.kana;
        eucAhead = 1;
      } else {
        ++euc.invalid;
      }
    }
  }
}

// The answer that comes before the two readings: ISO-2022-JP by its escapes, none for ASCII, UTF-8 when
// the bytes are valid in it. Else nothing, and `*first` is the first byte above ASCII, where the readings
// begin.
std::optional<const char*> BeforeTheReadings(const QByteArray& bytes, qsizetype* first) {
  if (bytes.contains('\x1B') && (bytes.contains("\x1B$B") || bytes.contains("\x1B$@"))) return kISO2022JP;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n && p[i] < 0x80) ++i;
  if (i == n) return nullptr;  // no encoding: ASCII fits them all
  if (bytes.isValidUtf8()) return kUTF8;
  *first = i;
  return std::nullopt;
}

const char* ByTheReadings(const QByteArray& bytes, qsizetype first) {
  Reading sjis, euc;
  Read(reinterpret_cast<const unsigned char*>(bytes.constData()), first, bytes.size(), sjis, euc);
  if (sjis.invalid == 0 && euc.invalid == 0) return euc.kana > sjis.kana ? kEUCJP : kShiftJIS;
  if (sjis.invalid == 0) return kShiftJIS;
  if (euc.invalid == 0) return kEUCJP;
  return nullptr;
}

// A hiragana or katakana of EUC-JP's rows 4 and 5, the only characters its lead bytes 0xA4 and 0xA5 begin.
bool HasKana(QStringView text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3041 && u <= 0x3093) || (u >= 0x30A1 && u <= 0x30F6)) return true;
  }
  return false;
}
}  // namespace

const char* GuessJapanese(const QByteArray& bytes) {
  qsizetype first = 0;
  if (const std::optional<const char*> before = BeforeTheReadings(bytes, &first)) return *before;
  return ByTheReadings(bytes, first);
}

QString DecodeGuessingJapanese(const QByteArray& bytes, const char* otherwise) {
  qsizetype first = 0;
  const char* guess = nullptr;
  if (const std::optional<const char*> before = BeforeTheReadings(bytes, &first)) {
    guess = *before;
  } else {
    // Bytes that the EUC-JP table reads through are EUC-JP by their structure and hold neither 0x82 nor
    // 0x83, so the Shift_JIS reading finds no kana in them: with a kana of their own, the readings
    // take them for EUC-JP, and the text read on the way is the page's.
    QString text = internal::DecodeByTableOnly(bytes, kEUCJP);
    if (!text.isNull() && HasKana(text)) return text;
    guess = ByTheReadings(bytes, first);
  }
  return Decode(bytes, guess ? guess : otherwise);
}

}  // namespace TextCodec
