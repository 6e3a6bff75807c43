// The web-search cleaner on hits as the web-search engine fills them: page title, address, and the
// snippet in both Artist and LyricsSummary.

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "app/App.h"
#include "search/WebSearchCleaner.h"
#include "search/WebSearchCleaner_rules.h"
#include "sites/modQV.h"
#include "support/QtGTest.h"

namespace {

using WebSearchCleaner::Clean;
namespace detail = WebSearchCleaner::detail;

// Hit puts this text in both Artist and LyricsSummary unless a row brings its own snippet, so a
// row that expects kKept for the artist is checked against it.
constexpr const char* kSnippet = "スニペット";
// Null is not the same as "": null expects the value from entry, while "" expects the field to
// have been emptied, as in the last evesta row.
constexpr const char* kKept = nullptr;  // the field keeps what the engine put there

// One row of a site's table. The snippet comes last and has a default, so a row names it just
// where the rule reads it or its trimming matters.
struct Case {
  const char* url;
  const char* title;       // the page title on entry
  const char* wantTitle;   // kKept: still the page title
  const char* wantArtist;  // kKept: still the snippet
  const char* snippet = kSnippet;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// A failing row is then shown by its title and address instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.title << " @ " << c.url;
}

// Artist and LyricsSummary start out equal, which lets a test see that a rule replaced the first
// and left the second alone. Rank is not set here.
LyricsSearchResult Hit(const QString& url, const QString& title, const QString& snippet = U(kSnippet)) {
  LyricsSearchResult hit(QStringLiteral("Quavero (Web)"));
  hit.Title = title;
  hit.URL = url;
  hit.Artist = snippet;
  hit.LyricsSummary = snippet;
  return hit;
}

// Reads the log and empties it, so a second call returns just the lines written since the first.
// The copy must be taken before the clear; the shared list data detaches and the copy keeps its
// lines.
QStringList TakeLog() {
  const QStringList lines = App::DebugEventBuffer;
  App::DebugEventBuffer.clear();
  return lines;
}

// The log buffer, the host name and the rule override are globals that outlive a test, so this
// fixture sets them up and puts them back around each one.
class WebSearchCleanerFrame : public ::testing::Test {
 protected:
  // The buffer is emptied first because the tests compare the whole log, and a line left by an
  // earlier test would fail them.
  void SetUp() override {
    App::DebugEventBuffer.clear();
    // The address in the anime-song rows is on this host, so it has to be set before their site id
    // is looked up.
    modQV::MireluneHost = U("mirelune.test");
  }
  // Done here and not at the end of a test body, since a failed ASSERT leaves the body early. An
  // override left in place would stand in for the real rules in the tests that follow.
  void TearDown() override {
    detail::ruleOverrideForTest = nullptr;
    modQV::MireluneHost.clear();
  }
};

// Takes the parameter through WithParamInterface because the frame already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class WebSearchCleanerRule : public WebSearchCleanerFrame, public ::testing::WithParamInterface<Case> {};

// Runs each row twice: once through Clean, which is given nothing but the hit, and once through
// CleanAs with the site id passed in upper case. Both must give the same fields.
TEST_P(WebSearchCleanerRule, CleansTitleAndArtist) {
  const Case& c = GetParam();
  const QString url = U(c.url), title = U(c.title), snippet = U(c.snippet);
  // The id is checked before anything is cleaned. A row that expects kKept in both columns would
  // otherwise pass even if its address belonged to no recognised site.
  const QString siteId = modQV::GetSiteIDforURL(url);
  ASSERT_NE(siteId, QStringLiteral("unknown"));

  LyricsSearchResult hit = Hit(url, title, snippet);
  Clean(hit);
  // The pointer is tested, not the text, so an expected "" is compared as an empty title and does
  // not fall back to the page title.
  EXPECT_EQ(hit.Title, c.wantTitle ? U(c.wantTitle) : title);
  EXPECT_EQ(hit.Artist, c.wantArtist ? U(c.wantArtist) : snippet);
  // The summary keeps the snippet even where the rule took the artist from it or replaced Artist
  // with something else.
  EXPECT_EQ(hit.LyricsSummary, snippet);
  EXPECT_EQ(hit.Source, QStringLiteral("Quavero (Web)"));
  EXPECT_EQ(hit.Rank, -1);
  // A rule that reads past the end of a list is caught and logged instead of failing loudly, so an
  // empty log is what shows that this row's rule ran through.
  EXPECT_TRUE(TakeLog().isEmpty());

  // The same rule runs for the site id in other letter case.
  LyricsSearchResult again = Hit(url, title, snippet);
  // Compared with the first result and not with the table, so a wrong row is reported by the
  // checks above and a difference here points to the letter case of the id.
  detail::CleanAs(again, siteId.toUpper());
  EXPECT_EQ(again.Title, hit.Title);
  EXPECT_EQ(again.Artist, hit.Artist);
  EXPECT_TRUE(TakeLog().isEmpty());
}

// ---- UtaMap ----
constexpr const char* kUtaMap = "https://www.utamap.com/showkasi.php?surl=k-1";
// Runs of blanks and tabs divide like one blank. In "曲A Band B" the artist keeps its own blank,
// but "Song Title Artist" is not divided, and the whole text goes into both fields. That is the
// usual outcome in these tables when a title cannot be split.
INSTANTIATE_TEST_SUITE_P(
    UtaMap, WebSearchCleanerRule,
    ::testing::Values(Case{kUtaMap, "曲A 歌手B 歌詞情報 - うたまっぷ", "曲A", "歌手B"},
                      Case{kUtaMap, "曲A  歌手B\t歌詞情報 - うたまっぷ 歌詞無料検索", "曲A", "歌手B"},
                      // Without blanks round the hyphen the site's words are removed instead.
                      Case{kUtaMap, "曲A 歌手B 歌詞情報-うたまっぷ", "曲A 歌手B", "-"},
                      Case{kUtaMap, "曲A - 歌手B - うたまっぷ", "曲A歌手B", kKept},
                      Case{kUtaMap, "歌詞:曲A 歌手B 歌詞情報 - うたまっぷ", "曲A", "歌手B"},
                      Case{kUtaMap, "歌詞:曲A歌詞:曲C 歌手B 歌詞情報 - うたまっぷ", "曲A", "歌手B"},
                      Case{kUtaMap, "曲A Band B 歌詞情報 - うたまっぷ", "曲A", "Band B"},
                      Case{kUtaMap, "Song Title Artist 歌詞情報 - うたまっぷ", "Song Title Artist",
                           "Song Title Artist"}));

// ---- Uta-Net: the artist comes first ----
constexpr const char* kUtaNet = "https://www.uta-net.com/song/98765/";
// A single name before the site's words counts as the artist: "曲A 歌詞 - 歌ネット" gives the artist 曲A
// and keeps the page title. If the hyphen is missing the words are removed and the rest fills both
// fields; if nothing is left, as with "歌ネット", both stay as they were.
INSTANTIATE_TEST_SUITE_P(UtaNet, WebSearchCleanerRule,
                         ::testing::Values(Case{kUtaNet, "歌手B 曲A 歌詞 - 歌ネット", "曲A", "歌手B"},
                                           Case{kUtaNet, "曲A 歌詞 - 歌ネット", kKept, "曲A"},
                                           Case{kUtaNet, "曲A 歌詞 歌ネット", "曲A", "曲A"},
                                           Case{kUtaNet, "曲A 歌詞 - 歌手B 歌詞 - 歌ネット", "曲A - 歌手B -",
                                                "曲A - 歌手B -"},
                                           Case{kUtaNet, "歌ネット", kKept, kKept}));

// ---- GYAO! ----
constexpr const char* kGyao = "https://gyao.yahoo.co.jp/lyrics/Y0001/";
// Two forms are read, and " - " wins over the brackets: "歌手B「曲A」の歌詞 - X" gives the artist X. In
// the bracket form the last pair holds the song, so an earlier 「X」 stays with the artist. An empty
// side leaves its field unchanged.
INSTANTIATE_TEST_SUITE_P(
    YahooMusic, WebSearchCleanerRule,
    ::testing::Values(Case{kGyao, "曲A - 歌手B - X", "曲A", "歌手B"},
                      Case{kGyao, "歌手B「曲A」の歌詞 X", "曲A", "歌手B"},
                      Case{kGyao, "歌手B「X」「曲A」の歌詞", "曲A", "歌手B「X」"},
                      Case{kGyao, "歌手B「曲A」の歌詞 - X", "歌手B「曲A」の歌詞", "X"},
                      Case{kGyao, " - 歌手B", kKept, "歌手B"},
                      // Neither form: the page title and the snippet, only stripped.
                      Case{kGyao, "「曲A」の歌詞 ", "「曲A」の歌詞", "スニペット", " スニペット\n"},
                      Case{kGyao, "歌手B「」の歌詞", kKept, kKept}, Case{kGyao, "曲A-歌手B", kKept, kKept}));

// ---- KashiGet ----
constexpr const char* kKashiGet = "https://www.kget.jp/lyric/1/";
// The first slash ends the song and a second one ends the artist, so "曲A/歌手B/X" loses X. A slash
// inside the site's own suffix, as in "曲A - 歌詞/検索", divides nothing.
INSTANTIATE_TEST_SUITE_P(KashiGet, WebSearchCleanerRule,
                         ::testing::Values(Case{kKashiGet, "曲A/歌手B - 歌詞GET", "曲A", "歌手B"},
                                           Case{kKashiGet, "曲A/歌手B/X - 歌詞 検索", "曲A", "歌手B"},
                                           Case{kKashiGet, "曲A - 歌詞/検索", "曲A - 歌詞/検索", "曲A - 歌詞/検索"},
                                           Case{kKashiGet, "曲A - 歌詞GET", "曲A -", "曲A -"},
                                           Case{kKashiGet, "曲A 歌詞の検索サービス歌詞get", "曲A", "曲A"}));

// ---- J-Total Music ----
constexpr const char* kJTotal = "https://music.j-total.net/data/012/song.html";
// The song ends at the first "（" and the artist at the last "）", so "曲A（X）（歌手B）" gives "X）（歌手B".
// One blank too many before the slash defeats this form. The fallback then takes out one "－" and
// one "J-Total Music", which is why the last row keeps its second of each and a double blank.
INSTANTIATE_TEST_SUITE_P(JTotal, WebSearchCleanerRule,
                         ::testing::Values(Case{kJTotal, "曲A（歌手B） / コード譜 / J-Total Music", "曲A", "歌手B"},
                                           Case{kJTotal, "曲A（X）（歌手B） / コード譜", "曲A", "X）（歌手B"},
                                           Case{kJTotal, "曲A（歌手B）  / コード譜 / J-Total Music",
                                                "曲A（歌手B）  / コード譜 /", "曲A（歌手B）  / コード譜 /"},
                                           Case{kJTotal, "曲A－歌手B j-total music", "曲A歌手B", "曲A歌手B"},
                                           Case{kJTotal, "曲A－B－C J-Total Music J-Total Music",
                                                "曲AB－C  J-Total Music", "曲AB－C  J-Total Music"}));

// ---- Kashizo ----
constexpr const char* kKashizo = "https://www.kashizo.com/lyrics/1";
// Without the brackets, the text up to the first "－" goes and the next "－" is closed up: "X－曲A－曲C"
// becomes "曲A曲C" in both fields.
INSTANTIATE_TEST_SUITE_P(Kashizo, WebSearchCleanerRule,
                         ::testing::Values(Case{kKashizo, "歌詞蔵－曲A（歌手B）", "曲A", "歌手B"},
                                           Case{kKashizo, "X－曲A－曲C 歌詞蔵", "曲A曲C", "曲A曲C"},
                                           Case{kKashizo, "曲A 歌詞蔵", "曲A", "曲A"}));

// ---- gakkime ----
constexpr const char* kGakkiMe = "https://gakufu.gakki.me/m/data/N1.html";
// The song stands in 「」 and the artist between it and the ASCII bracket. Full-width brackets are
// not that form, so the third row loses just the site's name. With no artist in between, the
// snippet stays.
INSTANTIATE_TEST_SUITE_P(
    GakkiMe, WebSearchCleanerRule,
    ::testing::Values(
        Case{kGakkiMe, "「曲A」 歌手B (ギターコード / ピアノコード) 楽器.me", "曲A", "歌手B"},
        Case{kGakkiMe, "「曲A」 (ギターコード / ピアノコード)", "曲A", kKept},
        Case{kGakkiMe, "「曲A」歌手B（ギター）楽器.me", "「曲A」歌手B（ギター）", "「曲A」歌手B（ギター）"},
        Case{kGakkiMe, "曲A (ギターコード / ピアノコード) 楽器.ME 歌詞/コード検索サービス", "曲A", "曲A"}));

// ---- listenmusic ----
constexpr const char* kListen = "http://www.listen.co.jp/store/artword_12_345.htm";
// The " / " form needs "の歌詞" after it and keeps further slashes in the artist: "歌手B / 編曲C". It
// goes before the full-width slash, as "曲A／B / 歌手Cの歌詞" shows. A title divided by "／" alone drops
// its third part, and an empty side leaves that field as it was.
INSTANTIATE_TEST_SUITE_P(ListenJapan, WebSearchCleanerRule,
                         ::testing::Values(Case{kListen, "曲A / 歌手Bの歌詞 | 歌詞・音楽ニュース", "曲A", "歌手B"},
                                           Case{kListen, "曲A / 歌手B / 編曲Cの歌詞", "曲A", "歌手B / 編曲C"},
                                           Case{kListen, "曲A / 歌手B の歌詞", "曲A", "歌手B"},
                                           Case{kListen, "曲A／歌手B／アルバムC", "曲A", "歌手B"},
                                           Case{kListen, "曲A／B / 歌手Cの歌詞", "曲A／B", "歌手C"},
                                           Case{kListen, "／歌手B", kKept, "歌手B"},
                                           Case{kListen, "曲A／", "曲A", kKept},
                                           Case{kListen, "曲A / 歌手B", "曲A / 歌手B", "曲A / 歌手B"},
                                           Case{kListen, "曲A の歌詞 | 音楽情報サイト", "曲A", "曲A"},
                                           Case{kListen, "の歌詞", kKept, kKept}));

// ---- Kashi Time ----
constexpr const char* kKashiTime = "https://www.kasi-time.com/item-123.html";
// The division is at the last blank before the site's suffix, so "曲A - 歌手B" gives the song "曲A -"
// with its hyphen. The suffix must follow a hyphen; after a bar or a blank the words are just
// removed, " - " among them, which joins 曲A and 歌手B.
INSTANTIATE_TEST_SUITE_P(KashiTime, WebSearchCleanerRule,
                         ::testing::Values(Case{kKashiTime, "曲A 歌手B - 歌詞タイム", "曲A", "歌手B"},
                                           Case{kKashiTime, "曲A 歌手B-歌詞タイム", "曲A", "歌手B"},
                                           Case{kKashiTime, "曲A - 歌手B - 歌詞タイム", "曲A -", "歌手B"},
                                           Case{kKashiTime, "曲A - 歌詞タイム", "曲A", kKept},
                                           Case{kKashiTime, "曲A 歌手B 歌詞タイム", "曲A 歌手B", "曲A 歌手B"},
                                           Case{kKashiTime, "曲A - 歌手B | 歌詞タイム", "曲A歌手B |", "曲A歌手B |"},
                                           Case{kKashiTime, "歌詞タイム", kKept, kKept}));

// ---- evesta ----
constexpr const char* kEvesta = "https://lyric.evesta.jp/l7abc.html";
// As with J-Total, the outermost full-width brackets count: "曲A（Live）（歌手B）" gives "Live）（歌手B".
// ASCII brackets, or no song before the bracket, mean no division. The fallback removes 歌詞
// wherever it stands, even at the head of a song's name.
INSTANTIATE_TEST_SUITE_P(Evesta, WebSearchCleanerRule,
                         ::testing::Values(Case{kEvesta, "曲A（歌手B） 歌詞 | イベスタ", "曲A", "歌手B"},
                                           Case{kEvesta, "曲A（歌手B）歌詞", "曲A", "歌手B"},
                                           Case{kEvesta, "曲A（Live）（歌手B） 歌詞", "曲A", "Live）（歌手B"},
                                           Case{kEvesta, "曲A(歌手B) 歌詞", "曲A(歌手B)", "曲A(歌手B)"},
                                           Case{kEvesta, "歌詞のない歌 イベスタ", "のない歌", "のない歌"},
                                           Case{kEvesta, "（歌手B） 歌詞", "（歌手B）", "（歌手B）"},
                                           // A single blank is left: not empty, so both fields empty.
                                           Case{kEvesta, "歌詞 イベスタ", "", ""}));

// ---- UtaTen: artist and song from the address ----
constexpr const char* kUtaTenTitle = "曲A 歌詞 | サイト名";
// A "+" has to become a blank before the percent codes are decoded; the other way round "a%2Bb"
// would end as "a b" and not "a+b". The artist ends at the first slash, so "x/y/z/" gives the song
// "y/z". An address without both names and a closing slash falls back to the page title up to its
// bar, and the artist is kept.
INSTANTIATE_TEST_SUITE_P(
    UtaTen, WebSearchCleanerRule,
    ::testing::Values(Case{"https://utaten.com/lyric/ab+cd/ef%20gh/", kUtaTenTitle, "ef gh", "ab cd"},
                      Case{"https://utaten.com/lyric/%E6%AD%8C%E6%89%8BB/%E6%9B%B2A/", kUtaTenTitle, "曲A", "歌手B"},
                      Case{"https://utaten.com/lyric/歌手B/曲A/", "X", "曲A", "歌手B"},
                      Case{"https://utaten.com/lyric/a%2Bb/c/", kUtaTenTitle, "c", "a+b"},
                      Case{"https://utaten.com/lyric/x/y/z/", kUtaTenTitle, "y/z", "x"},
                      Case{"HTTPS://UTATEN.COM/LYRIC/x/y/", kUtaTenTitle, "y", "x"},
                      Case{"https://utaten.com/lyric/+++/y/", kUtaTenTitle, "y", ""},
                      Case{"https://utaten.com/lyric/x/", kUtaTenTitle, "曲A", kKept},
                      Case{"https://utaten.com/lyric/x/y", kUtaTenTitle, "曲A", kKept},
                      Case{"https://utaten.com/lyric/x/y/?a=1", kUtaTenTitle, "曲A", kKept},
                      Case{"https://utaten.com/lyric/x/", "曲A の歌詞", "曲A の", kKept},
                      Case{"https://utaten.com/lyric/x/", "| 曲A", kKept, kKept}));

// ---- Kashi Navi ----
constexpr const char* kKashiNavi = "https://kashinavi.com/song_view.html?12345";
// The first slash divides, blanks round it or not, so "X/Y / 曲A" gives the song X. A hyphen inside
// the artist survives, because the one before the site's name ends it: "歌手B-C". The full-width
// slash does not divide here.
INSTANTIATE_TEST_SUITE_P(
    KashiNavi, WebSearchCleanerRule,
    ::testing::Values(Case{kKashiNavi, "曲A / 歌手B - 歌詞ナビ", "曲A", "歌手B"},
                      Case{kKashiNavi, "曲A/歌手B-歌詞ナビ", "曲A", "歌手B"},
                      Case{kKashiNavi, "曲A / 歌手B / 編曲C - 歌詞ナビ", "曲A", "歌手B / 編曲C"},
                      Case{kKashiNavi, "X/Y / 曲A - 歌詞ナビ", "X", "Y / 曲A"},
                      Case{kKashiNavi, "曲A / 歌手B-C - 歌詞ナビ", "曲A", "歌手B-C"},
                      // An ideographic space is not white space to the pattern nor to the trimming.
                      Case{kKashiNavi, "曲A\u3000 / \u3000歌手B - 歌詞ナビ", "曲A\u3000", "\u3000歌手B"},
                      Case{kKashiNavi, "曲A - 歌手B - 歌詞ナビ", "曲A - 歌手B -", "曲A - 歌手B -"},
                      Case{kKashiNavi, "曲A／歌手B - 歌詞ナビ", "曲A／歌手B -", "曲A／歌手B -"},
                      Case{kKashiNavi, "歌詞ナビ", kKept, kKept}));

// ---- JOYSOUND ----
constexpr const char* kJoysound = "https://www.joysound.com/web/search/song/123";
// This form needs the full-width slash, a song before it, and either a blank before "の歌詞" or the
// hyphen of the karaoke suffix. Without one of these the title loses the site's name and fills
// both fields whole.
INSTANTIATE_TEST_SUITE_P(
    Joysound, WebSearchCleanerRule,
    ::testing::Values(Case{kJoysound, "曲A／歌手B の歌詞 | JOYSOUND.com", "曲A", "歌手B"},
                      Case{kJoysound, "曲A／歌手B-カラオケ・歌詞検索｜JOYSOUND.com", "曲A", "歌手B"},
                      Case{kJoysound, "曲A／歌手B／編曲C の歌詞", "曲A", "歌手B／編曲C"},
                      Case{kJoysound, "曲A／歌手Bの歌詞 | JOYSOUND.com", "曲A／歌手Bの歌詞", "曲A／歌手Bの歌詞"},
                      Case{kJoysound, "曲A / 歌手B の歌詞 | joysound.COM", "曲A / 歌手B の歌詞", "曲A / 歌手B の歌詞"},
                      Case{kJoysound, "／歌手B の歌詞 JOYSOUND.com", "／歌手B の歌詞", "／歌手B の歌詞"},
                      Case{kJoysound, "JOYSOUND.com", kKept, kKept}));

// ---- anime-song site: the song from the page title, the artist from the snippet ----
constexpr const char* kAnime = "https://mirelune.test/www.jtw.zaq.ne.jp/animesong/1.html";
// The song found in the page title is cut once from the head of the snippet, whatever its letter
// case, and the rest is the artist: "BLUE SKY Band" leaves "Band", and "曲A 歌手B 曲A" leaves "歌手B
// 曲A". With no song to cut, the snippet is just trimmed.
INSTANTIATE_TEST_SUITE_P(AnimeSong, WebSearchCleanerRule,
                         ::testing::Values(Case{kAnime, "曲A - アニメC", "曲A", "歌手B", "曲A 歌手B"},
                                           Case{kAnime, "曲A", "曲A", "歌手B", "曲A 歌手B"},
                                           Case{kAnime, "曲A - アニメC", "曲A", "歌手B", " 歌手B\t"},
                                           Case{kAnime, "曲A - アニメC", "曲A", "歌手B 曲A", "曲A 歌手B 曲A"},
                                           Case{kAnime, "Blue Sky - Anime C", "Blue Sky", "Band", "BLUE SKY Band"},
                                           Case{kAnime, "曲A - アニメC", "曲A", "", ""},
                                           Case{kAnime, " - アニメC", kKept, "曲A 歌手B", " 曲A 歌手B "}));

// ---- Genius ----
constexpr const char* kGenius = "https://genius.com/Band-b-song-a-lyrics";
// The first en dash divides, and the song ends at the first " Lyrics", so "My Lyrics Song Lyrics"
// gives "My". Divided names are capitalised word by word. A plain hyphen is no divider: the
// fallback deletes it with its blanks, giving "Band BSong A".
INSTANTIATE_TEST_SUITE_P(
    Genius, WebSearchCleanerRule,
    ::testing::Values(Case{kGenius, "Band b – song a Lyrics | Genius Lyrics", "Song A", "Band B"},
                      Case{kGenius, "Band B – Song A Lyrics", "Band B – Song A Lyrics", "Band B – Song A Lyrics"},
                      Case{kGenius, "Band B – My Lyrics Song Lyrics | Genius Lyrics", "My", "Band B"},
                      Case{kGenius, "Band B – Song – Part 2 Lyrics | Genius Lyrics", "Song – Part 2", "Band B"},
                      // Only the unescaped bar's second side matches: no groups, so the words are removed.
                      Case{kGenius, "Band B – Song A | Genius Lyrics", "Band B – Song A", "Band B – Song A"},
                      Case{kGenius, "Band B - Song A", "Band BSong A", "Band BSong A"},
                      Case{kGenius, "GENIUS LYRICS", kKept, kKept}));

// ---- LyricWiki: from the page name in the address ----
INSTANTIATE_TEST_SUITE_P(
    LyricWiki, WebSearchCleanerRule,
    ::testing::Values(Case{"https://lyrics.wikia.com/wiki/Band_B:Song_A", "X", "Song A", "Band B"},
                      Case{"https://lyrics.wikia.com/wiki/Gracenote:Band_B:Song_A", "X", "Song A", "Band B"},
                      Case{"https://lyrics.wikia.com/wiki/Band_B:Song:Part_2", "X", "Song:Part 2", "Band B"},
                      Case{"https://lyrics.wikia.com/wiki/Gracenote:Band_B", "X", kKept, "Band B"},
                      Case{"https://lyrics.wikia.com/wiki/:Song_A", "X", "Song A", kKept},
                      Case{"https://lyrics.wikia.com/index.php?title=Band_B:Song%20A", "X", "Song A", "Band B"}));

// ---- Lyrics Search Engine ----
constexpr const char* kAstraweb = "http://lyrics.astraweb.com/display/1/artist/song.html";
// The parts between " - " are read in order, artist then song, and later ones are dropped, so
// "Song - Part 2" ends as "Song". The last row shows that even the site's own name is taken as the
// song when it stands second. A lone part sets the artist and leaves the title.
INSTANTIATE_TEST_SUITE_P(
    LyricsSearchEngine, WebSearchCleanerRule,
    ::testing::Values(Case{kAstraweb, "Lyrics: Band B - Song A - Lyrics Search Engine - Astraweb", "Song A", "Band B"},
                      Case{kAstraweb, "Band B - Song A - Lyrics Search Engine - Astraweb", "Song A", "Band B"},
                      Case{kAstraweb, "LYRICS: Band B - Song A - lyrics search engine - astraweb", "Song A", "Band B"},
                      Case{kAstraweb, "Band B - Song - Part 2 - Lyrics Search Engine - Astraweb", "Song", "Band B"},
                      Case{kAstraweb, "Lyrics: Band B", "Lyrics: Band B", "Band B"},
                      Case{kAstraweb, " - Lyrics Search Engine - Astraweb", kKept, kKept},
                      Case{kAstraweb, " - Song A - Lyrics Search Engine - Astraweb", "Song A", kKept},
                      Case{kAstraweb, "Band B - Lyrics Search Engine - Astraweb - Lyrics Search Engine - Astraweb",
                           "Lyrics Search Engine", "Band B"}));

// ---- Lyrics007 and Sing365 ----
constexpr const char* kSing365 = "http://www.sing365.com/music/lyric.nsf/Song-A-lyrics-Band-B/1";
// The names come from the address or, failing that, from a snippet of the form "... song lyrics by
// ... .Find"; a snippet that stops before "Find" does not count. In the address the last "
// Lyrics/" divides, so an album folder stays with the artist. When neither fits, an ending
// "Lyrics" is cut from the page title and the rest fills both fields.
INSTANTIATE_TEST_SUITE_P(
    Lyrics007, WebSearchCleanerRule,
    ::testing::Values(Case{"https://www.lyrics007.com/Band%20B%20Lyrics/Song%20A%20Lyrics.html", "X", "Song A",
                           "Band B"},
                      Case{"https://www.lyrics007.com/band b Lyrics/song a Lyrics.html", "X", "Song A", "Band B"},
                      Case{"https://www.lyrics007.com/Band B Lyrics/Album C Lyrics/Song A Lyrics.html", "X", "Song A",
                           "Band B Lyrics/Album C"},
                      Case{kSing365, "X", "Song A", "Band B", "Song A song lyrics by Band B. Find more lyrics here"},
                      Case{"https://www.lyrics007.com/Band%20B%20Lyrics/Song%20A.html", "X", "Song A", "Band B",
                           "song a song lyrics by band b.Find"},
                      // From here on neither pattern matches.
                      Case{kSing365, "Song A Lyrics", "Song A", "Song A", "Song A song lyrics by Band B."},
                      Case{kSing365, "Song A lyrics", "Song A", "Song A"}, Case{kSing365, "Song A", kKept, kKept},
                      // The first " Lyrics" is not at the end, though the title ends in it.
                      Case{kSing365, "Song A Lyrics - Band B Lyrics", kKept, kKept},
                      Case{kSing365, " Lyrics", kKept, kKept}));

// ---- Absolute Lyrics ----
constexpr const char* kAbsolute = "https://www.absolutelyrics.com/lyrics/view/band_b/song_a";
// " Lyrics :: " divides, in any letter case, and the artist ends at the next " - " or " Lyrics ::
// ". Without the divider each "Lyrics" is removed, wherever it stands: "Lyrics of Love Lyrics"
// becomes "of Love".
INSTANTIATE_TEST_SUITE_P(
    AbsoluteLyrics, WebSearchCleanerRule,
    ::testing::Values(Case{kAbsolute, "Song A Lyrics :: Band B - Absolute Lyrics", "Song A", "Band B"},
                      Case{kAbsolute, "Song A lyrics :: Band B", "Song A", "Band B"},
                      Case{kAbsolute, "Song A Lyrics :: Band B - Live - Absolute Lyrics", "Song A", "Band B"},
                      Case{kAbsolute, "Song A Lyrics :: Band B Lyrics :: Extra", "Song A", "Band B"},
                      Case{kAbsolute, "Song A Lyrics :: ", "Song A", kKept},
                      Case{kAbsolute, " Lyrics :: Band B", kKept, "Band B"},
                      Case{kAbsolute, "Song A - Absolute Lyrics", "Song A -", "Song A -"},
                      Case{kAbsolute, "Lyrics of Love Lyrics", "of Love", "of Love"},
                      Case{kAbsolute, "ABSOLUTE LYRICS", kKept, kKept}));

// The index document is cut, with its query, from http addresses on the www host. Letter case does
// not matter for the match and is preserved in what remains. A fragment, https or the bare host
// leaves the address as it is.
TEST_F(WebSearchCleanerFrame, KashiGetLyricPageLosesItsIndexDocument) {
  struct {
    const char* url;
    const char* want;
  } const cases[] = {
      {"http://www.kget.jp/lyric/123/index.html", "http://www.kget.jp/lyric/123/"},
      {"http://www.kget.jp/lyric/123/index.html?a=1&b=2", "http://www.kget.jp/lyric/123/"},
      {"HTTP://WWW.KGET.JP/LYRIC/123/INDEX.HTML", "HTTP://WWW.KGET.JP/LYRIC/123/"},
      {"http://www.kget.jp/lyric/123/", "http://www.kget.jp/lyric/123/"},
      {"http://www.kget.jp/lyric/123/index.html#top", "http://www.kget.jp/lyric/123/index.html#top"},
      {"https://www.kget.jp/lyric/123/index.html", "https://www.kget.jp/lyric/123/index.html"},
      {"http://kget.jp/lyric/123/index.html", "http://kget.jp/lyric/123/index.html"},
  };
  // Each address is cleaned with a title that divides into song and artist and with one that has
  // nothing to divide.
  for (const auto& c : cases) {
    // Rewritten whether the title was divided or not.
    for (const char* title : {"曲A/歌手B - 歌詞GET", "曲A"}) {
      LyricsSearchResult hit = Hit(U(c.url), U(title));
      Clean(hit);
      EXPECT_EQ(hit.URL, U(c.want)) << c.url << " " << title;
    }
  }
}

// Neither hit is changed, so the log is what tells the two cases apart: a known site that simply
// has no rule stays silent, and an address that is not recognised is reported.
TEST_F(WebSearchCleanerFrame, SiteWithoutRuleKeepsTheHitAndOnlyAnUnrecognisedOneIsLogged) {
  LyricsSearchResult usen = Hit(U("https://music.usen.com/lyric/12345/"), U("曲A / 歌手B"));
  Clean(usen);
  EXPECT_EQ(usen.Title, U("曲A / 歌手B"));
  EXPECT_EQ(usen.Artist, U(kSnippet));
  EXPECT_TRUE(TakeLog().isEmpty());

  const QString miku = U("https://www5.atwiki.jp/hmiku/pages/1234.html");
  LyricsSearchResult hit = Hit(miku, U("曲A - 初音ミク Wiki"));
  Clean(hit);
  EXPECT_EQ(hit.Title, U("曲A - 初音ミク Wiki"));
  EXPECT_EQ(hit.Artist, U(kSnippet));
  // The whole list is compared, which also proves that one line was written and no more. It
  // carries the address so that the site can be identified.
  EXPECT_EQ(TakeLog(),
            QStringList{U("Checkpoint: Unrecognized lyrics source: ") + miku + U(" (you shouldn't see this!)")});
}

TEST_F(WebSearchCleanerFrame, RuleReadingPastAListIsLoggedAndKeepsWhatItFound) {
  // The address picks the site, and its id "utamap" is what the expected log line starts with.
  const QString url = U("https://www.utamap.com/showkasi.php?surl=k-1");
  detail::ruleOverrideForTest = [](const LyricsSearchResult&, detail::Parts& parts) {
    parts.title = U(" 曲A\t");
    // Index 1 of a one-element list is out of range, so At leaves the rule here and the artist
    // below is not set.
    detail::At(QStringList{U("only")}, 1);
    parts.artist = U("never");
  };
  LyricsSearchResult hit = Hit(url, U("ページの題"));
  Clean(hit);
  // The title found before the failure is still used and goes through the common trimming: " 曲A\t"
  // arrives as "曲A".
  EXPECT_EQ(hit.Title, U("曲A"));
  EXPECT_EQ(hit.Artist, U(kSnippet));
  EXPECT_EQ(hit.URL, url);
  // The message quotes the page title as it was on entry, not the shorter one the rule had already
  // found.
  const QStringList expected{U("Checkpoint: utamap: Failed to parse title: ページの題 (you shouldn't see this!)")};
  EXPECT_EQ(TakeLog(), expected);

  // Failing before anything was set: the hit stays as it came.
  detail::ruleOverrideForTest = [](const LyricsSearchResult&, detail::Parts&) { detail::At(QStringList{}, 0); };
  // The hit is built afresh because the run before replaced its title, and the expected log line
  // quotes the original one.
  hit = Hit(url, U("ページの題"));
  Clean(hit);
  EXPECT_EQ(hit.Title, U("ページの題"));
  EXPECT_EQ(hit.Artist, U(kSnippet));
  EXPECT_EQ(TakeLog(), expected);

  // Any other error goes to the caller, and the common end does not run.
  detail::ruleOverrideForTest = [](const LyricsSearchResult&, detail::Parts& parts) {
    // Set before the throw to show that a rule writes to its parts and not to the hit: the title
    // checked below is still the page title.
    parts.title = U("曲A");
    throw std::runtime_error("broken");
  };
  hit = Hit(url, U("ページの題"));
  EXPECT_THROW(Clean(hit), std::runtime_error);
  EXPECT_EQ(hit.Title, U("ページの題"));
  // An error passed on to the caller is not logged as a failed title as well.
  EXPECT_TRUE(TakeLog().isEmpty());
}

}  // namespace
