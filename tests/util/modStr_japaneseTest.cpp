#include <gtest/gtest.h>

#include "support/Fixtures.h"
#include "support/QtGTest.h"
#include "util/modStr.h"

using namespace modStr;

namespace {

QByteArray Bytes(std::initializer_list<int> b) {
  QByteArray out;
  for (int v : b) out.append(char(v));
  return out;
}

TEST(ModStrJapanese, Alphabet2BytesTo1Byte) {
  EXPECT_EQ(Alphabet2BytesTo1Byte(U("Ａａ\u3000Ｚｚ")), U("Aa Zz"));
  EXPECT_EQ(Alphabet2BytesTo1Byte(U("０９！？＠［")), U("０９！？＠［"));
  EXPECT_EQ(Alphabet2BytesTo1Byte(U("ABC 歌")), U("ABC 歌"));
  EXPECT_EQ(Alphabet2BytesTo1Byte(QString()), QString());
}

TEST(ModStrJapanese, ContainsTwoBytesChar) {
  for (const char* one : {"", "Hello, World 123", "ｱｲｳｴｵﾞﾟ", "café"}) EXPECT_FALSE(ContainsTwoBytesChar(U(one))) << one;
  for (const char* two : {"\u3000", "Ａ", "あ", "ア", "歌", "abc歌", "～", "①"})
    EXPECT_TRUE(ContainsTwoBytesChar(U(two))) << two;
}

TEST(ModStrJapanese, ConvertEUC2UTF8KeepsWhatCodePage932Holds) {
  const QByteArray euc = testsupport::ReadFixture(U("encodings/lyrics.eucjp"));
  // The wave dash comes out as the full-width tilde of code page 932.
  EXPECT_EQ(ConvertEUC2UTF8(euc), U("夜空の歌詞「ﾃｽﾄ」～Ａ\r\n二行目です。\n"));
  // A JIS X 0212 character has no place in code page 932.
  EXPECT_EQ(ConvertEUC2UTF8(Bytes({0xA4, 0xA2, 0x8F, 0xB0, 0xA1, 0x41})), U("あ?A"));
  EXPECT_EQ(ConvertEUC2UTF8(QByteArray()), QString());
}

TEST(ModStrJapanese, ConvertJIS2UTF8) {
  const QByteArray esc = Bytes({0x1B, 0x24, 0x42}), back = Bytes({0x1B, 0x28, 0x42});
  EXPECT_EQ(ConvertJIS2UTF8(esc + Bytes({0x30, 0x21}) + back), U("亜"));
  EXPECT_EQ(ConvertJIS2UTF8(esc + Bytes({0x46, 0x7C, 0x4B, 0x5C, 0x38, 0x6C}) + back), U("日本語"));
  EXPECT_EQ(ConvertJIS2UTF8(esc + Bytes({0x25, 0x21, 0x5F, 0x21}) + back), U("ァ漾"));
  EXPECT_EQ(ConvertJIS2UTF8(Bytes({0x1B, 0x24, 0x42, 0x30, 0x21, 0x41, 0x42})), U("\x1B$B0!AB"));  // 7 bytes
  // ESC ( J is taken as ASCII too.
  EXPECT_EQ(ConvertJIS2UTF8(esc + Bytes({0x30, 0x21}) + Bytes({0x1B, 0x28, 0x4A}) + "ab"), U("亜ab"));
  // An unknown escape keeps its ESC; "(" and "I" are then copied.
  EXPECT_EQ(ConvertJIS2UTF8(Bytes({0x1B, 0x28, 0x49}) + "abcdefg"), U("\x1B(Iabcdefg"));
  // A CR inside two-byte mode is copied and ends it.
  EXPECT_EQ(ConvertJIS2UTF8(esc + Bytes({0x30, 0x21, 0x0D}) + "abc"), U("亜\rabc"));
  // A 0 byte ends the text, unless it is the second byte of a pair.
  EXPECT_EQ(ConvertJIS2UTF8(QByteArray("abcd\0efgh", 9)), U("abcd"));
  EXPECT_EQ(ConvertJIS2UTF8(esc + Bytes({0x30, 0x21}) + QByteArray("\0", 1) + "more"), U("亜"));
  // The text ends with the escape byte: it stays.
  EXPECT_EQ(ConvertJIS2UTF8(QByteArray("abcdefgh\x1B")), U("abcdefgh\x1B"));
  // A lone last byte in two-byte mode is paired with the terminating 0; nothing is read past the end.
  const QString lone = ConvertJIS2UTF8(esc + Bytes({0x30, 0x21, 0x30, 0x21, 0x30}));
  EXPECT_TRUE(lone.startsWith(U("亜亜"))) << lone.toStdString();
  // Shift_JIS passes through, half-width katakana included.
  EXPECT_EQ(ConvertJIS2UTF8(testsupport::ReadFixture(U("encodings/lyrics.cp932"))),
            U("夜空の歌詞「ﾃｽﾄ」～①Ａ\r\n二行目です。\n"));
  EXPECT_EQ(ConvertJIS2UTF8(testsupport::ReadFixture(U("encodings/lyrics.iso2022jp"))),
            U("夜空の歌詞「テスト」\r\n二行目です。\n"));
}

TEST(ModStrJapanese, ConvertJIS2UTF8SurvivesHostileBytes) {
  // Out-of-range pairs and stray escapes never stop the decoder or write past its buffer.
  QByteArray junk;
  for (int i = 0; i < 4096; ++i) junk.append(char((i * 37 + 11) & 0xFF));
  junk.replace(QByteArray("\0", 1), QByteArray("\x1B$B"));
  for (qsizetype n = 0; n <= 64; ++n) (void)ConvertJIS2UTF8(Bytes({0x1B, 0x24, 0x42}) + junk.left(n));
  (void)ConvertJIS2UTF8(junk);
  SUCCEED();
}

TEST(ModStrJapanese, KatakanaHalfToFull) {
  const std::pair<const char*, const char*> cases[] = {
      {"ｶﾞｯﾂ", "ガッツ"},
      {"ﾊﾟﾝ", "パン"},
      {"ｳﾞ", "ウﾞ"},
      {"ﾞﾟ", "ﾞﾟ"},
      {"ｰ｡｢｣､･ｦﾝ", "ー。「」、・ヲン"},
      {"ﾊﾞﾋﾟﾌﾞﾍﾟﾎﾞｻﾞﾀﾞ", "バピブペボザダ"},
      {"ガッツ abc", "ガッツ abc"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ConvertKatakanaHalfToFull(U(in)), U(out)) << in;
}

TEST(ModStrJapanese, HiraganaToKatakanaAndKanaTests) {
  EXPECT_EQ(ConvertHiraganaToKatakana(U("ひらがな")), U("ヒラガナ"));
  EXPECT_EQ(ConvertHiraganaToKatakana(U("ゔ")), U("ヴ"));
  EXPECT_EQ(ConvertHiraganaToKatakana(U("らーめん")), U("ラーメン"));
  EXPECT_EQ(ConvertHiraganaToKatakana(U("漢字abcゐゑゝゞあア")), U("漢字abcゐゑゝゞアア"));
  EXPECT_EQ(ConvertHiraganaToKatakana(QString()), QString());

  struct Case {
    const char* text;
    bool hiragana, katakana;
  };
  const Case cases[] = {
      {"", true, true},         {"らーめん", true, false}, {"ラーメン", false, true},
      {"ヶーー～", true, true}, {"ヵヶ", true, true},      {"—―－～", true, true},
      {"あア", false, false},   {"ゐ", false, false},      {"ジョン・レノン", false, false},
      {"ヰヱ", false, false},   {"ｱｲｳ", false, false},     {"か\u3099", false, false},
      {"ﾊ", false, false},      {"a", false, false},       {"ゔヴ", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsHiraganaOnly(U(c.text)), c.hiragana) << c.text;
    EXPECT_EQ(IsKatakanaOnly(U(c.text)), c.katakana) << c.text;
  }
}

TEST(ModStrKana, InitializeBuildsTheTextsAndBothTables) {
  Initialize();
  EXPECT_EQ(Tab, QString(QChar(9)));
  EXPECT_EQ(NL, U("\n"));
  ASSERT_NE(HiraganaToKatakanaList, nullptr);
  ASSERT_NE(KatakanaToHiraganaList, nullptr);
  EXPECT_EQ(HiraganaToKatakanaList->Count(), 89);
  EXPECT_EQ(KatakanaToHiraganaList->Count(), 89);
  EXPECT_EQ(HiraganaToKatakanaList->keys.first(), U("あ"));
  EXPECT_EQ(HiraganaToKatakanaList->keys.last(), U("ゔ"));

  const std::pair<const char*, const char*> forward[] = {{"あ", "ア"}, {"ぁ", "ァ"}, {"が", "ガ"}, {"っ", "ッ"},
                                                         {"ゎ", "ヮ"}, {"ゔ", "ヴ"}, {"ヶ", "ヶ"}, {"ー", "ー"},
                                                         {"～", "～"}, {"を", "ヲ"}, {"ぽ", "ポ"}};
  for (const auto& [k, v] : forward) EXPECT_EQ(HiraganaToKatakanaList->Value(U(k)), U(v)) << k;
  const std::pair<const char*, const char*> backward[] = {
      {"ア", "あ"}, {"ヴ", "ゔ"}, {"ヮ", "ゎ"}, {"ヵ", "ヵ"}, {"—", "—"}};
  for (const auto& [k, v] : backward) EXPECT_EQ(KatakanaToHiraganaList->Value(U(k)), U(v)) << k;

  for (const char* notKey : {"ゐ", "ゑ", "ゕ", "ゖ", "\u3099", "\u309A", "\u309B", "\u309C", "ゝ", "ゞ", " ", "ｰ",
                             "\u2212", "-", "\u301C", "~"})
    EXPECT_FALSE(HiraganaToKatakanaList->HasKey(U(notKey))) << notKey;
  for (const char* notKey : {"ヰ", "ヱ", "ヷ", "ヸ", "ヹ", "ヺ", "・", "ヽ", "ヾ", "ｱ"})
    EXPECT_FALSE(KatakanaToHiraganaList->HasKey(U(notKey))) << notKey;
  EXPECT_THROW(HiraganaToKatakanaList->Value(U("ゐ")), std::out_of_range);

  // Every value of one table is a key of the other, one character each.
  for (const QString& k : HiraganaToKatakanaList->keys) {
    const QString v = HiraganaToKatakanaList->Value(k);
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(KatakanaToHiraganaList->Value(v), k);
  }
}

}  // namespace

namespace {
TEST(ModStrKana, KanaOperationsNeedTheTables) {
  const modStr::KanaTable* saved = modStr::HiraganaToKatakanaList;
  modStr::HiraganaToKatakanaList = nullptr;
  EXPECT_THROW(modStr::ConvertHiraganaToKatakana(U("あ")), std::logic_error);
  EXPECT_THROW(modStr::IsHiraganaOnly(U("あ")), std::logic_error);
  EXPECT_TRUE(modStr::IsHiraganaOnly(QString()));  // an empty text needs no table
  modStr::HiraganaToKatakanaList = saved;
}
}  // namespace
