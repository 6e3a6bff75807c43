// Every parser against input no site would send on purpose: nothing, pages cut anywhere, binary noise,
// and very large pages built to make a careless scan slow. Run under the sanitizers, the check is
// that each parse ends, touches no memory it should not, and never calls a record without lyrics
// ready.

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <functional>

#include "SiteTest.h"
#include "util/modStr.h"

namespace {

struct Parser {
  const char* name;
  std::function<void(const QByteArray&, Lyrics&)> parse;
  const char* fixture;  // a good input, cut at every byte below
};

QString FirstPhase(QString (*parse)(const QString&, const QByteArray&, Lyrics&), const char* url,
                   const QByteArray& page, Lyrics& r) {
  const QString second = parse(U(url), page, r);
  // A second address is always absolute, on the web.
  EXPECT_TRUE(second.isEmpty() || second.startsWith(U("http://")) || second.startsWith(U("https://")));
  return second;
}

// A first phase run on the page of the given address.
std::function<void(const QByteArray&, Lyrics&)> Page(QString (*parse)(const QString&, const QByteArray&, Lyrics&),
                                                     const char* url) {
  return [parse, url](const QByteArray& b, Lyrics& r) { FirstPhase(parse, url, b, r); };
}

const Parser kParsers[] = {
    {"unknown",
     [](const QByteArray& b, Lyrics& r) {
       EXPECT_TRUE(modQV::ParsePage_unknown(U("https://example.com/"), b, r, QString()).isEmpty());
     },
     "unknown/sjis_meta.html"},
    {"utamap page",
     [](const QByteArray& b, Lyrics& r) {
       FirstPhase(modQV::ParsePage_utamap, "https://www.utamap.com/showkasi.php?surl=1", b, r);
     },
     "utamap/page_sjis.html"},
    {"utamap lyrics", modQV::ParseLyrics_utamap, "utamap/lyrics.txt"},
    {"utanet page",
     [](const QByteArray& b, Lyrics& r) {
       FirstPhase(modQV::ParsePage_utanet, "https://www.uta-net.com/song/1/", b, r);
     },
     "utanet/page.html"},
    {"utanet svg", modQV::ParseLyrics_utanet, "utanet/lyrics.svg"},
    {"listenjapan page",
     [](const QByteArray& b, Lyrics& r) {
       FirstPhase(modQV::ParsePage_listenjapan, "http://www.listen.co.jp/store/artword_1_2.htm", b, r);
     },
     "listenjapan/page.html"},
    {"listenjapan lyrics", modQV::ParseLyrics_listenjapan, "listenjapan/lyrics.html"},
    {"usen lyrics", modQV::ParseLyrics_usen, "usen/lyrics.php"},
    {"mikuwiki source", modQV::ParseLyrics_mikuwiki, "mikuwiki/source.html"},
    {"atwiki markup",
     [](const QByteArray& b, Lyrics& r) { r.LyricsText = modQV::X_AtWikiToString(QString::fromUtf8(b)); },
     "mikuwiki/source.html"},
    {"genius", Page(modQV::ParsePage_genius, "https://genius.com/a-lyrics"), "genius/helper.json"},
    {"joysound", Page(modQV::ParsePage_joysound, "https://www.joysound.com/web/search/song/1"), "joysound/helper.json"},
    {"lyricwiki page", Page(modQV::ParsePage_lyricwiki, "https://lyrics.wikia.com/wiki/A:B"), "lyricwiki/page.html"},
    {"lyricwiki source", modQV::ParseLyrics_lyricwiki, "lyricwiki/raw.txt"},
    {"yahoomusic", Page(modQV::ParsePage_yahoomusic, "https://gyao.yahoo.co.jp/lyrics/Y1/"), "yahoomusic/page.html"},
    {"absolutelyrics print", modQV::ParseLyrics_absolutelyrics, "absolutelyrics/print.html"},
    {"lyricssearchengine", Page(modQV::ParsePage_lyricssearchengine, "http://lyrics.astraweb.com/display/1/a.html"),
     "lyricssearchengine/page_latin1.html"},
    {"sing365", Page(modQV::ParsePage_sing365, "https://www.lyrics007.com/a.html"), "sing365/page.html"},
    {"kashiget", Page(modQV::ParsePage_kashiget, "https://www.kget.jp/lyric/1/"), "kashiget/page.html"},
    {"kashitime", Page(modQV::ParsePage_kashitime, "https://www.kasi-time.com/item-1.html"), "kashitime/page.html"},
    {"utaten", Page(modQV::ParsePage_utaten, "https://utaten.com/lyric/a/"), "utaten/page.html"},
    {"jtotal table", Page(modQV::ParsePage_jtotal, "http://music.j-total.net/a.html"), "jtotal/page_cp932.html"},
    {"jtotal script", Page(modQV::ParsePage_jtotal, "http://www.kashizo.com/a.html"), "kashizo/page_cp932.html"},
    {"gakkime", Page(modQV::ParsePage_gakkime, "https://gakufu.gakki.me/m/data/A.html"), "gakkime/page_sjis.html"},
    {"kashinavi", Page(modQV::ParsePage_kashinavi, "https://kashinavi.com/song_view.html?1"),
     "kashinavi/page_cp932.html"},
    {"evesta", Page(modQV::ParsePage_evesta, "https://lyric.evesta.jp/l1.html"), "evesta/page.html"},
    {"animesong", Page(modQV::ParsePage_animesong, "http://x/"), "animesong/page_cp932.html"},
    {"dispatch",
     [](const QByteArray& b, Lyrics& r) {
       if (!modQV::ParsePage(QString::fromUtf8(b.left(200)), b, r).isEmpty()) modQV::ParseLyrics(b, r);
     },
     "utanet/page.html"},
};

void Check(const Parser& p, const QByteArray& input, const char* what) {
  Lyrics r;
  p.parse(input, r);
  if (r.Ready) {
    EXPECT_FALSE(modStr::SuperTrim(r.LyricsText).isEmpty()) << p.name << ": " << what;
  }
}

QByteArray Noise(qsizetype size, quint32 seed) {
  QRandomGenerator gen(seed);
  QByteArray b(size, Qt::Uninitialized);
  for (char& c : b) c = char(gen.bounded(256));
  return b;
}

// `unit` again and again up to about `size` bytes.
QByteArray Repeat(const QByteArray& unit, qsizetype size) {
  return unit.repeated(size / unit.size() + 1);
}

class HostileInput : public ::testing::TestWithParam<Parser> {
 protected:
  void TearDown() override { sitetest::TakeLog(); }
};

TEST_P(HostileInput, EmptyAndCutAtEveryByte) {
  Check(GetParam(), QByteArray(), "empty");
  const QByteArray good = sitetest::Fixture(GetParam().fixture);
  for (qsizetype n = 0; n < good.size(); ++n) Check(GetParam(), good.left(n), "cut");
}

TEST_P(HostileInput, Binary) {
  for (quint32 seed = 1; seed <= 8; ++seed) Check(GetParam(), Noise(4096 * seed, seed), "noise");
  QByteArray every;
  for (int i = 0; i < 256; ++i) every += char(i);
  Check(GetParam(), every.repeated(64), "every byte value");
  Check(GetParam(), QByteArray(100000, '\0'), "NULs");
}

TEST_P(HostileInput, VeryLarge) {
  const qsizetype size = 2 * 1024 * 1024;
  Check(GetParam(), Noise(size, 99), "large noise");
  Check(GetParam(), Repeat(sitetest::Fixture(GetParam().fixture), size), "fixture repeated");
  // Openings of every marker the parsers look for, none of them closed.
  const char* const openings[] = {"<a href=\"", "<h2", "<td class=\"kasi1\">", "<span id=\"title\"",
                                  "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\">", "<head>", "<script",
                                  "<style", "<!--", "<", "&#", "&#x", "&", "[[", "&a(", "#a(){", "**", "\r\n",
                                  "<title>", "test2=", "<text>", "<svg><g>",
                                  // a link whose closing part never comes
                                  "<a href=\"x\" itemprop=\"composer\">"};
  for (const char* open : openings) Check(GetParam(), Repeat(QByteArray(open), size / 4), open);
  // Charset declarations left open, all on one line, at full size: a search that starts over at each
  // one takes minutes here.
  for (const char* open : {"<META http-equiv=\"Content-Type\" content=\"text/html; charset=",
                           "<META name='Content-Type' content='text/html; charset=\" "})
    Check(GetParam(), Repeat(QByteArray(open), size) + "\">", open);
  // Markers of the helper sites, LyricWiki, Yahoo! Music, the English and the other Japanese sites: each
  // repeated (a quadratic scan shows at this size already), then all of them in turn at full size.
  const char* const later[] = {"{\"title\":\"",
                               "<link rel=\"canonical\" href=\"",
                               "<lyrics>",
                               "{{ruby|",
                               "{{",
                               "''",
                               "</dt>",
                               "</dd>",
                               "<tr>",
                               "</tr>",
                               "</td></tr>",
                               "<th>",
                               "\xe3\x80\x80</td>",
                               "<span class=\"rt\">",
                               "hp_d00(\"",
                               "\\x",
                               "<!--HPSTART-->",
                               "\x81\x40",
                               "\x81\x75",
                               "</p>",
                               "<br>",
                               "<PRE>",
                               "\x81\x5e",
                               "\r\n\r\n",
                               "var lyrics = '"};
  QByteArray inTurn;
  for (const char* open : later) {
    Check(GetParam(), Repeat(QByteArray(open), size / 32), open);
    inTurn += open;
  }
  Check(GetParam(), Repeat(inTurn, size / 4), "later markers in turn");
  // Each wiki plugin removed joins the text around it into the next one.
  Check(GetParam(), Repeat("&", size / 8) + Repeat("a()", size / 8), "plugins formed one by one");
}

INSTANTIATE_TEST_SUITE_P(AllParsers, HostileInput, ::testing::ValuesIn(kParsers),
                         [](const ::testing::TestParamInfo<Parser>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
