#include <gtest/gtest.h>

#include <random>

#include "SiteTest.h"
#include "sites/SiteParsing.h"
#include "util/modStr.h"

namespace {
using sitetest::Fixture;

using sitetest::TakeLog;

TEST(UtaNet, SongPageAndSvgLyrics) {
  const sitetest::Download d = sitetest::RunPhases(U("https://www.uta-net.com/song/98765/"),
                                                   Fixture("utanet/page.html"), Fixture("utanet/lyrics.svg"));
  EXPECT_EQ(d.secondAddress,
            U("https://www.uta-net.com/user/phplib/svg/showkasi.php?ID=98765&WIDTH=560&HEIGHT=861&t="));
  const Lyrics& r = d.record;
  EXPECT_EQ(r.Title, U("夜明けのプロトコル"));
  EXPECT_EQ(r.Artist, U("架空バンド"));
  EXPECT_EQ(r.Credit, U("歌手　架空バンド\n作詞　山田 花子\n作曲　鈴木 一郎"));
  // An empty text element is an empty line; no line end after the last.
  EXPECT_EQ(r.LyricsText, U("朝が来る前に\n\n信号を送る & 待つ"));
  EXPECT_EQ(r.Source, U("歌ネット"));
  EXPECT_TRUE(r.Ready);
}

TEST(UtaNet, SongIdFromTheQueryFirst) {
  Lyrics r;
  EXPECT_EQ(modQV::ParsePage_utanet(U("https://www.uta-net.com/user/phplib/view.php?ID=4242"), QByteArray(), r),
            U("https://www.uta-net.com/user/phplib/svg/showkasi.php?ID=4242&WIDTH=560&HEIGHT=861&t="));
}

TEST(UtaNet, CreditLinesOnlyForWhatThePageNames) {
  Lyrics r;
  modQV::ParsePage_utanet(U("https://www.uta-net.com/song/1/"),
                          QByteArray("<h2>T</h2><a href=\"/a/\" itemprop=\"byArtist\">A</a>"
                                     "<a href=\"/c/\" itemprop=\"composer\">C</a>"),
                          r);
  EXPECT_EQ(r.Credit, U("歌手　A\n作曲　C"));
  modQV::ParsePage_utanet(U("https://www.uta-net.com/song/1/"), QByteArray("<h2>T</h2>"), r);
  EXPECT_EQ(r.Credit, QString());
}

// The page's fields are cut as the case-blind patterns below cut them (group 2 of the first match,
// "." stopping at CR and LF) in the page read as UTF-8: pages built from the pieces that make them
// differ, first a table, then many drawn at random, among them bytes that are not UTF-8.
TEST(UtaNet, FieldsAreCutAsTheSitesPatternsCutThem) {
  auto link = [](const char* prop) {
    return QStringLiteral(R"re(<a href="(.+?)"\s+itemprop="%1">(.+?)</a>)re").arg(QLatin1String(prop));
  };
  auto check = [&](const QByteArray& page) {
    const QString text = QString::fromUtf8(page);
    Lyrics r;
    modQV::ParsePage_utanet(U("https://www.uta-net.com/song/1/"), page, r);
    auto field = [&](const QString& pattern) {
      return modStr::RemoveHTMLTags(modStr::DecodeHTMLCharRef(modStr::RegExSearch(text, pattern, 2)));
    };
    const QString artist = field(link("byArtist")), lyricist = field(link("lyricist")),
                  composer = field(link("composer"));
    QString credit;
    if (!artist.isEmpty()) credit += SiteParsing::CreditLine(U("歌手"), artist) + u'\n';
    if (!lyricist.isEmpty()) credit += SiteParsing::CreditLine(U("作詞"), lyricist) + u'\n';
    if (!composer.isEmpty()) credit += SiteParsing::CreditLine(U("作曲"), composer) + u'\n';
    const std::string where = page.toPercentEncoding(" <>\"/=&;").toStdString();
    EXPECT_EQ(r.Title, modStr::DecodeHTMLCharRef(modStr::RegExSearch(text, U("<h2(.*?)>(.+?)</h2>"), 2))) << where;
    EXPECT_EQ(r.Artist, artist) << where;
    EXPECT_EQ(r.Credit, modStr::SuperTrim(credit)) << where;
  };
  const char* const table[] = {
      // A quote inside the address, blanks and lines between the address and the property.
      R"(<a href="/a/" x"  itemprop="byArtist">A</a>)",
      "<a href=\"/a/\"\r\n\t\v\f itemprop=\"byArtist\">A</a>",
      // The first opening of the line owns the match; an empty address or name is none.
      R"(<a href="/x/">X</a> <a href="/a/" itemprop="byArtist">A</a>)",
      R"(<a href="" itemprop="byArtist">A</a><a href="/b/" itemprop="byArtist"></a>)",
      R"(<a href="" itemprop="byArtist">A</a> <a href="/b/" itemprop="byArtist">B</a>)",
      // The name ends at the first closing of its own line; none there, the next property is tried.
      "<a href=\"/a/\" itemprop=\"byArtist\">A\n</a><a href=\"/b/\" itemprop=\"byArtist\">B</a></a>",
      "<a href=\"/a/\"\nitemprop=\"byArtist\">A</a>",
      "<a href=\"/a/\n\" itemprop=\"byArtist\">A</a>",
      // Letters in either case, the long s and the Kelvin sign among them.
      R"(<A HREF="/a/" ITEMPROP="BYARTIST">A</A><h2 CLASS="k">T</H2>)",
      "<a href=\"/a/\" itemprop=\"byArti\u017Ft\">A</a><a href=\"/c/\" itemprop=\"compo\u017Fer\">C</a>",
      // Titles: the first ">" after the opening, the first closing a character later, on one line.
      "<h2 class=\"a>b\">T</h2>",
      "<h2></h2></h2>",
      "<h2>\nT</h2><h2>U</h2>",
      "<h2>T</h2 <h2>U</h2>",
      "<h2 x>T\r</h2>\n<h2>U</h2>V</h2>",
      "<h2>&amp;lt;</h2>",
      // Names with mark-up and references; a lyricist the page lacks.
      R"(<a href="/a/" itemprop="byArtist"><b>A&amp;B</b></a><a href="/c/" itemprop="composer">C</a>)",
      // Bytes that are no UTF-8 next to the marks: each is a character of its own, in a name or not.
      "<h2>\xFF</h2><a href=\"\xC5\" itemprop=\"byArtist\">\xE2\x84</a>",
      "<h2\xE2>\xC5</h2><a href=\"/\" itemprop=\"lyrici\xC5t\">L</a>",
      "<a href=\"/\" itemprop=\"compo\xC5\xBF\xBF"
      "er\">C</a><a href=\"/\" itemprop=\"compo\xE2\x84\xAA"
      "er\">D</a>",
      "<a href=\"/\"\xC2\xA0itemprop=\"byArtist\">A</a>\xF0\x9F\x8E\xB5<h2>\xF0\x9F\x8E\xB5</h2>",
  };
  for (const char* page : table) check(QByteArray(page));

  const QStringList pieces{U("<a href=\""),
                           U("\""),
                           U(" "),
                           U("\n"),
                           U("\r\n"),
                           U("\t"),
                           U("itemprop=\"byArtist\">"),
                           U("ITEMPROP=\"lyricist\">"),
                           U("itemprop=\"compo\u017Fer\">"),
                           U("</a>"),
                           U("</A>"),
                           U("<h2"),
                           U("<H2 id=\"t\">"),
                           U(">"),
                           U("</h2>"),
                           U("x"),
                           U("歌"),
                           U("&amp;"),
                           U("<b>")};
  const QByteArray bytes[] = {"\xC5", "\xBF", "\xE2\x84", "\xFF", "\xF0\x9F\x8E\xB5"};
  std::mt19937 random(1234);
  for (int i = 0; i < 4000; ++i) {
    QByteArray page;
    for (int n = int(random() % 24); n > 0; --n) {
      const size_t k = random() % (pieces.size() + std::size(bytes));
      page += k < size_t(pieces.size()) ? pieces[qsizetype(k)].toUtf8() : bytes[k - pieces.size()];
    }
    check(page);
  }
}

TEST(UtaNet, BrokenSvgLeavesTheRecordNotReady) {
  TakeLog();
  Lyrics r;
  r.Title = U("kept");
  modQV::ParseLyrics_utanet(QByteArray("<svg><g><text>line</g></svg>"), r);
  EXPECT_FALSE(r.Ready);
  EXPECT_TRUE(r.LyricsText.isEmpty());
  EXPECT_EQ(r.Title, U("kept"));
  const QStringList log = TakeLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(U("Error: Failed to parse Utanet SVG: "))) << log[0].toStdString();
}

TEST(UtaNet, SvgWithoutTextLinesIsAFailedParse) {
  TakeLog();
  Lyrics r;
  modQV::ParseLyrics_utanet(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><g></g></svg>"), r);
  EXPECT_FALSE(r.Ready);
  EXPECT_EQ(TakeLog(), QStringList{U("Error: Utanet: Failed to parse (format changed)")});
}

}  // namespace
