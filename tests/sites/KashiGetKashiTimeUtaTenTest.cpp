// KashiGet, Kashi Time and UtaTen: single UTF-8 pages.

#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {
using sitetest::Fixture;

TEST(KashiGet, PageBecomesARecord) {
  const sitetest::Download d =
      sitetest::RunPhases(U("https://www.kget.jp/lyric/12345/"), Fixture("kashiget/page.html"));
  EXPECT_TRUE(d.secondAddress.isEmpty());
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けの歌 & 星"));
  EXPECT_EQ(r.Artist, U("青空楽団"));
  // The artist row is a credit line too; an empty value still gives its line; a row without <th> none.
  EXPECT_EQ(r.Credit, U("アーティスト　青空楽団\n作詞　山田花子\n作曲　"));
  // Only "<br />" breaks lines; a bare <br> stays as text; nothing is trimmed.
  EXPECT_EQ(r.LyricsText, U("朝が来る\n光の中で\n<君>と歩く<br>"));
  EXPECT_EQ(r.Source, U("歌詞GET"));
  EXPECT_TRUE(r.Ready);
}

TEST(KashiTime, PageBecomesARecord) {
  const sitetest::Download d =
      sitetest::RunPhases(U("https://www.kasi-time.com/item-12345.html"), Fixture("kashitime/page.html"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けの歌 & 星"));
  // A label holding 歌 names the artist; an empty value gives no line; a cell without the closing
  // ideographic space ends at the next <td>.
  EXPECT_EQ(r.Artist, U("青空楽団"));
  EXPECT_EQ(r.Credit, U("歌手　青空楽団\n作詞　山田花子\n編曲　佐藤"));
  // The lyrics live in a script string; escaped tags are decoded first and then removed.
  EXPECT_EQ(r.LyricsText, U("朝が来る\n光の中で\n君と歩く"));
  EXPECT_EQ(r.Source, U("歌詞タイム"));
  EXPECT_TRUE(r.Ready);
}

TEST(KashiTime, LaterSingerRowWithoutValueEmptiesTheArtist) {
  Lyrics r;
  modQV::ParsePage_kashitime(QString(),
                             U(u8R"(<div class="person_list_and_other"><table>
<tr><th>歌手</th><td>A　</td></tr><tr><th>歌</th><td>　</td></tr></table></div>var lyrics = 'x';)")
                                 .toUtf8(),
                             r);
  EXPECT_TRUE(r.Artist.isEmpty());
  EXPECT_EQ(r.Credit, U("歌手　A"));
  EXPECT_EQ(r.LyricsText, U("x"));
}

TEST(UtaTen, RubyReadingsAreDropped) {
  const sitetest::Download d = sitetest::RunPhases(U("https://utaten.com/lyric/ab12345/"), Fixture("utaten/page.html"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けの歌"));
  EXPECT_EQ(r.Artist, U("青空楽団"));
  EXPECT_EQ(r.Credit, U("歌　青空楽団"));
  EXPECT_EQ(r.LyricsText, U("朝が来る\n光の中で\n君と歩く &"));
  EXPECT_EQ(r.Source, U("UtaTen"));
  EXPECT_TRUE(r.Ready);
}

}  // namespace
