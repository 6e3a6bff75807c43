// Yahoo! Music (GYAO!) lyrics pages.

#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {
using sitetest::Fixture;

const QString kUrl = QStringLiteral("https://gyao.yahoo.co.jp/lyrics/Y123456/");

TEST(YahooMusic, PageBecomesARecord) {
  const sitetest::Download d = sitetest::RunPhases(kUrl, Fixture("yahoomusic/page.html"));
  EXPECT_TRUE(d.secondAddress.isEmpty());
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けの歌 & 星"));
  EXPECT_EQ(r.Artist, U("青空楽団"));
  EXPECT_EQ(r.Credit, U("唄　青空楽団\n作詞　山田 花子\n作曲　鈴木一郎\n編曲　佐藤"));
  // Each </p> and <br> (any case) ends a line, on top of the page's own line ends; <br/> is only a tag.
  EXPECT_EQ(r.LyricsText, U("朝が来る\n光の中で\n\n君と歩く\n\"道\"夜"));
  EXPECT_EQ(r.Source, U("GYAO! 歌詞サービス"));
  EXPECT_EQ(r.Language, U("Japanese"));
  EXPECT_TRUE(r.Ready);
}

TEST(YahooMusic, PageWithoutCreditListCreditsTheSingerOnly) {
  Lyrics r;
  modQV::ParsePage_yahoomusic(kUrl,
                              QByteArray(R"(<h2 class="lyrics-sub-title">A</h2><div class="lyrics-texts">x</div>)"), r);
  EXPECT_EQ(r.Credit, U("唄　A"));
  EXPECT_EQ(r.LyricsText, U("x"));
}

}  // namespace
