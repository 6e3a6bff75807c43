// Telling the Japanese encodings apart by the byte sequences each allows.

#include "util/TextCodec.h"

namespace TextCodec {

namespace {
struct Reading {
  qint64 invalid = 0;  // sequences the encoding does not allow
  qint64 kana = 0;     // two-byte hiragana and katakana, the most common Japanese characters
};

bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

Reading AsShiftJIS(const QByteArray& bytes) {
  Reading r;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80 || In(b, 0xA1, 0xDF)) continue;  // ASCII, half-width katakana
    if (In(b, 0x81, 0x9F) || In(b, 0xE0, 0xFC)) {
      const unsigned t = i + 1 < n ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      if (In(t, 0x40, 0x7E) || In(t, 0x80, 0xFC)) {
        if (b == 0x82 || b == 0x83) ++r.kana;
        ++i;
        continue;
      }
    }
    ++r.invalid;
  }
  return r;
}

Reading AsEUCJP(const QByteArray& bytes) {
  Reading r;
  const qsizetype n = bytes.size();
  auto at = [&](qsizetype k) -> unsigned { return k < n ? static_cast<unsigned char>(bytes[k]) : 0; };
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned b = at(i);
    if (b < 0x80) continue;
    if (b == 0x8E && In(at(i + 1), 0xA1, 0xDF)) {
      ++i;
    } else if (b == 0x8F && In(at(i + 1), 0xA1, 0xFE) && In(at(i + 2), 0xA1, 0xFE)) {
      i += 2;
    } else if (In(b, 0xA1, 0xFE) && In(at(i + 1), 0xA1, 0xFE)) {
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
  if (bytes.contains("\x1B$B") || bytes.contains("\x1B$@")) return kISO2022JP;
  bool ascii = true;
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return nullptr;
  if (bytes.isValidUtf8()) return kUTF8;

  const Reading sjis = AsShiftJIS(bytes);
  const Reading euc = AsEUCJP(bytes);
  if (sjis.invalid == 0 && euc.invalid == 0) return euc.kana > sjis.kana ? kEUCJP : kShiftJIS;
  if (sjis.invalid == 0) return kShiftJIS;
  if (euc.invalid == 0) return kEUCJP;
  return nullptr;
}

}  // namespace TextCodec
