#include <gtest/gtest.h>

#include <QDirIterator>
#include <random>

#include "GenericExtractorSteps.h"
#include "SiteTest.h"
#include "util/TextCodec.h"

namespace {
using sitetest::Fixture;

Lyrics Extract(const QByteArray& page) {
  Lyrics r;
  EXPECT_TRUE(modQV::ParsePage_unknown(U("https://example.com/x"), page, r).isEmpty());
  return r;
}

const char kBody[] = "朝が来る前に\nまだ眠る街へ\n信号を 送る  です";

TEST(GenericExtractor, EachWayOfTellingTheEncoding) {
  const struct {
    const char* fixture;
    const char* lyrics;
  } cases[] = {
      {"unknown/sjis_meta.html", "朝が来る前に\nまだ眠る街へ\n信号を 送る  です\n\n①～"},
      {"unknown/utf8_short.html", nullptr},   // no declaration: UTF-8 told by its misread kana
      {"unknown/eucjp_x.html", nullptr},      // "x-euc-jp" counts as EUC-JP
      {"unknown/iso2022jp.html", nullptr},    // converted before anything reads it
      {"unknown/eucjp_guess.html", nullptr},  // "shift-jis" matches no name: guessed
  };
  for (const auto& c : cases) {
    const Lyrics r = Extract(Fixture(c.fixture));
    EXPECT_EQ(r.Title, U("夜明けの&プロトコル")) << c.fixture;
    EXPECT_EQ(r.LyricsText, c.lyrics ? U(c.lyrics) : U(kBody)) << c.fixture;
    EXPECT_EQ(r.Artist, U("Unknown"));
    EXPECT_TRUE(r.Credit.isEmpty());
    EXPECT_FALSE(r.FixedWidth);
    EXPECT_TRUE(r.Ready) << c.fixture;
  }
}

TEST(GenericExtractor, UndeclaredUTF8WithoutKanaIsReadAsCodePage932) {
  const QByteArray page = QString(U("<p>漢字</p>")).toUtf8();
  EXPECT_EQ(Extract(page).LyricsText, TextCodec::Decode(QByteArray("漢字"), TextCodec::kShiftJIS));
}

TEST(GenericExtractor, MarkupRules) {
  const struct {
    const char* page;
    const char* title;
    const char* lyrics;
  } cases[] = {
      // A head with attributes is not removed: its title stays in the text.
      {"<head lang=\"ja\"><title>T</title></head>x", "T", "Tx"},
      // A title over two lines is not found.
      {"<title>A\nB</title>x", "", "A\nBx"},
      {"<title>A\r\n<TITLE>B</title><title>C</title>", "B</title><title>C", "A\nBC"},
      // Blocks: at least one character inside, the nearest closing tag, one kind after the other.
      {"<head></head>x</head>y", "", "y"},
      {"<SCRIPT>a", "", "a"},
      {"<style>a<script>b</style>c</script>d", "", "ad"},
      {"a<br>b", "", "a\nb"},
      {"a<br/>b", "", "ab"},
      {"a<br><br><br>b", "", "a\nb"},
      {"a<br><br><br><br>b", "", "a\n\nb"},
      {"a<br><br><br><br><br>b", "", "a\nb"},
      {"a<br><br><br><br><br><br>b", "", "a\n\nb"},
      {"a   b    c", "", "a bc"},
      {"a&nbsp;&nbsp;b", "", "a  b"},
      {"a\r\n \r\nb", "", "a\nb"},
  };
  for (const auto& c : cases) {
    const Lyrics r = Extract(QByteArray(c.page));
    EXPECT_EQ(r.Title, U(c.title)) << c.page;
    EXPECT_EQ(r.LyricsText, U(c.lyrics)) << c.page;
  }
}

TEST(GenericExtractor, PageWithoutTextIsAFailedParse) {
  sitetest::TakeLog();
  const Lyrics r = Extract(QByteArray("<html><head><title>T</title></head><body> </body></html>"));
  EXPECT_EQ(r.Title, U("T"));
  EXPECT_FALSE(r.Ready);
  EXPECT_EQ(sitetest::TakeLog(), QStringList{U("Error: Unknown site: Failed to parse (format changed)")});
}

// The one-pass code against the plain steps, on every fixture page (any site's, read as declared
// UTF-8 so that the decoding is not in question) and on markup that trips a shortcut: letters that
// fold to ASCII only under Unicode rules, blocks whose removal forms the next kind, tags cut by
// line ends.
TEST(GenericExtractor, GivesWhatThePlainStepsGive) {
  QList<QPair<QString, QString>> pages;  // name, text
  QDirIterator it(QStringLiteral(QV_FIXTURES_DIR "/sites"), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QByteArray bytes = testsupport::ReadFixture(QDir(QStringLiteral(QV_FIXTURES_DIR)).relativeFilePath(path));
    const char* guess = TextCodec::GuessJapanese(bytes);
    pages.append({path, TextCodec::Decode(bytes, guess ? guess : TextCodec::kUTF8)});
  }
  ASSERT_FALSE(pages.isEmpty()) << "no fixture pages found";
  for (const char* crafted :
       {"a<ſcript>x</script>b<SCRİPT>y</SCRİPT>c", "a</blocKquote>b</bloc\u212Aquote>c",
        "a<scr<head>x</head>ipt>y</script>b", "a<sty<script>x</script>le>y</st<head>z</head>yle>b",
        "<head><title>T</title></head><HEAD>x</head></HEAD>y", "<script>a</script></script>b<script></script>c",
        "a<!-- <br> -->b<br\r\n>c<BR />d</P\r>e\r\r\n\n", "\t<title>A</TITLE>x</title>\n<title>B</title>",
        "<style>a</style", "<script>", "<"}) {
    const QString text = QString::fromUtf8(crafted);
    pages.append({text, text});
  }
  const QByteArray declaration = R"(<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">)";
  for (const auto& [name, text] : pages) {
    const Lyrics r = Extract(declaration + text.toUtf8());
    const QString read = QString::fromUtf8(declaration) + text;
    EXPECT_EQ(r.Title, genericsteps::PlainTitle(read)) << name.toStdString();
    EXPECT_EQ(r.LyricsText, genericsteps::PlainBody(read)) << name.toStdString();
  }
}

// The same on pages drawn at random from the pieces the steps look at, so that each step meets what
// the ones before it made or left: tags cut by comments, line ends and line-break tags, comments in
// tags, tags or comments left open, blanks and line ends that meet once tags are gone.
TEST(GenericExtractor, RandomMarkupGivesWhatThePlainStepsGive) {
  const QStringList pieces{
      U("<"),      U(">"),        U("<!--"),    U("-->"),           U("-"),         U("!"),      U("<br>"),
      U("<BR />"), U("</div>"),   U("</P>"),    U("</blockquote>"), U("\r"),        U("\n"),     U("\r\n"),
      U("\t"),     U(" "),        U("  "),      U("<script>"),      U("</SCRIPT>"), U("<head>"), U("</head>"),
      U("<style"), U("</style>"), U("<title>"), U("</title>"),      U("a"),         U("歌"),     U("&amp;"),
      U("&nbsp;"), U("<b>"),      U("</b>")};
  const QByteArray declaration = R"(<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">)";
  std::mt19937 random(4321);
  for (int i = 0; i < 4000; ++i) {
    QString text;
    for (int n = int(random() % 30); n > 0; --n) text += pieces[qsizetype(random() % pieces.size())];
    const Lyrics r = Extract(declaration + text.toUtf8());
    const QString read = QString::fromUtf8(declaration) + text;
    ASSERT_EQ(r.LyricsText, genericsteps::PlainBody(read)) << text.toStdString();
    ASSERT_EQ(r.Title, genericsteps::PlainTitle(read)) << text.toStdString();
  }
}

// The page is decoded a piece at a time: characters cut by a piece's end, and the first sign of
// misread UTF-8 far into the page.
TEST(GenericExtractor, DecodingInPiecesKeepsEveryCharacter) {
  const QString tail = U("です漢字");
  for (const int padding : {8190, 8191, 8192, 8193, 20001}) {
    const QString text = QString(padding, u'a') + tail;
    // Whole texts compared, the padding left out of a failure's message.
    EXPECT_TRUE(Extract(TextCodec::Encode(text, TextCodec::kShiftJIS)).LyricsText == text) << padding;
    EXPECT_TRUE(Extract(text.toUtf8()).LyricsText == text) << padding;
  }
}

}  // namespace
