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
    ASSERT_EQ(TextCodec::DecodeGuessingJapanese(bytes, TextCodec::kShiftJIS),
              TextCodec::Decode(bytes, guess ? guess : TextCodec::kShiftJIS))
        << bytes.toHex(' ').toStdString();
  }
}

// The text read on the way to the guess is the one the guessed encoding gives: texts in each encoding,
// of kana, of kanji only, of half-width katakana only; every pair beside a kana; and what is left
// for the readings or for `otherwise`.
TEST(GuessJapanese, TheTextReadOnTheWayIsTheGuessedEncodingsText) {
  auto agrees = [](const QByteArray& bytes, const char* otherwise) {
    const char* guess = TextCodec::GuessJapanese(bytes);
    return TextCodec::DecodeGuessingJapanese(bytes, otherwise) == TextCodec::Decode(bytes, guess ? guess : otherwise);
  };
  for (const char* text : {"夜明けのプロトコルを送る", "漢字詩歌", "ｱｲｳｴｵ", "<p>plain</p>", "Don’t Stop"})
    for (const char* encoding : {TextCodec::kShiftJIS, TextCodec::kEUCJP, TextCodec::kUTF8, TextCodec::kISO2022JP}) {
      const QByteArray bytes = TextCodec::Encode(U("<html>") + QString::fromUtf8(text), encoding);
      EXPECT_TRUE(agrees(bytes, TextCodec::kShiftJIS)) << text << " " << encoding;
      EXPECT_TRUE(agrees(bytes, TextCodec::kLatin1)) << text << " " << encoding;
    }
  int differ = 0;
  for (int lead = 0x80; lead < 0x100; ++lead)
    for (int trail = 0; trail < 0x100; ++trail)
      for (const QByteArray& bytes : {QByteArray(QByteArray("\xA4\xA2") + char(lead) + char(trail)),
                                      QByteArray(QByteArray(1, char(lead)) + char(trail) + "\xA5\xA2x")})
        if (!agrees(bytes, TextCodec::kShiftJIS) && ++differ < 5) ADD_FAILURE() << bytes.toHex(' ').toStdString();
  EXPECT_EQ(differ, 0);
}

}  // namespace
