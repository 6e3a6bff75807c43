#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {
using sitetest::TakeLog;

TEST(Dispatch, FirstPhaseNamesTheSiteAndResetsTheSecondRequest) {
  modQV::Method = U("POST");
  modQV::PostContents = U("a=b");
  Lyrics rec;
  const QString second = modQV::ParsePage(U("https://music.usen.com/lyric/1/"), QByteArray(), rec);
  EXPECT_EQ(second, U("https://music.usen.com/lyric/1/lyrics.php"));
  EXPECT_EQ(rec.InternalSource, U("usen"));
  EXPECT_EQ(rec.Source, U("USEN ランキング"));
  EXPECT_EQ(rec.Language, U("Japanese"));
  EXPECT_EQ(modQV::Method, U("GET"));
  EXPECT_TRUE(modQV::PostContents.isEmpty());
  EXPECT_FALSE(rec.Ready);
}

TEST(Dispatch, UnknownSitesGoToTheGenericExtractor) {
  const sitetest::Download d = sitetest::RunPhases(U("https://example.com/song"), QByteArray("<title>T</title>words"));
  EXPECT_TRUE(d.secondAddress.isEmpty());
  EXPECT_EQ(d.record.InternalSource, U("unknown"));
  EXPECT_EQ(d.record.Source, U("未知のサイト"));
  EXPECT_EQ(d.record.Language, U("Japanese"));
  EXPECT_EQ(d.record.LyricsText, U("Twords"));
  EXPECT_TRUE(d.record.Ready);
}

TEST(Dispatch, LanguageFollowsEachPage) {
  Lyrics rec;
  rec.Language = U("English");
  rec.Reset();
  EXPECT_EQ(rec.Language, U("English"));  // Reset leaves it to the dispatcher
  modQV::ParsePage(U("https://genius.com/a-song-lyrics"), QByteArray(), rec);
  EXPECT_EQ(rec.Language, U("English"));
  rec.Reset();
  modQV::ParsePage(U("https://www5.atwiki.jp/hmiku/pages/1.html"), QByteArray(), rec);
  EXPECT_EQ(rec.Language, U("Japanese"));
  TakeLog();
}

TEST(Dispatch, SecondDocumentForASiteWithoutOne) {
  TakeLog();
  Lyrics rec;
  rec.InternalSource = U("genius");
  rec.Title = U("kept");
  modQV::ParseLyrics(QByteArray("anything"), rec);
  EXPECT_EQ(TakeLog(), QStringList{U("Error: Unknown site identifier genius detected")});
  EXPECT_EQ(rec.Title, U("kept"));

  rec.Reset();
  modQV::ParseLyrics(QByteArray("anything"), rec);
  EXPECT_EQ(TakeLog(), QStringList{U("Error: Unknown site identifier  detected")});

  // A single-document site ignores it without a word.
  rec.InternalSource = U("UNKNOWN");
  modQV::ParseLyrics(QByteArray("anything"), rec);
  EXPECT_TRUE(TakeLog().isEmpty());
  EXPECT_FALSE(rec.Ready);
}

}  // namespace
