// Kashi Navi, evesta and the anime-song site: credits as "label：value" entries.

#include <gtest/gtest.h>

#include "EncodedPage.h"
#include "SiteTest.h"

namespace {
using sitetest::CP932;
using sitetest::Fixture;

TEST(KashiNavi, PageBecomesARecord) {
  const sitetest::Download d =
      sitetest::RunPhases(U("https://kashinavi.com/song_view.html?12345"), Fixture("kashinavi/page_cp932.html"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けの歌①"));
  EXPECT_EQ(r.Artist, U("青空楽団"));
  // A value ends at a second colon; the empty piece after the last <br> leaves a lone ideographic space.
  EXPECT_EQ(r.Credit, U("作詞　山田花子\n作曲　鈴木一郎\n編曲　佐藤\n　"));
  // The page is decoded before the markers are sought: an escaped <br> breaks a line as well.
  EXPECT_EQ(r.LyricsText, U("朝が来る\n光の中で\n\n君と歩く\n&夜"));
  EXPECT_EQ(r.Source, U("歌詞ナビ"));
  EXPECT_TRUE(r.Ready);
}

TEST(KashiNavi, HeadingWithoutTheLyricsWordGivesNoTitle) {
  Lyrics r;
  modQV::ParsePage_kashinavi(
      QString(),
      CP932(u8R"(<h1>A「B」</h1><div style="text-align:left; display: inline-block;">NoColon</div>)"
            u8R"(<div class="kashi" oncopy="return false;" unselectable="on;">x</div>)"),
      r);
  EXPECT_TRUE(r.Title.isEmpty());
  EXPECT_TRUE(r.Artist.isEmpty());
  EXPECT_EQ(r.Credit, U("NoColon　"));
  EXPECT_EQ(r.LyricsText, U("x"));
}

TEST(Evesta, PageBecomesARecord) {
  const sitetest::Download d =
      sitetest::RunPhases(U("https://lyric.evesta.jp/l7abc.html"), Fixture("evesta/page.html"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けの歌"));
  EXPECT_EQ(r.Artist, U("青空楽団"));
  // A value keeps its later colons; an entry without colon is a label with an empty value.
  EXPECT_EQ(r.Credit, U("歌　青空楽団\n作詞　山田花子\n作曲　鈴木一郎：補\nタイアップ　"));
  EXPECT_EQ(r.LyricsText, U("朝が来る\n光の中で\n<君>と歩く"));
  EXPECT_EQ(r.Source, U("イベスタ歌詞検索"));
  EXPECT_TRUE(r.Ready);
}

TEST(Evesta, TitleIsTakenRaw) {
  Lyrics r;
  modQV::ParsePage_evesta(
      QString(), U(u8"<h1><b>A</b> &amp; B 歌詞</h1><div><p>：x</p></div><div id=\"lyricbody\">y</div>").toUtf8(), r);
  EXPECT_EQ(r.Title, U("<b>A</b> &amp; B"));
  EXPECT_TRUE(r.Credit.isEmpty());  // an entry with an empty label is dropped
}

class AnimeSong : public ::testing::Test {
 protected:
  void SetUp() override { modQV::MireluneHost = U("mirelune.example"); }
  void TearDown() override { modQV::MireluneHost.clear(); }
};

TEST_F(AnimeSong, SheetBecomesARecord) {
  const sitetest::Download d =
      sitetest::RunPhases(U("http://mirelune.example/go?u=http://www.jtw.zaq.ne.jp/animesong/a/song.html"),
                          Fixture("animesong/page_cp932.html"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.InternalSource, U("animesong"));
  EXPECT_EQ(r.Title, U("夜明けの歌♥"));
  EXPECT_EQ(r.Artist, U("青空楽団"));
  // A pair of ideographic spaces after the colon goes.
  EXPECT_EQ(r.Credit, U("作詞　山田花子\n作曲　鈴木一郎\n歌　青空楽団"));
  // Everything after the second blank line, its own blank lines kept, not trimmed.
  EXPECT_EQ(r.LyricsText, U("朝が来る♡\n光の中で\n\n君と歩く\n"));
  EXPECT_TRUE(r.Ready);
}

TEST_F(AnimeSong, SheetsWithFewerBlocks) {
  Lyrics two;
  modQV::ParsePage_animesong(QString(), CP932(u8"<PRE>T\r\n\r\n作詞：　A</PRE>"), two);
  EXPECT_EQ(two.Title, U("T"));
  EXPECT_EQ(two.Credit, U("作詞　\u3000A"));  // a single ideographic space stays in the value
  EXPECT_TRUE(two.LyricsText.isEmpty());

  Lyrics one;
  modQV::ParsePage_animesong(QString(), CP932(u8"<PRE>line 1\nline 2</PRE>"), one);
  EXPECT_EQ(one.Title, U("line 1\nline 2"));
  EXPECT_TRUE(one.Credit.isEmpty());
  EXPECT_TRUE(one.LyricsText.isEmpty());
  sitetest::TakeLog();
}

}  // namespace
