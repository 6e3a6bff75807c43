/*
 * Checks the UtaMap parsers in both phases: the song page gives title, artist, credit and the
 * address of a second document, and that document gives the lyrics. The fixtures cover both page
 * encodings, while inline pages cover missing cells, a missing address parameter and a lyrics
 * document in another format. The debug log is shared state, so the test that compares it empties
 * it first.
 */
#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {
using sitetest::Fixture;

using sitetest::TakeLog;

const QString kPageUrl = U("https://www.utamap.com/showkasi.php?surl=k-140101-001");

TEST(UtaMap, ShiftJISPageAndLyricsDocument) {
  const sitetest::Download d =
      sitetest::RunPhases(kPageUrl, Fixture("utamap/page_sjis.html"), Fixture("utamap/lyrics.txt"));
  EXPECT_EQ(d.secondAddress, U("https://www.utamap.com/phpflash/flashfalsephp.php?unum=k-140101-001"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けの&プロトコル①"));  // code page 932 has the circled digit
  EXPECT_EQ(r.Artist, U("架空バンド～"));
  // The singer's line first, then the table's other pairs in order.
  EXPECT_EQ(r.Credit, U("唄　架空バンド～\n作詞　山田 花子\n作曲　鈴木 \"一郎\""));
  EXPECT_EQ(r.LyricsText, U("朝が来る前に\nまだ眠る街へ\n\n信号を送るあ\n最後の行"));
  EXPECT_EQ(r.Source, U("うたまっぷ"));
  EXPECT_EQ(r.InternalSource, U("utamap"));
  EXPECT_FALSE(r.FixedWidth);
  EXPECT_TRUE(r.Ready);
}

TEST(UtaMap, PageWithoutTheShiftJISMarkReadsAsEUCJP) {
  const sitetest::Download d =
      sitetest::RunPhases(kPageUrl, Fixture("utamap/page_eucjp.html"), Fixture("utamap/lyrics.txt"));
  EXPECT_EQ(d.record.Title, U("夜明けの&プロトコル"));
  EXPECT_EQ(d.record.Artist, U("架空バンド"));
}

TEST(UtaMap, CreditTableWithoutSinger) {
  Lyrics r;
  const QByteArray page = QString(U("<p>歌詞</p><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\">"
                                    "<tr><td>作詞</td><td>A</td><td>余り</table>"))
                              .toUtf8();
  modQV::ParsePage_utamap(kPageUrl, page, r);
  EXPECT_EQ(r.Artist, QString());
  EXPECT_EQ(r.Credit, U("唄　\n作詞　A"));  // a cell without partner is dropped
}

TEST(UtaMap, AddressWithoutSurlStillNamesTheDocument) {
  Lyrics r;
  // The page is empty, so the address comes from the URL alone; without surl the unum value is
  // simply left empty.
  EXPECT_EQ(modQV::ParsePage_utamap(U("https://www.utamap.com/showtop.php"), QByteArray(), r),
            U("https://www.utamap.com/phpflash/flashfalsephp.php?unum="));
}

TEST(UtaMap, LyricsDocumentWithoutTheKeyIsAFailedParse) {
  // Drops lines left by earlier tests, because the comparison below expects exactly one.
  TakeLog();
  const sitetest::Download d =
      sitetest::RunPhases(kPageUrl, Fixture("utamap/page_sjis.html"), QByteArray("test1=1&other=2"));
  EXPECT_TRUE(d.record.LyricsText.isEmpty());
  EXPECT_FALSE(d.record.Ready);
  EXPECT_EQ(TakeLog(), QStringList{U("Error: UtaMap: Failed to parse (format changed)")});
}

}  // namespace
