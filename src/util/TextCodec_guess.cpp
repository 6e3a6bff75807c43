// Telling the Japanese encodings apart by the byte sequences each allows.

#include "util/TextCodec.h"

namespace TextCodec {

namespace {
struct Reading {
  qint64 invalid = 0;  // sequences the encoding does not allow
  qint64 kana = 0;     // two-byte hiragana and katakana, the most common Japanese characters
};

bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// Both readings start at the first byte above ASCII; `p` holds a NUL after its last byte, as every
// QByteArray does, so looking one or two bytes ahead never leaves it.
Reading AsShiftJIS(const unsigned char* p, qsizetype from, qsizetype n) {
  Reading r;
  for (qsizetype i = from; i < n; ++i) {
    const unsigned b = p[i];
    if (b < 0x80 || In(b, 0xA1, 0xDF)) continue;  // ASCII, half-width katakana
    if ((In(b, 0x81, 0x9F) || In(b, 0xE0, 0xFC)) && i + 1 < n &&
        (In(p[i + 1], 0x40, 0x7E) || In(p[i + 1], 0x80, 0xFC))) {
      if (b == 0x82 || b == 0x83) ++r.kana;
      ++i;
      continue;
    }
    ++r.invalid;
  }
  return r;
}

Reading AsEUCJP(const unsigned char* p, qsizetype from, qsizetype n) {
  Reading r;
  for (qsizetype i = from; i < n; ++i) {
    const unsigned b = p[i];
    if (b < 0x80) continue;
    if (b == 0x8E && i + 1 < n && In(p[i + 1], 0xA1, 0xDF)) {
      ++i;
    } else if (b == 0x8F && i + 2 < n && In(p[i + 1], 0xA1, 0xFE) && In(p[i + 2], 0xA1, 0xFE)) {
      i += 2;
    } else if (In(b, 0xA1, 0xFE) && i + 1 < n && In(p[i + 1], 0xA1, 0xFE)) {
      if (b == 0xA4 || b == 0xA5) ++r.kana;
      ++i;
    } else {
      ++r.invalid;
    }
  }
  return r;
}
}  // namespace

const char* GuessJapanese(const QByteArray& bytes) {
  if (bytes.contains('\x1B') && (bytes.contains("\x1B$B") || bytes.contains("\x1B$@"))) return kISO2022JP;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  qsizetype first = 0;
  while (first < n && p[first] < 0x80) ++first;
  if (first == n) return nullptr;  // ASCII fits them all
  if (bytes.isValidUtf8()) return kUTF8;

  const Reading sjis = AsShiftJIS(p, first, n);
  const Reading euc = AsEUCJP(p, first, n);
  if (sjis.invalid == 0 && euc.invalid == 0) return euc.kana > sjis.kana ? kEUCJP : kShiftJIS;
  if (sjis.invalid == 0) return kShiftJIS;
  if (euc.invalid == 0) return kEUCJP;
  return nullptr;
}

}  // namespace TextCodec
