/*
 * Checks how a page address is matched to a site id and a display name, and how a LyricWiki
 * address is cut down to a title and an artist. One address may fit several rows, and the earliest
 * decides. The anime-song row also depends on a host kept in a global, which its test sets and
 * clears. The LyricWiki tests follow two steps: address to page name, then page name to its parts.
 */
#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {

struct Case {
  const char* address;
  const char* id;
};

// GoogleTest runs each Case as a test of its own and by default names it by its index, so the
// address streamed after the check is what identifies a failing row.
class SiteTable : public ::testing::TestWithParam<Case> {};

TEST_P(SiteTable, NamesTheSiteOfAnAddress) {
  EXPECT_EQ(modQV::GetSiteIDforURL(U(GetParam().address)), U(GetParam().id)) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SiteTable,
    ::testing::Values(
        Case{"https://www.utamap.com/showkasi.php?surl=k-1", "utamap"},
        Case{"http://www.utamap.com/viewkasi.php?surl=k-1", "utamap"},
        Case{"https://www.uta-net.com/song/98765/", "utanet"},
        Case{"https://www.uta-net.com/user/phplib/view.php?ID=1", "utanet"},
        Case{"https://music.yahoo.co.jp/lyrics/dtl/123", "yahoomusic"},
        Case{"https://lyrics.gyao.yahoo.co.jp/ly/Y0001/", "yahoomusic"},
        Case{"https://gyao.yahoo.co.jp/lyrics/Y0001/", "yahoomusic"}, Case{"https://www.kget.jp/lyric/1/", "kashiget"},
        Case{"https://kget.jp/lyric/1/", "kashiget"}, Case{"https://music.j-total.net/data/012/song.html", "jtotal"},
        Case{"https://www.kashizo.com/lyrics/1", "kashizo"},
        Case{"https://kashinavi.com/song_view.html?12345", "kashinavi"},
        Case{"https://utaten.com/lyric/ab12/", "utaten"},
        Case{"https://www.evesta.jp/lyric/artists/a1/lyrics/l1.html", "evesta"},
        Case{"https://lyric.evesta.jp/l7abc.html", "evesta"},
        Case{"http://joysound.com/ex/search/karaoke/_selSongNo_123_songwords.htm", "joysound"},
        Case{"https://www.joysound.com/web/search/song/123", "joysound"},
        Case{"https://www.kasi-time.com/item-123.html", "kashitime"},
        Case{"http://www.listen.co.jp/store/artword_12_345.htm", "listenjapan"},
        Case{"https://gakufu.gakki.me/m/data/N1.html", "gakkime"}, Case{"https://gakufu.gakki.me/p/?p=N1", "gakkime"},
        Case{"https://www5.atwiki.jp/hmiku/pages/1234.html", "mikuwiki"},
        Case{"https://w.atwiki.jp/hmiku/pages/1234.html", "mikuwiki"},
        Case{"https://music.usen.com/lyric/12345/", "usen"},
        Case{"http://www.sing365.com/music/lyric.nsf/x", "sing365"},
        Case{"https://www.lyrics007.com/Artist%20Lyrics/Song.html", "sing365"},
        Case{"https://www.absolutelyrics.com/lyrics/view/artist/song", "absolutelyrics"},
        Case{"http://lyrics.astraweb.com/display/1/artist/song.html", "lyricssearchengine"},
        Case{"https://lyrics.wikia.com/wiki/Artist:Song", "lyricwiki"},
        Case{"http://lyricwiki.org/Artist:Song", "lyricwiki"}, Case{"https://genius.com/Artist-song-lyrics", "genius"},
        // Letter case is ignored everywhere.
        Case{"HTTPS://WWW.UTA-NET.COM/SONG/98765/", "utanet"},
        // A host with what comes before and after it, in any letter case; without the dot, no site.
        Case{"HTTPS://MUSIC.YAHOO.CO.JP/LYRICS/DTL/123", "yahoomusic"},
        Case{"https://MUSIC.J-Total.NET/data/012/song.html", "jtotal"},
        Case{"https://j-total.net/data/012/song.html", "unknown"},
        // Edges where a near miss falls through to "unknown".
        Case{"https://lyric.evesta.jp/l7abc.php", "unknown"},
        Case{"http://joysound.com/ex/search/karaoke/_selSongNo_123.htm", "unknown"},
        Case{"https://joysound.com/web/search/song/123", "unknown"},
        Case{"https://lyrics.wikia.com/wiki/Category:Artist", "unknown"},
        Case{"https://lyrics.wikia.com/wiki/Help:Contents", "unknown"},
        Case{"https://lyrics.wikia.com/wiki/Artist", "unknown"},
        Case{"https://lyrics.wikia.com/wiki/Artist%3ASong", "unknown"},
        Case{"https://genius.com/artists/Artist", "unknown"}, Case{"https://example.com/lyrics/1", "unknown"},
        Case{"", "unknown"}));

TEST(SiteTable, EarliestRowWins) {
  // A Uta-Net address that also reads like a J-Total one.
  EXPECT_EQ(modQV::GetSiteIDforURL(U("https://www.uta-net.com/song/1/?from=music.j-total.net/")), U("utanet"));
}

TEST(SiteTable, DisplayNames) {
  // Every call gets the same two variables, so the last one also shows that an address of no site
  // overwrites the earlier id and name.
  QString id, name;
  modQV::GetSiteByPageURL(U("https://www.utamap.com/showkasi.php?surl=x"), id, name);
  EXPECT_EQ(name, U("うたまっぷ"));
  modQV::GetSiteByPageURL(U("http://www.listen.co.jp/store/artword_1_2.htm"), id, name);
  EXPECT_EQ(name, U("listenmusic"));
  // The display name does not follow from the id: the table above gives a lyrics007.com address
  // the id sing365.
  modQV::GetSiteByPageURL(U("https://www.lyrics007.com/x.html"), id, name);
  EXPECT_EQ(name, U("Lyrics007"));
  modQV::GetSiteByPageURL(U("https://example.com/"), id, name);
  EXPECT_EQ(id, U("unknown"));
  EXPECT_EQ(name, U("未知のサイト"));
}

TEST(SiteTable, AnimeSongPagesNeedTheServiceHostAndTheSiteHost) {
  // Holds both the service host and, in its u value, the site's host and path; the checks below
  // take away one at a time.
  const QString page = U("https://mirelune.test/song?u=www.jtw.zaq.ne.jp/animesong/a/1.html");
  // No service configured: nothing is taken for the anime-song site.
  modQV::MireluneHost.clear();
  EXPECT_EQ(modQV::GetSiteIDforURL(page), U("unknown"));
  modQV::MireluneHost = U("mirelune.test");
  EXPECT_EQ(modQV::GetSiteIDforURL(page), U("animesong"));
  EXPECT_EQ(modQV::GetSiteIDforURL(U("https://mirelune.test/song?u=elsewhere")), U("unknown"));
  // The service host alone falls through to later rows.
  EXPECT_EQ(modQV::GetSiteIDforURL(U("https://mirelune.test/x?utaten.com/lyric/1")), U("utaten"));
  // The host outlives this test, so a value left here would reach later tests in the same process.
  // A failed EXPECT does not leave the function, so this line still runs.
  modQV::MireluneHost.clear();
}

TEST(LyricWiki, PageNameOfAnAddress) {
  // The title parameter wins over the path.
  EXPECT_EQ(modQV::LyricWikiURLToPageName(U("https://lyrics.wikia.com/wiki/Other?title=Artist:Song"), true),
            U("Artist:Song"));
  EXPECT_EQ(modQV::LyricWikiURLToPageName(U("https://lyrics.wikia.com/wiki/Artist:Song_Name"), true),
            U("Artist:Song_Name"));
  EXPECT_EQ(modQV::LyricWikiURLToPageName(U("http://lyricwiki.org/Artist:Song"), true), U("Artist:Song"));
  // Percent escapes are decoded as UTF-8, after the colon test.
  EXPECT_EQ(modQV::LyricWikiURLToPageName(U("https://lyrics.wikia.com/wiki/%E5%88%9D:Song"), true), U("初:Song"));
  // With true, the page name must show a literal colon before decoding, so %3A gives an empty
  // name; with false that test is skipped and the same address decodes to Artist:Song.
  EXPECT_EQ(modQV::LyricWikiURLToPageName(U("https://lyrics.wikia.com/wiki/Artist%3ASong"), true), QString());
  EXPECT_EQ(modQV::LyricWikiURLToPageName(U("https://lyrics.wikia.com/wiki/Artist%3ASong"), false), U("Artist:Song"));
  EXPECT_EQ(modQV::LyricWikiURLToPageName(U("https://lyrics.wikia.com/wiki/LyricWiki_talk:X"), true), QString());
}

// Left is the title and Right the artist. A leading Gracenote: is dropped, the rest splits at its
// first colon, and underscores become blanks: Some_Artist:Song:Part_2 gives Some Artist and
// Song:Part 2. Without a colon the whole name is the artist and the title is empty.
TEST(LyricWiki, TitleAndArtistOfAPageName) {
  const struct {
    const char* name;
    const char* title;
    const char* artist;
  } cases[] = {
      {"Gracenote:Some_Artist:Song:Part_2", "Song:Part 2", "Some Artist"},
      {"Artist:Title:With_Colon", "Title:With Colon", "Artist"},
      {"NoColon_Here", "", "NoColon Here"},
  };
  for (const auto& c : cases) {
    const modQV::Pair p = modQV::LyricWikiPageNameToTitleAndArtist(U(c.name));
    EXPECT_EQ(p.Left, U(c.title)) << c.name;
    EXPECT_EQ(p.Right, U(c.artist)) << c.name;
  }
}

}  // namespace
