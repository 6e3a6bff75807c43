#include <gtest/gtest.h>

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

}  // namespace
