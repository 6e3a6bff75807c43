// Absolute Lyrics, Lyrics Search Engine and Sing365/Lyrics007.

#include <gtest/gtest.h>

#include "SiteTest.h"
#include "util/TextCodec.h"

namespace {
using sitetest::Fixture;

TEST(AbsoluteLyrics, ViewPageLeadsToThePrintPage) {
  const sitetest::Download d =
      sitetest::RunPhases(U("http://www.absolutelyrics.com/lyrics/view/blue_sky_band/dawn_song/?x=/lyrics/view/"),
                          QByteArray("<html>ignored</html>"), Fixture("absolutelyrics/print.html"));
  // Only the first view path changes; the query stays as it was.
  EXPECT_EQ(d.secondAddress, U("http://www.absolutelyrics.com/lyrics/print/blue_sky_band/dawn_song/?x=/lyrics/view/"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("Dawn Song"));
  EXPECT_EQ(r.Artist, U("Blue Sky Band"));
  EXPECT_EQ(r.Credit, U("Artist: Blue Sky Band"));
  // References are decoded before tags go, so an escaped <i> disappears; <br> without slash breaks nothing.
  EXPECT_EQ(r.LyricsText, U("Morning comes, the light is here\nI walk with you tonight\nChorus:Sing & shine\n"));
  EXPECT_EQ(r.Language, U("English"));
  EXPECT_TRUE(r.Ready);

  Lyrics capitals;
  EXPECT_EQ(
      modQV::ParsePage_absolutelyrics(U("HTTP://WWW.ABSOLUTELYRICS.COM/LYRICS/VIEW/A/B/"), QByteArray(), capitals),
      U("HTTP://WWW.absolutelyrics.com/lyrics/print/A/B/"));
}

TEST(AbsoluteLyrics, TitleFieldsAreCutAtEveryDash) {
  const struct {
    const char* heading;
    const char* artist;
    const char* title;
  } cases[] = {
      {"A-B - C", "A", "B"},
      {"  No dash here ", "No dash here", ""},
  };
  for (const auto& c : cases) {
    Lyrics r;
    modQV::ParseLyrics_absolutelyrics(
        QByteArray("<TITLE>") + c.heading + "</TITLE><hr noshade size=1 />x<hr noshade size=1>", r);
    EXPECT_EQ(r.Artist, U(c.artist)) << c.heading;
    EXPECT_EQ(r.Title, U(c.title)) << c.heading;
  }
}

TEST(LyricsSearchEngine, Latin1PageBecomesARecord) {
  const sitetest::Download d =
      sitetest::RunPhases(U("http://lyrics.astraweb.com/display/123/blue_sky_band..dawn_song.html"),
                          Fixture("lyricssearchengine/page_latin1.html"));
  EXPECT_TRUE(d.secondAddress.isEmpty());
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Artist, U("Blue Sky Band"));
  EXPECT_EQ(r.Title, U("Dawn Song - Café Remix"));  // everything after the first " - "
  EXPECT_EQ(r.Credit, U("Artist: Blue Sky Band"));
  // The page's own line ends stay beside the ones made from <br>; other tags stay as text.
  EXPECT_EQ(r.LyricsText, U("Morning comes, the light is here\n\nCafé au lait & you\n\n<i>Chorus</i>"));
  EXPECT_EQ(r.Source, U("Lyrics Search Engine"));
  EXPECT_TRUE(r.Ready);

  Lyrics noDash;
  modQV::ParsePage_lyricssearchengine(
      QString(), TextCodec::Encode(U("<font face=\"arial\">Only Artist</font>"), TextCodec::kLatin1), noDash);
  EXPECT_EQ(noDash.Artist, U("Only Artist"));
  EXPECT_TRUE(noDash.Title.isEmpty());
  sitetest::TakeLog();
}

TEST(Sing365, PageBecomesARecordUnderEitherAddress) {
  for (const char* url : {"https://www.sing365.com/music/lyric.nsf/Dawn-Song-lyrics-Blue-Sky-Band/abc",
                          "https://www.lyrics007.com/Blue%20Sky%20Band%20Lyrics/Dawn%20Song%20Lyrics.html"}) {
    const sitetest::Download d = sitetest::RunPhases(U(url), Fixture("sing365/page.html"));
    const Lyrics& r = d.record;
    EXPECT_EQ(r.Title, U("Dawn Song"));
    EXPECT_EQ(r.Artist, U("Blue Sky Band"));
    EXPECT_EQ(r.Credit, U("Artist: Blue Sky Band"));
    // <br> in any case and form breaks a line; runs of blanks shrink to one; other tags stay.
    EXPECT_EQ(r.LyricsText, U("Morning comes,\nthe light is \nhere\n\"with you\" <i>softly</i>"));
    EXPECT_EQ(r.Source, U("Lyrics007"));
    EXPECT_TRUE(r.Ready);
  }
}

}  // namespace
