#include "trackfile/tags/ShownText.h"

#include <QList>
#include <cstring>

#include "util/TextCodec.h"

namespace trackfile::ShownText {

namespace {

bool Japanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) ||  // punctuation, kana
         (c >= 0x3400 && c <= 0x4DBF) ||  // kanji
         (c >= 0x4E00 && c <= 0x9FFF) ||  // kanji
         (c >= 0xF900 && c <= 0xFAFF) ||  // kanji of the code page's own
         (c >= 0xFF01 && c <= 0xFF60) ||  // full-width forms
         (c >= 0xFFE0 && c <= 0xFFE5) ||  // full-width signs
         (c >= 0x0391 && c <= 0x03C9) ||  // the Greek letters of the JIS table
         (c >= 0x0401 && c <= 0x0451) ||  // its Cyrillic ones
         (c >= 0x2010 && c <= 0x2312) ||  // its punctuation, arrows, marks and signs
         (c >= 0x2460 && c <= 0x24FF) ||  // circled numbers
         (c >= 0x2500 && c <= 0x266F) ||  // box drawing, shapes, stars, notes
         c == 0xA7 || c == 0xA8 || c == 0xB0 || c == 0xB1 || c == 0xB4 || c == 0xB6 || c == 0xD7 || c == 0xF7;
}

bool Kana(char32_t c) {
  return c >= 0x3041 && c <= 0x30FA;
}

bool Kanji(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Whether every one of the kanji is of the first level of the JIS table, the common ones: EUC-JP writes
// those with the lead bytes 0xB0 to 0xCF. Text of another encoding read as a Japanese one (Cyrillic,
// Korean) comes out as rarer kanji too.
bool CommonKanji(const QString& kanji) {
  const QByteArray bytes = TextCodec::Encode(kanji, TextCodec::kEUCJP);
  if (bytes.size() != 2 * kanji.size()) return false;
  for (qsizetype i = 0; i < bytes.size(); i += 2) {
    const auto lead = static_cast<unsigned char>(bytes.at(i));
    if (lead < 0xB0 || lead > 0xCF) return false;
  }
  return true;
}

// Whether a text read in a Japanese encoding reads as Japanese, as the page guess tells it: no byte left
// unread, nothing of a private area, no half-width katakana (what a Western code page's accented letters
// read as), some kana, and no kanji but common ones.
bool ReadsAsJapanese(const QString& text) {
  bool kana = false;
  QString kanji;
  for (const char32_t c : text.toUcs4()) {
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
      continue;
    }
    if (!Japanese(c)) return false;
    kana = kana || Kana(c);
    if (Kanji(c)) {
      if (c > 0xFFFF) return false;
      kanji.append(QChar(char16_t(c)));
    }
  }
  return kana && (kanji.isEmpty() || CommonKanji(kanji));
}

}  // namespace

std::optional<QString> Sure(const QByteArray& bytes) {
  const char* guess = TextCodec::GuessJapanese(bytes);
  if (!guess) {
    // ASCII (the guess names no encoding for it), or bytes that fit none.
    for (const char c : bytes)
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    return QString::fromLatin1(bytes);
  }
  if (std::strcmp(guess, TextCodec::kUTF8) == 0) return QString::fromUtf8(bytes);
  const QString text = TextCodec::Decode(bytes, guess);
  if (!ReadsAsJapanese(text)) return std::nullopt;
  return text;
}

QString AsShown(const QByteArray& bytes) {
  return Sure(bytes).value_or(QString::fromLatin1(bytes));
}

}  // namespace trackfile::ShownText
