// Chord-sheet sites: J-Total Music and Kashizo (one layout, code page 932) and the sheets shown as
// "楽器.me" (strict Shift_JIS). Every record is shown in a fixed-width font.

#include <gtest/gtest.h>

#include "EncodedPage.h"
#include "SiteTest.h"
#include "util/TextCodec.h"

namespace {
using sitetest::CP932;
using sitetest::Fixture;

TEST(JTotal, TableLayoutWithMarkedSheet) {
  const sitetest::Download d =
      sitetest::RunPhases(U("http://music.j-total.net/data/012/abc.html"), Fixture("jtotal/page_cp932.html"));
  EXPECT_TRUE(d.secondAddress.isEmpty());
  const Lyrics& r = d.record;
  // Ideographic spaces of this layout's header become blanks before cleaning.
  EXPECT_EQ(r.Title, U("夜明けの歌 （青空楽団）"));
  EXPECT_EQ(r.Artist, U("青空楽団"));
  // The extra text closes the credit without a line end of its own.
  EXPECT_EQ(r.Credit, U("作詞　山田花子\n作曲　鈴木 一郎\n歌　青空楽団\nギター：Capo 2"));
  // Source line ends vanish with the indentation after them; <br> makes the lines; ① is code page 932.
  EXPECT_EQ(r.LyricsText, U("C        G\n朝が来る　光の中で\nAm      F\n君と歩く①"));
  EXPECT_EQ(r.Source, U("J-Total Music"));
  EXPECT_TRUE(r.FixedWidth);
  EXPECT_TRUE(r.Ready);
}

TEST(JTotal, KashizoPageWithBoxLayoutAndScriptSheet) {
  const sitetest::Download d =
      sitetest::RunPhases(U("http://www.kashizo.com/song/123.html"), Fixture("kashizo/page_cp932.html"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.InternalSource, U("kashizo"));
  EXPECT_EQ(r.Source, U("歌詞蔵"));
  EXPECT_EQ(r.Title, U("夜明けの歌"));
  // Ideographic spaces stay in this layout; a blank after the colon stays in the value.
  EXPECT_EQ(r.Credit, U("作詞　山田花子\n作曲　 鈴木　一郎\n歌　青空楽団\nカポ：2"));
  // Bytes written "\xNN" (or "\XNN") are UTF-8.
  EXPECT_EQ(r.LyricsText, U("C  G\n朝が来る\nAm F"));
  EXPECT_TRUE(r.FixedWidth);
  EXPECT_TRUE(r.Ready);
}

TEST(JTotal, TableLayoutWinsOverTheBoxAndColonsCutValues) {
  Lyrics r;
  modQV::ParsePage_jtotal(
      QString(),
      CP932(u8R"(<div class="box2"><h1>Box</h1></div>)"
            u8R"(<table width="815" border="0" cellpadding="4" cellspacing="0" bgcolor="#F4FAFF" align="center">)"
            u8"<td>Table</td><td>作詞：A：B / NoColon</td><td></td><!--HPSTART-->x<!--HPEND-->"),
      r);
  EXPECT_EQ(r.Title, U("Table"));
  EXPECT_EQ(r.Credit, U("作詞　A\nNoColon　\n"));
  EXPECT_EQ(r.LyricsText, U("x"));
}

TEST(Gakkime, StrictShiftJISPageBecomesARecord) {
  const sitetest::Download d =
      sitetest::RunPhases(U("https://gakufu.gakki.me/m/data/ABC123.html"), Fixture("gakkime/page_sjis.html"));
  const Lyrics& r = d.record;
  // Only the part inside 「」; byte pair 81 60 is WAVE DASH in strict Shift_JIS.
  EXPECT_EQ(r.Title, U("夜明けの歌\u301C朝"));
  EXPECT_EQ(r.Artist, U("青空楽団"));
  EXPECT_EQ(r.Credit, U("アーティスト　青空楽団\n作詞　山田花子\n作曲　鈴木一郎"));
  // References are decoded after trimming, so a leading &nbsp; stays a blank.
  EXPECT_EQ(r.LyricsText, U(" C  G\n朝が来る\n光の中で"));
  EXPECT_EQ(r.Source, U("楽器.me"));
  EXPECT_TRUE(r.FixedWidth);
  EXPECT_TRUE(r.Ready);
}

TEST(Gakkime, CreditPairsAndMissingArtist) {
  Lyrics r;
  modQV::ParsePage_gakkime(
      QString(),
      TextCodec::Encode(U(u8R"(<div id="gakufu_head2"><h2 class="tit">No brackets</h2><p></p>)"
                          u8R"(<p class="data">作詞　A　作曲</p><dl id="chg_key"><div id="code_area">x</div>)"),
                        TextCodec::kShiftJISStrict),
      r);
  EXPECT_TRUE(r.Title.isEmpty());
  // No artist line; an odd field count ends with a label alone.
  EXPECT_EQ(r.Credit, U("作詞　A\n作曲　"));
}

}  // namespace
