#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {
using sitetest::Fixture;

using sitetest::TakeLog;

TEST(UtaNet, SongPageAndSvgLyrics) {
  const sitetest::Download d = sitetest::RunPhases(U("https://www.uta-net.com/song/98765/"),
                                                   Fixture("utanet/page.html"), Fixture("utanet/lyrics.svg"));
  EXPECT_EQ(d.secondAddress,
            U("https://www.uta-net.com/user/phplib/svg/showkasi.php?ID=98765&WIDTH=560&HEIGHT=861&t="));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けのプロトコル"));
  EXPECT_EQ(r.Artist, U("架空バンド"));
  EXPECT_EQ(r.Credit, U("歌手　架空バンド\n作詞　山田 花子\n作曲　鈴木 一郎"));
  // An empty text element is an empty line; no line end after the last.
  EXPECT_EQ(r.LyricsText, U("朝が来る前に\n\n信号を送る & 待つ"));
  EXPECT_EQ(r.Source, U("歌ネット"));
  EXPECT_TRUE(r.Ready);
}

TEST(UtaNet, SongIdFromTheQueryFirst) {
  Lyrics r;
  EXPECT_EQ(modQV::ParsePage_utanet(U("https://www.uta-net.com/user/phplib/view.php?ID=4242"), QByteArray(), r),
            U("https://www.uta-net.com/user/phplib/svg/showkasi.php?ID=4242&WIDTH=560&HEIGHT=861&t="));
}

TEST(UtaNet, CreditLinesOnlyForWhatThePageNames) {
  Lyrics r;
  modQV::ParsePage_utanet(U("https://www.uta-net.com/song/1/"),
                          QByteArray("<h2>T</h2><a href=\"/a/\" itemprop=\"byArtist\">A</a>"
                                     "<a href=\"/c/\" itemprop=\"composer\">C</a>"),
                          r);
  EXPECT_EQ(r.Credit, U("歌手　A\n作曲　C"));
  modQV::ParsePage_utanet(U("https://www.uta-net.com/song/1/"), QByteArray("<h2>T</h2>"), r);
  EXPECT_EQ(r.Credit, QString());
}

TEST(UtaNet, BrokenSvgLeavesTheRecordNotReady) {
  TakeLog();
  Lyrics r;
  r.Title = U("kept");
  modQV::ParseLyrics_utanet(QByteArray("<svg><g><text>line</g></svg>"), r);
  EXPECT_FALSE(r.Ready);
  EXPECT_TRUE(r.LyricsText.isEmpty());
  EXPECT_EQ(r.Title, U("kept"));
  const QStringList log = TakeLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(U("Error: Failed to parse Utanet SVG: "))) << log[0].toStdString();
}

TEST(UtaNet, SvgWithoutTextLinesIsAFailedParse) {
  TakeLog();
  Lyrics r;
  modQV::ParseLyrics_utanet(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><g></g></svg>"), r);
  EXPECT_FALSE(r.Ready);
  EXPECT_EQ(TakeLog(), QStringList{U("Error: Utanet: Failed to parse (format changed)")});
}

}  // namespace
