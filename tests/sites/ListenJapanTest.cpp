/*
 * Runs the ListenJapan parser over its two downloads. The song page fills artist, title and
 * credits and yields the address of a second page, whose text supplies the lyrics and makes the
 * record ready.
 */
#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {
using sitetest::Fixture;

// Its two numbers return as aid and wid in the second address.
const QString kPageUrl = U("http://www.listen.co.jp/store/artword_1234_56789.htm");

TEST(ListenJapan, SongPageAndLyricsPage) {
  const sitetest::Download d =
      sitetest::RunPhases(kPageUrl, Fixture("listenjapan/page.html"), Fixture("listenjapan/lyrics.html"));
  EXPECT_EQ(d.secondAddress, U("http://www.listen.co.jp/store/artistWordDetail.aspx?aid=1234&wid=56789"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Artist, U("架空バンド"));
  EXPECT_EQ(r.Title, U("夜明けのプロトコル～"));
  EXPECT_EQ(r.Credit, U("歌　架空バンド\n作詞　山田 花子\n作曲　鈴木 一郎"));
  // Breaks in any letter case; references stay as the page wrote them.
  EXPECT_EQ(r.LyricsText, U("朝が来る前に\nまだ眠る街へ\n\n信号を送る①&amp;待つ"));
  EXPECT_EQ(r.Source, U("listenmusic"));
  EXPECT_TRUE(r.Ready);
}

// Without a solidus the whole trimmed heading is the artist; absent credits keep their label
// lines.
TEST(ListenJapan, HeadingWithoutSolidusAndMissingCredits) {
  Lyrics r;
  modQV::ParsePage_listenjapan(kPageUrl, QByteArray("<span id=\"title\"> Only Artist </span>"), r);
  EXPECT_EQ(r.Artist, U("Only Artist"));
  EXPECT_EQ(r.Title, QString());
  EXPECT_EQ(r.Credit, U("歌　Only Artist\n作詞　\n作曲　"));
}

TEST(ListenJapan, LyricsPageWithoutTheLyricsSpanIsAFailedParse) {
  sitetest::TakeLog();
  const sitetest::Download d = sitetest::RunPhases(kPageUrl, Fixture("listenjapan/page.html"),
                                                   QByteArray("<html><div id=\"lyrics\">words</div></html>"));
  // What the first page gave survives, but the record must not count as ready.
  EXPECT_EQ(d.record.Artist, U("架空バンド"));
  EXPECT_FALSE(d.record.Ready);
  EXPECT_EQ(sitetest::TakeLog(), QStringList{U("Error: ListenJapan: Failed to parse (format changed)")});
}

}  // namespace
