// LyricWiki: the page's canonical address names the wiki page; its raw source carries the lyrics.

#include <gtest/gtest.h>

#include "SiteTest.h"
#include "util/modStr.h"

namespace {
using sitetest::Fixture;
using sitetest::TakeLog;

const char* const kRawPrefix = "http://lyrics.wikia.com/index.php?title=";

TEST(LyricWiki, CanonicalPageNameThenRawSource) {
  TakeLog();
  // Downloaded under another page's address: the canonical address wins.
  const sitetest::Download d = sitetest::RunPhases(U("https://lyrics.wikia.com/wiki/Other_Band:Other_Song"),
                                                   Fixture("lyricwiki/page.html"), Fixture("lyricwiki/raw.txt"));
  // Blanks, colons, brackets and non-ASCII letters travel percent-encoded in the title value.
  EXPECT_EQ(d.secondAddress,
            U(kRawPrefix) + U("Blue_Sky_Band%3A%E5%A4%9C%E6%98%8E%E3%81%91%E3%81%AE%E6%AD%8C_%28Live%3A_Tokyo%29"
                              "&action=raw"));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けの歌 (Live: Tokyo)"));
  EXPECT_EQ(r.Artist, U("Blue Sky Band"));
  EXPECT_EQ(r.Credit, U("Artist: Blue Sky Band"));
  EXPECT_EQ(r.LyricsText, U("朝が来る\n光の中で\n漢字と心\n Chorus \n\n君と歩く"));
  EXPECT_EQ(r.Source, U("LyricWiki"));
  EXPECT_EQ(r.Language, U("English"));
  EXPECT_TRUE(r.Ready);
  EXPECT_TRUE(TakeLog().isEmpty());
}

TEST(LyricWiki, WithoutAUsableCanonicalAddressTheDownloadedOneCounts) {
  const QByteArray pages[] = {
      QByteArray("<html><head><title>x</title></head></html>"),
      // The former host is not the canonical host.
      QByteArray(R"(<link rel="canonical" href="http://lyricwiki.org/Someone:Else" />)"),
  };
  for (const QByteArray& page : pages) {
    TakeLog();
    Lyrics r;
    const QString second = modQV::ParsePage_lyricwiki(U("https://lyrics.wikia.com/wiki/Band_X:Song_Y"), page, r);
    EXPECT_EQ(second, U(kRawPrefix) + U("Band_X%3ASong_Y&action=raw"));
    EXPECT_EQ(r.Title, U("Song Y"));
    EXPECT_EQ(r.Artist, U("Band X"));
    EXPECT_FALSE(r.Ready);
    EXPECT_EQ(TakeLog(), QStringList{U("Error: LyricWiki: failed to detect canonical URL")});
  }
}

TEST(LyricWiki, AddressOfNoSongPageGivesAnEmptyName) {
  Lyrics r;
  EXPECT_EQ(modQV::ParsePage_lyricwiki(U("https://lyrics.wikia.com/wiki/Category:Rock"), QByteArray(), r),
            U(kRawPrefix) + U("&action=raw"));
  EXPECT_TRUE(r.Title.isEmpty());
  EXPECT_TRUE(r.Artist.isEmpty());
  EXPECT_EQ(r.Credit, U("Artist: "));
  TakeLog();
}

TEST(LyricWiki, WikiMarkupBecomesPlainText) {
  struct Case {
    const char* source;
    const char* lyrics;
  };
  const Case cases[] = {
      // The licensed block wins over the community one.
      {"<lyrics>community</lyrics><gracenotelyrics>licensed</gracenotelyrics>", "licensed"},
      {"<lyricfind id=\"1\"><b>found</b> text</lyricfind>", "found text"},
      {"<lyric>single</lyric>", "single"},
      {"''''four''''", "'four'"},
      {"[[Target|shown]] and [link]", "Target|shown and link"},
      {"==== a ==== === b === == c ==", " a   b   c "},
      // Several ruby templates on one line each keep their base text and the text between them.
      {"{{ruby|漢字|かんじ}}と{{ruby|心|こころ}}", "漢字と心"},
      {"a{{Instrumental}}b{{Tag some words}}c", "abc"},
      {"{{Tag_1}}{{Tag2}}", "{{Tag_1}}{{Tag2}}"},
      {"line<br />next", "linenext"},
  };
  for (const Case& c : cases) {
    Lyrics r;
    const QString source = U(c.source);
    const bool wrapped = source.contains(U("lyric"));
    modQV::ParseLyrics_lyricwiki((wrapped ? source : U("<lyrics>") + source + U("</lyrics>")).toUtf8(), r);
    EXPECT_EQ(r.LyricsText, modStr::SuperTrim(U(c.lyrics))) << c.source;
  }
}

}  // namespace
