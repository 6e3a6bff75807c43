#include <gtest/gtest.h>

#include <QDirIterator>
#include <random>

#include "GenericExtractorSteps.h"
#include "SiteTest.h"
#include "util/TextCodec.h"

namespace {
using sitetest::Fixture;

Lyrics Extract(const QByteArray& page, const QString& contentType = QString()) {
  Lyrics r;
  EXPECT_TRUE(modQV::ParsePage_unknown(U("https://example.com/x"), page, r, contentType).isEmpty());
  return r;
}

const char kBody[] = "朝が来る前に\nまだ眠る街へ\n信号を 送る  です";

TEST(GenericExtractor, EachWayOfTellingTheEncoding) {
  const struct {
    const char* fixture;
    const char* lyrics;
  } cases[] = {
      {"unknown/sjis_meta.html", "朝が来る前に\nまだ眠る街へ\n信号を 送る  です\n\n①～"},
      {"unknown/utf8_short.html", nullptr},   // the short form of today's HTML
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

// A page with a title and one line of text in `encoding`, declared as `declaration` gives it (%1 the
// name) in its head.
QByteArray DeclaredPage(const QString& declaration, const char* name, const QString& text, const char* encoding) {
  const QString head = declaration.contains(u"%1") ? declaration.arg(QLatin1String(name)) : declaration;
  const QString page = U("<html><head>") + head + U("<title>") + text + U("</title></head><body><div>") + text +
                       U("</div></body></html>");
  return TextCodec::Encode(page, encoding);
}

// Every form HTML gives a declaration, the Content-Type pattern's among them, and the charset of the
// answer, for each encoding: texts of kanji only and of Latin letters only have no misread kana to
// tell them by.
TEST(GenericExtractor, ReadsTheEncodingThatAnyFormOfDeclarationNames) {
  const QString forms[] = {
      U("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">"),
      U("<meta charset=\"%1\">"),
      U("<meta charset='%1' />"),
      U("<META CHARSET=%1>"),
      U("<meta content=\"text/html; charset=%1\" http-equiv=\"Content-Type\">"),
      U("<meta content='text/html;charset=%1' name='viewport' http-equiv='content-type'>"),
      U("<meta http-equiv=Content-Type content=\"text/html; charset=%1\">"),
      QString(),  // the answer's Content-Type alone
  };
  const struct {
    const char* name;
    const char* encoding;
    const char8_t* text;
  } cases[] = {
      {"utf-8", TextCodec::kUTF8, u8"Don’t Stop — café"},
      {"UTF-8", TextCodec::kUTF8, u8"漢字詩歌"},
      {"shift_jis", TextCodec::kShiftJIS, u8"漢字詩歌"},
      {"Windows-31J", TextCodec::kShiftJIS, u8"夜明けのプロトコル"},
      {"euc-jp", TextCodec::kEUCJP, u8"漢字詩歌"},
      {"EUC-JP", TextCodec::kEUCJP, u8"夜明けのプロトコル"},
      {"iso-2022-jp", TextCodec::kISO2022JP, u8"漢字詩歌"},
      {"windows-1252", TextCodec::kWindows1252, u8"Don’t Stop — café"},
      // Read as windows-1252, as browsers read it: the curly quote is its byte 0x92.
      {"iso-8859-1", TextCodec::kWindows1252, u8"Don’t Stop — café"},
  };
  for (const QString& form : forms)
    for (const auto& c : cases) {
      const QString text = U(c.text);
      const QString contentType = form.isNull() ? U("text/html; charset=") + QLatin1String(c.name) : U("text/html");
      const Lyrics r = Extract(DeclaredPage(form, c.name, text, c.encoding), contentType);
      EXPECT_EQ(r.Title, text) << form.toStdString() << " " << c.name;
      EXPECT_EQ(r.LyricsText, text) << form.toStdString() << " " << c.name;
    }
}

// The Content-Type pattern is heeded first, with its own rules for the Japanese names; then the
// answer's charset, then a meta element of another form. A name that no converter knows is passed
// over; a page with nothing else is left to the guess, one that declares nothing is read as Windows-31J.
TEST(GenericExtractor, WhichDeclarationIsHeeded) {
  const QString kanji = U("漢字詩歌");
  const QString kana = U("夜明けのプロトコル");
  const QString western = U("Über “quoted” naïve");
  const QString pattern = U(R"(<meta http-equiv="Content-Type" content="text/html; charset=%1">)");
  const QString meta = U(R"(<meta charset="%1">)");
  const struct {
    const char* what;
    QByteArray page;
    const char* contentType;
    QString lyrics;
  } cases[] = {
      {"the pattern over the answer", DeclaredPage(pattern, "Shift_JIS", kanji, TextCodec::kShiftJIS),
       "text/html; charset=utf-8", kanji},
      {"the pattern further on over a meta element before it",
       DeclaredPage(meta + pattern.arg(U("EUC-JP")), "utf-8", kanji, TextCodec::kEUCJP), "", kanji},
      {"a name outside the pattern's rules to the guess, the answer unheeded",
       DeclaredPage(pattern, "shift-jis", kana, TextCodec::kEUCJP), "text/html; charset=utf-8", kana},
      {"the answer over a meta element", DeclaredPage(meta, "utf-8", kanji, TextCodec::kEUCJP),
       "text/html; charset=EUC-JP", kanji},
      {"an unknown answer passed over", DeclaredPage(meta, "EUC-JP", kanji, TextCodec::kEUCJP),
       "text/html; charset=x-nonsense", kanji},
      {"a charset in quotes", DeclaredPage(QString(), "", kanji, TextCodec::kEUCJP), "text/html; charset=\"euc-jp\"",
       kanji},
      {"a name of the pattern no codec knows passed over for the answer",
       DeclaredPage(pattern, "x-nonsense", western, TextCodec::kWindows1252), "text/html; charset=ISO-8859-1", western},
      {"a name of the pattern no codec knows passed over for a meta element",
       DeclaredPage(meta + pattern.arg(U("bogus")), "windows-1252", western, TextCodec::kWindows1252), "", western},
      {"an unknown meta name to the guess", DeclaredPage(meta, "bogus", kana, TextCodec::kEUCJP), "", kana},
      {"an unknown answer to the guess", DeclaredPage(QString(), "", kana, TextCodec::kEUCJP), "text/html; charset=??",
       kana},
      {"an encoding that does not read ASCII as ASCII to the guess",
       DeclaredPage(meta, "ebcdic-cp-us", kana, TextCodec::kEUCJP), "", kana},
      {"a UTF-16 name in a meta element as UTF-8", DeclaredPage(meta, "utf-16", kanji, TextCodec::kUTF8), "", kanji},
      {"a commented-out declaration",
       DeclaredPage(U("<!-- <meta charset=\"shift_jis\"> -->") + meta, "utf-8", kanji, TextCodec::kUTF8), "", kanji},
      {"nothing declared", DeclaredPage(QString(), "", kanji, TextCodec::kShiftJIS), "text/html", kanji},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Extract(c.page, QString::fromLatin1(c.contentType)).LyricsText, c.lyrics) << c.what;
}

// A Western page in the declaration pages before HTML5 carry, alone or with the server's word on it,
// reads as written: the name is honoured before any guess, the curly quotes as windows-1252's (as
// browsers read ISO-8859-1), and the declaration in the page comes before the answer's.
TEST(GenericExtractor, AWesternPageInTheContentTypeDeclarationReadsAsWritten) {
  const QByteArray latin1 = Fixture("unknown/western_http_equiv.html");
  QByteArray windows1252 = latin1;
  windows1252.replace("iso-8859-1", "windows-1252");
  const struct {
    const QByteArray& page;
    const char* contentType;
  } cases[] = {
      {latin1, ""},      {latin1, "text/html; charset=ISO-8859-1"},        {latin1, "text/html; charset=utf-8"},
      {windows1252, ""}, {windows1252, "text/html; charset=windows-1252"},
  };
  for (const auto& c : cases) {
    const Lyrics r = Extract(c.page, QString::fromLatin1(c.contentType));
    EXPECT_EQ(r.Title, U("Café déjà vu")) << c.contentType;
    EXPECT_EQ(r.LyricsText, U("Über the bridge, a “quoted” naïve song\nÇa va, Zoë – it’s fine")) << c.contentType;
  }
}

// The signs of misread UTF-8 are kanji of their own: a page whose bytes are no UTF-8 keeps them.
TEST(GenericExtractor, KanjiThatLookLikeMisreadUTF8StayWhenThePageIsNoUTF8) {
  const QString text = U("縺れた糸を繰る");
  const QString pattern = U(R"(<meta http-equiv="Content-Type" content="text/html; charset=%1">)");
  EXPECT_EQ(Extract(DeclaredPage(pattern, "Shift_JIS", text, TextCodec::kShiftJIS)).LyricsText, text);
  EXPECT_EQ(Extract(DeclaredPage(pattern, "unknown", text, TextCodec::kEUCJP)).LyricsText, text);
  EXPECT_EQ(Extract(DeclaredPage(QString(), "", text, TextCodec::kShiftJIS)).LyricsText, text);
}

// A page declared Shift_JIS whose bytes are UTF-8 is read as UTF-8 wherever its first sign falls among
// the characters looked at together; kanji that only share the signs' high byte are no sign.
TEST(GenericExtractor, MisreadUTF8IsSeenWhereverItsFirstSignFalls) {
  const QString pattern = U(R"(<meta http-equiv="Content-Type" content="text/html; charset=%1">)");
  for (int padding = 0; padding < 40; ++padding) {
    const QString kana = QString(padding, u'a') + U("です");
    EXPECT_EQ(Extract(DeclaredPage(pattern, "Shift_JIS", kana, TextCodec::kUTF8)).LyricsText, kana) << padding;
    const QString kanji = QString(padding, u'a') + U("繁繊纂");
    EXPECT_EQ(Extract(DeclaredPage(pattern, "Shift_JIS", kanji, TextCodec::kShiftJIS)).LyricsText, kanji) << padding;
  }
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
