// Genius and JOYSOUND pages arrive as the page helper's JSON object.

#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {
using sitetest::Fixture;
using sitetest::TakeLog;

const QString kGenius = QStringLiteral("https://genius.com/Blue-sky-band-dawn-song-lyrics");
const QString kJoysound = QStringLiteral("https://www.joysound.com/web/search/song/12345");

TEST(HelperSites, GeniusObjectBecomesAnEnglishRecord) {
  const sitetest::Download d = sitetest::RunPhases(kGenius, Fixture("genius/helper.json"));
  EXPECT_TRUE(d.secondAddress.isEmpty());
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("Dawn Song"));
  EXPECT_EQ(r.Artist, U("Blue Sky Band"));
  // The helper's "credit" is not Genius's: the English credit line is built from the artist.
  EXPECT_EQ(r.Credit, U("Artist: Blue Sky Band"));
  // Stored as delivered: references and the closing line end stay.
  EXPECT_EQ(r.LyricsText, U("[Verse 1]\nMorning comes, the light is here\n\n[Chorus]\nI walk with you &amp; sing\n"));
  EXPECT_EQ(r.InternalSource, U("genius"));
  EXPECT_EQ(r.Source, U("Genius"));
  EXPECT_EQ(r.Language, U("English"));
  EXPECT_FALSE(r.FixedWidth);
  EXPECT_TRUE(r.Ready);
  EXPECT_TRUE(TakeLog().isEmpty());
}

TEST(HelperSites, JoysoundObjectKeepsItsCreditAsItStands) {
  const sitetest::Download d = sitetest::RunPhases(kJoysound, Fixture("joysound/helper.json"));
  EXPECT_TRUE(d.secondAddress.isEmpty());
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けの歌"));
  EXPECT_EQ(r.Artist, U("青空楽団"));
  EXPECT_EQ(r.Credit, U("作詞　山田花子\n作曲　鈴木一郎"));
  EXPECT_EQ(r.LyricsText, U("朝が来る\n光の中で\n\n君と歩く"));
  EXPECT_EQ(r.Source, U("JOYSOUND"));
  EXPECT_EQ(r.Language, U("Japanese"));
  EXPECT_TRUE(r.Ready);
}

TEST(HelperSites, MembersInAnyOrderAndAnEmptyArtist) {
  const sitetest::Download d =
      sitetest::RunPhases(kGenius, QByteArray(R"({"lyrics":"L","extra":[1,2],"artist":"","title":"T"})"));
  EXPECT_EQ(d.record.Title, U("T"));
  EXPECT_EQ(d.record.Credit, U("Artist: "));
  EXPECT_EQ(d.record.LyricsText, U("L"));
  EXPECT_TRUE(d.record.Ready);
}

// Output that is not the expected object stops the parser at the faulty member: what was read
// before stays, the record is not ready, and the log names the site and the fault.
TEST(HelperSites, FaultyOutputLeavesTheRecordNotReady) {
  struct Case {
    const QString* url;
    QByteArray output;
    const char* title;
    const char* artist;
    const char* log;
  };
  const Case cases[] = {
      // Genius output (no "credit") handed to JOYSOUND.
      {&kJoysound, QByteArray(R"({"title":"Dawn Song","artist":"Blue Sky Band","lyrics":"L"})"), "Dawn Song",
       "Blue Sky Band", "Error: JOYSOUND: the helper's output lacks \"credit\""},
      {&kGenius, QByteArray("Traceback (most recent call last):"), "", "",
       "Error: Genius: the helper's output is not JSON (illegal value)"},
      {&kGenius, QByteArray(R"(["title","artist"])"), "", "",
       "Error: Genius: the helper's output is not a JSON object"},
      {&kGenius, QByteArray(R"({"title":"T","artist":7,"lyrics":"L"})"), "T", "",
       "Error: Genius: \"artist\" in the helper's output is not a text"},
      {&kGenius, QByteArray(), "", "", "Error: Genius: the helper's output is not JSON (illegal value)"},
  };
  for (const Case& c : cases) {
    TakeLog();
    const sitetest::Download d = sitetest::RunPhases(*c.url, c.output);
    EXPECT_EQ(d.record.Title, U(c.title)) << c.log;
    EXPECT_EQ(d.record.Artist, U(c.artist)) << c.log;
    EXPECT_TRUE(d.record.Credit.isEmpty()) << c.log;
    EXPECT_TRUE(d.record.LyricsText.isEmpty()) << c.log;
    EXPECT_FALSE(d.record.Ready) << c.log;
    EXPECT_EQ(TakeLog(), QStringList{U(c.log)});
  }
}

}  // namespace
