#include <gtest/gtest.h>

#include <random>

#include "support/QtGTest.h"
#include "util/TextCodec.h"

namespace {

TEST(GuessJapanese, TellsTheEncodingsApart) {
  const QString text = U("夜明けのプロトコルを送る、ひらがなとカタカナ。");
  const struct {
    const char* encoding;
    const char* expected;
  } cases[] = {
      {TextCodec::kShiftJIS, TextCodec::kShiftJIS},
      {TextCodec::kEUCJP, TextCodec::kEUCJP},
      {TextCodec::kUTF8, TextCodec::kUTF8},
      {TextCodec::kISO2022JP, TextCodec::kISO2022JP},
  };
  for (const auto& c : cases) {
    const char* guess = TextCodec::GuessJapanese(TextCodec::Encode(text, c.encoding));
    ASSERT_NE(guess, nullptr) << c.encoding;
    EXPECT_STREQ(guess, c.expected) << c.encoding;
  }
}

TEST(GuessJapanese, NoGuessWithoutEvidence) {
  EXPECT_EQ(TextCodec::GuessJapanese(QByteArray("plain ascii <html>")), nullptr);
  EXPECT_EQ(TextCodec::GuessJapanese(QByteArray()), nullptr);
  // Bytes that none of the encodings allows.
  EXPECT_EQ(TextCodec::GuessJapanese(QByteArray("\x80\xFF\x80\xFF\xFD", 5)), nullptr);
}

// The two readings, one after the other, byte by byte, as the rules state them; the guess must agree on
// texts mixing ASCII runs, both encodings' pairs and bad bytes, also where a pair is cut by the end.
TEST(GuessJapanese, AgreesWithEachReadingDoneOnItsOwn) {
  auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  auto reference = [&](const QByteArray& bytes) -> const char* {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qint64 sjisBad = 0, sjisKana = 0, eucBad = 0, eucKana = 0;
    for (qsizetype i = 0; i < n; ++i) {
      const unsigned b = p[i];
      if (b < 0x80 || in(b, 0xA1, 0xDF)) continue;
      if ((in(b, 0x81, 0x9F) || in(b, 0xE0, 0xFC)) && i + 1 < n &&
          (in(p[i + 1], 0x40, 0x7E) || in(p[i + 1], 0x80, 0xFC))) {
        sjisKana += b == 0x82 || b == 0x83;
        ++i;
      } else {
        ++sjisBad;
      }
    }
    for (qsizetype i = 0; i < n; ++i) {
      const unsigned b = p[i];
      if (b < 0x80) continue;
      if (b == 0x8E && i + 1 < n && in(p[i + 1], 0xA1, 0xDF)) {
        ++i;
      } else if (b == 0x8F && i + 2 < n && in(p[i + 1], 0xA1, 0xFE) && in(p[i + 2], 0xA1, 0xFE)) {
        i += 2;
      } else if (in(b, 0xA1, 0xFE) && i + 1 < n && in(p[i + 1], 0xA1, 0xFE)) {
        eucKana += b == 0xA4 || b == 0xA5;
        ++i;
      } else {
        ++eucBad;
      }
    }
    if (sjisBad == 0 && eucBad == 0) return eucKana > sjisKana ? TextCodec::kEUCJP : TextCodec::kShiftJIS;
    if (sjisBad == 0) return TextCodec::kShiftJIS;
    return eucBad == 0 ? TextCodec::kEUCJP : nullptr;
  };
  const QByteArray pieces[] = {"abcdefghijklmnop",
                               "\x82\xA0",
                               "\x83\x40",
                               "\xA4\xA2",
                               "\xA5\xA2",
                               "\x8E\xB1",
                               "\x8F\xA1\xA1",
                               "\xB1",
                               "\x81",
                               "\xFF",
                               "\x80",
                               "\xE0\x7E",
                               "x"};
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    QByteArray bytes("\xA4");  // no UTF-8 and no ASCII-only text: the readings decide
    for (int n = int(random() % 12); n > 0; --n) bytes += pieces[random() % std::size(pieces)];
    if (random() % 2 && bytes.size() > 1) bytes.chop(1);
    const char* expected = bytes.isValidUtf8() ? TextCodec::kUTF8 : reference(bytes);
    const char* guess = TextCodec::GuessJapanese(bytes);
    ASSERT_EQ(guess ? std::string(guess) : "none", expected ? std::string(expected) : "none")
        << bytes.toHex(' ').toStdString();
  }
}

}  // namespace
