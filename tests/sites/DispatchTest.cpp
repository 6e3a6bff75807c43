/*
 * Checks how a page address leads to a site identifier, a display name, a language and the
 * requests that follow. ParsePage writes the identifier into the Lyrics record and returns the
 * second address; SecondRequestFor and FetchPlanFor look the site up by that identifier, and
 * ParseLyrics reads it back from the record when the second document arrives. The debug log
 * outlives a single call, so TakeLog empties it wherever leftover messages could spoil a
 * comparison.
 */
#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {
using sitetest::TakeLog;

TEST(Dispatch, FirstPhaseNamesTheSiteAndTheTableGivesTheSecondRequest) {
  Lyrics rec;
  // The page is empty, so the address alone must settle the identifier, the names and the second
  // address.
  const QString second = modQV::ParsePage(U("https://music.usen.com/lyric/1/"), QByteArray(), rec);
  EXPECT_EQ(second, U("https://music.usen.com/lyric/1/lyrics.php"));
  EXPECT_EQ(rec.InternalSource, U("usen"));
  EXPECT_EQ(rec.Source, U("USEN ランキング"));
  EXPECT_EQ(rec.Language, U("Japanese"));
  const modQV::Request request = modQV::SecondRequestFor(rec.InternalSource, second);
  EXPECT_EQ(request.Address, second);
  EXPECT_EQ(request.Method, U("GET"));
  EXPECT_TRUE(request.Body.isEmpty());
  EXPECT_FALSE(rec.Ready);
}

// How each site's documents are fetched; every second document is a GET without a body.
TEST(Dispatch, TheTableSaysHowEachSiteIsFetched) {
  // The last two entries have no row-specific behaviour: both must still yield a plan with neither
  // flag set and a plain GET.
  const QStringList ids = {U("utamap"),      U("utanet"),         U("yahoomusic"),         U("kashiget"),
                           U("jtotal"),      U("kashizo"),        U("animesong"),          U("kashinavi"),
                           U("utaten"),      U("evesta"),         U("joysound"),           U("kashitime"),
                           U("listenjapan"), U("gakkime"),        U("mikuwiki"),           U("usen"),
                           U("sing365"),     U("absolutelyrics"), U("lyricssearchengine"), U("lyricwiki"),
                           U("genius"),      U("unknown"),        U("no such site")};
  for (const QString& id : ids) {
    SCOPED_TRACE(id.toStdString());
    const modQV::FetchPlan plan = modQV::FetchPlanFor(id);
    EXPECT_EQ(plan.ByHelper, id == u"genius" || id == u"joysound");
    EXPECT_EQ(plan.HeadersFirst, id == u"yahoomusic");
    const modQV::Request request = modQV::SecondRequestFor(id, U("https://example.com/2"));
    EXPECT_EQ(request.Method, U("GET"));
    EXPECT_TRUE(request.Body.isEmpty());
  }
  // Letter case is ignored, as everywhere in the table.
  EXPECT_TRUE(modQV::FetchPlanFor(U("Genius")).ByHelper);
  EXPECT_TRUE(modQV::FetchPlanFor(U("YAHOOMUSIC")).HeadersFirst);
}

TEST(Dispatch, UnknownSitesGoToTheGenericExtractor) {
  const sitetest::Download d = sitetest::RunPhases(U("https://example.com/song"), QByteArray("<title>T</title>words"));
  EXPECT_TRUE(d.secondAddress.isEmpty());
  EXPECT_EQ(d.record.InternalSource, U("unknown"));
  EXPECT_EQ(d.record.Source, U("未知のサイト"));
  EXPECT_EQ(d.record.Language, U("Japanese"));
  // Tags vanish without a separator, so the title "T" runs straight into "words".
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
  // The record still holds "English" from the previous page, so this call has to overwrite it.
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
  // The whole list is compared, so exactly one message may appear.
  EXPECT_EQ(TakeLog(), QStringList{U("Error: Unknown site identifier genius detected")});
  EXPECT_EQ(rec.Title, U("kept"));

  rec.Reset();
  modQV::ParseLyrics(QByteArray("anything"), rec);
  // Reset emptied the identifier, which leaves two blanks in a row in the message.
  EXPECT_EQ(TakeLog(), QStringList{U("Error: Unknown site identifier  detected")});

  // A single-document site ignores it without a word.
  rec.InternalSource = U("UNKNOWN");
  // Silence here also shows that the upper-case identifier was matched.
  modQV::ParseLyrics(QByteArray("anything"), rec);
  EXPECT_TRUE(TakeLog().isEmpty());
  EXPECT_FALSE(rec.Ready);
}

}  // namespace
