/*
 * Runs the Usen parsers on a saved lyrics file and on small inline input. The first phase only
 * derives the lyrics address, from the page's own address, and the second fills the record from
 * the file it names, so the page bytes can be junk or empty here.
 */
#include <gtest/gtest.h>

#include "SiteTest.h"
#include "util/TextCodec.h"

namespace {
using sitetest::Fixture;

TEST(Usen, LyricsFileBesideTheSongPage) {
  const sitetest::Download d = sitetest::RunPhases(U("https://music.usen.com/lyric/12345/index.html"),
                                                   QByteArray("ignored"), Fixture("usen/lyrics.php"));
  EXPECT_EQ(d.secondAddress, U("https://music.usen.com/lyric/12345/lyrics.php"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けのプロトコル～"));
  EXPECT_EQ(r.Artist, U("架空バンド"));
  // Ideographic spaces leave the labels; a value keeps any later colon; the singer comes last.
  EXPECT_EQ(r.Credit, U("作詞　山田 花子\n作曲　鈴木 一郎\n編曲　佐藤：次郎\n歌　架空バンド"));
  EXPECT_EQ(r.LyricsText, U("朝が来る前に\nまだ眠る街へ &\n\n信号を送る①"));
  EXPECT_EQ(r.Source, U("USEN ランキング"));
  EXPECT_TRUE(r.Ready);
}

TEST(Usen, AddressEndingInASlash) {
  Lyrics r;
  EXPECT_EQ(modQV::ParsePage_usen(U("https://music.usen.com/lyric/12345/"), QByteArray(), r),
            U("https://music.usen.com/lyric/12345/lyrics.php"));
}

TEST(Usen, DocumentWithoutABlankLineHasNoLyrics) {
  Lyrics r;
  // The last line has no colon, so it becomes a label with an empty value and keeps a trailing
  // ideographic space.
  modQV::ParseLyrics_usen(TextCodec::Encode(U("Title\r\nArtist\r\n作詞：X\r\nNoColon"), TextCodec::kShiftJIS), r);
  EXPECT_EQ(r.Title, U("Title"));
  EXPECT_EQ(r.Artist, U("Artist"));
  EXPECT_EQ(r.Credit, U("作詞　X\nNoColon　\n歌　Artist"));
  EXPECT_FALSE(r.Ready);
  // Empties the shared debug log so that nothing from this parse reaches a later test.
  sitetest::TakeLog();
}

}  // namespace
