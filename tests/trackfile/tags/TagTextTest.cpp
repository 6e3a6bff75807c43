// Text in tags as players show it: ID3v2 strings read as other readers read them, and text stored without
// a word on its encoding told by what its bytes are.

#include <gtest/gtest.h>

#include "support/AudioFixtures.h"
#include "support/QtGTest.h"
#include "trackfile/tags/Id3v2Frames.h"
#include "trackfile/tags/ShownText.h"
#include "util/TextCodec.h"

namespace {

using namespace testsupport::audio;

// Each row is a frame body whose first byte picks the encoding (0 to 3 here), and the rest is
// split at zeros into strings. Zeros at the end add no empty strings, and a final UTF-16 unit that
// lost its second byte still yields its character, the "t" of "Night".
TEST(TagTextTest, Id3v2StringsReadAsOtherReadersReadThem) {
  const struct {
    const char* name;
    // Rows with zeros inside pass their length explicitly, since a QByteArray built from a bare
    // literal stops at the first zero. Count it again when changing a row: "\0Caf\xe9\0Bar" is 1 +
    // 4 + 1 + 3 = 9.
    QByteArray data;  // the encoding, then the strings
    QStringList strings;
  } rows[] = {
      {"Latin-1", QByteArray("\0Caf\xe9\0Bar", 9), {U(u8"Café"), QStringLiteral("Bar")}},
      {"UTF-8", QByteArray("\3") + U(u8"夜").toUtf8() + '\0' + U(u8"朝").toUtf8(), {U(u8"夜"), U(u8"朝")}},
      {"UTF-16 with its mark", QByteArray("\1\xff\xfeN\0i\0\0\0\xfe\xff\0g\0h", 15), {"Ni", "gh"}},
      {"UTF-16 without its mark", QByteArray("\1N\0i\0g\0h\0t\0", 11), {"Night"}},
      {"a stray last byte", QByteArray("\1\xff\xfeN\0i\0g\0h\0t", 12), {"Night"}},
      {"UTF-16 big-endian", QByteArray("\2\0N\0i", 5), {"Ni"}},
      {"zeros after the value", QByteArray("\0Night\0\0\0", 9), {"Night"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trackfile::Id3v2Frames::TextValues(row.data), row.strings);
  }
  // The 8 bytes are the encoding, the language "eng", a byte order mark and an empty description's
  // two-byte terminator. mid(1) drops the helper's first byte, so that the text follows the
  // terminator directly.
  const auto words =
      trackfile::Id3v2Frames::LanguageText(QByteArray("\1eng\xff\xfe\0\0", 8) + Id3TextWithoutBom("old words").mid(1));
  // Stops the test here, because the lines below dereference the result.
  ASSERT_TRUE(words);
  EXPECT_EQ(words->language, QByteArray("eng"));
  EXPECT_EQ(words->text, QStringLiteral("old words"));
}

TEST(TagTextTest, TextOfNoNamedEncodingIsReadOnlyWhereItIsSure) {
  const auto in = [](const char* text, const char* encoding) {
    return TextCodec::Encode(QString::fromUtf8(text), encoding);
  };
  const struct {
    const char* name;
    QByteArray bytes;
    // nullopt where the bytes fit more than one reading and Sure must decline.
    std::optional<QString> sure;
  } rows[] = {
      {"ASCII", "Night", QStringLiteral("Night")},
      {"UTF-8", QString::fromUtf8("räksmörgås").toUtf8(), U(u8"räksmörgås")},
      {"Shift_JIS", in("夜に駆ける", TextCodec::kShiftJIS), U(u8"夜に駆ける")},
      {"EUC-JP", in("夜に駆ける", TextCodec::kEUCJP), U(u8"夜に駆ける")},
      // Kanji alone is what Korean reads as: not sure.
      {"Shift_JIS kanji alone", in("東京事変", TextCodec::kShiftJIS), std::nullopt},
      {"a kanji of the second level", in("鬱のうた", TextCodec::kShiftJIS), std::nullopt},
      {"ISO-2022-JP", in("夜に駆ける", TextCodec::kISO2022JP), U(u8"夜に駆ける")},
      {"Windows-1252", in("Café Müller", TextCodec::kWindows1252), std::nullopt},
      {"Windows-1252 that reads as half-width kana", in("Àlex", TextCodec::kWindows1252), std::nullopt},
      {"Windows-1252 that reads as a kanji", in("Déjà", TextCodec::kWindows1252), std::nullopt},
      {"half-width katakana alone", in("ｱｰﾃｨｽﾄ", TextCodec::kShiftJIS), std::nullopt},
      // Other code pages whose bytes a Japanese encoding reads as kanji.
      {"Windows-1251", in("Группа Кино", "windows-1251"), std::nullopt},
      {"EUC-KR", in("사랑해요", "EUC-KR"), std::nullopt},
      {"Big5", in("月亮代表我的心", "Big5"), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trackfile::ShownText::Sure(row.bytes), row.sure);
    // Without a sure reading the text falls back to Latin-1, one character per byte: the EUC-KR
    // row's four syllables show as eight characters.
    EXPECT_EQ(trackfile::ShownText::AsShown(row.bytes), row.sure.value_or(QString::fromLatin1(row.bytes)));
  }
}

}  // namespace
