// Japanese encodings and kana conversions.

#include <stdexcept>
#include <vector>

#include "util/TextCodec.h"
#include "util/modStr.h"

namespace modStr {

namespace {
const KanaTable& Table(const KanaTable* t) {
  if (!t) throw std::logic_error("modStr: kana tables used before modStr::Initialize");
  return *t;
}

// Walks the code points of a text as one-character texts.
template <typename F>
bool EveryCharacter(const QString& text, F&& f) {
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    if (!f(QStringView(text).mid(i, n).toString())) return false;
    i += n;
  }
  return true;
}
}  // namespace

QString Alphabet2BytesTo1Byte(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if ((u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
      c = QChar(char16_t(u - 0xFEE0));
    else if (u == 0x3000)
      c = QLatin1Char(' ');
  }
  return out;
}

bool ContainsTwoBytesChar(const QString& text) {
  // In code page 932 a character takes two bytes exactly when its first byte is a lead byte.
  for (const char b : TextCodec::Encode(text, TextCodec::kShiftJIS)) {
    const auto u = static_cast<unsigned char>(b);
    if ((u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC)) return true;
  }
  return false;
}

QString ConvertEUC2UTF8(const QByteArray& bytes) {
  // Through code page 932, so only characters it can hold survive (others become "?").
  return TextCodec::DecodeEUCJPThroughCP932(bytes);
}

QString ConvertJIS2UTF8(const QByteArray& bytes) {
  const qsizetype n = bytes.size();
  // Too short to hold an escape sequence and a character: taken as it is, as text without an encoding.
  if (n < 8) return QString::fromUtf8(bytes);

  std::vector<unsigned char> buf(bytes.begin(), bytes.end());
  buf.push_back(0);
  auto at = [&](qsizetype k) -> unsigned { return k < qsizetype(buf.size()) ? buf[k] : 0u; };
  bool twoByte = false;
  qsizetype r = 0, w = 0;
  while (r < n) {
    const unsigned b = at(r);
    if (b == 0x0D) {
      buf[w++] = 0x0D;
      ++r;
      twoByte = false;
    } else if (b == 0x00) {
      break;
    } else if (b == 0x1B) {
      const unsigned b1 = at(r + 1), b2 = at(r + 2);
      if (b1 == 0x28 && (b2 == 0x42 || b2 == 0x4A)) {
        twoByte = false;
        r += 3;
      } else if (b1 == 0x24 && (b2 == 0x40 || b2 == 0x42)) {
        twoByte = true;
        r += 3;
      } else {
        buf[w++] = 0x1B;
        ++r;
      }
    } else if (twoByte) {
      const unsigned b2 = at(r + 1);
      const unsigned s1 = (b + 1) / 2 + (b <= 0x5E ? 0x70 : 0xB0);
      const unsigned s2 = (b & 1) ? (b2 + (b2 <= 0x5F ? 0x1F : 0x20)) : b2 + 0x7E;
      // Out-of-range pairs give values above 255; only the low byte is kept.
      buf[w] = static_cast<unsigned char>(s1);
      buf[w + 1] = static_cast<unsigned char>(s2);
      w += 2;
      r += 2;
    } else {
      buf[w++] = static_cast<unsigned char>(b);
      ++r;
    }
  }
  // A lone last byte in two-byte mode was paired with the terminating 0, so w may reach n + 1.
  if (w < qsizetype(buf.size())) buf[w] = 0;
  qsizetype len = 0;
  while (len < w && buf[len] != 0) ++len;
  return TextCodec::Decode(QByteArray(reinterpret_cast<const char*>(buf.data()), len), TextCodec::kShiftJIS);
}

QString ConvertHiraganaToKatakana(const QString& text) {
  if (text.isEmpty()) return text;
  const KanaTable& t = Table(HiraganaToKatakanaList);
  QString out;
  out.reserve(text.size());
  EveryCharacter(text, [&](const QString& ch) {
    out += t.Lookup(ch, ch);
    return true;
  });
  return out;
}

QString ConvertKatakanaHalfToFull(const QString& text) {
  // Voiced and semi-voiced pairs first, so ｶﾞ becomes ガ and never カ followed by a sound mark.
  static const char16_t kVoicedBase[] = u"ｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ";
  static const char16_t kVoiced[] = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
  static const char16_t kSemiBase[] = u"ﾊﾋﾌﾍﾎ";
  static const char16_t kSemi[] = u"パピプペポ";
  // U+FF61 .. U+FF9D in code order.
  static const char16_t kSingle[] =
      u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラ"
      u"リルレロワン";
  static_assert(sizeof(kSingle) / sizeof(char16_t) - 1 == 0xFF9D - 0xFF61 + 1);

  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
    if (next == 0xFF9E) {
      if (const char16_t* p = std::char_traits<char16_t>::find(kVoicedBase, 20, u)) {
        out += QChar(kVoiced[p - kVoicedBase]);
        ++i;
        continue;
      }
    } else if (next == 0xFF9F) {
      if (const char16_t* p = std::char_traits<char16_t>::find(kSemiBase, 5, u)) {
        out += QChar(kSemi[p - kSemiBase]);
        ++i;
        continue;
      }
    }
    if (u >= 0xFF61 && u <= 0xFF9D)
      out += QChar(kSingle[u - 0xFF61]);
    else
      out += QChar(u);
  }
  return out;
}

bool IsHiraganaOnly(const QString& text) {
  if (text.isEmpty()) return true;
  const KanaTable& t = Table(HiraganaToKatakanaList);
  return EveryCharacter(text, [&](const QString& ch) { return t.HasKey(ch); });
}

bool IsKatakanaOnly(const QString& text) {
  if (text.isEmpty()) return true;
  const KanaTable& t = Table(KatakanaToHiraganaList);
  return EveryCharacter(text, [&](const QString& ch) { return t.HasKey(ch); });
}

}  // namespace modStr
