/*
 * Pins how modStr searches and replaces with regular expressions, strips markup, decodes character
 * references and bytes, and turns titles into file names. The tables of cases print the input on a
 * mismatch, so a failing row can be found by its text. Expected values are mostly written out by
 * hand, but the random test takes them from DecodeHTMLCharRefStepwise, which makes that function
 * the reference for DecodeHTMLCharRef. Each test hands its whole input to the helper it checks, so
 * the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <random>

#include "support/QtGTest.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

using namespace modStr;

namespace {

// Element 0 stays empty so that an index equals its group number. No match and a match without
// groups both give one empty element, so a caller cannot tell them apart from the list.
TEST(ModStrRegex, SearchGivesGroupsOfTheFirstMatch) {
  EXPECT_EQ(RegExSearch(U("歌（ライブ）"), U("^(.+?)（(.+?)）$")), (QStringList{"", U("歌"), U("ライブ")}));
  EXPECT_EQ(RegExSearch(U("歌"), U("^(.+?)（(.+?)）$")), QStringList{QString()});
  EXPECT_EQ(RegExSearch(U("abc"), U("b")), QStringList{QString()});  // no groups: one empty element
  // The three-argument form returns one group as text and, like the list form, gives an empty text
  // for a group that does not exist. Matching ignores case, so "Title" finds "title".
  EXPECT_EQ(RegExSearch(U("title: ABC"), U("Title: (\\w+)"), 1), U("ABC"));
  EXPECT_EQ(RegExSearch(U("ab"), U("(a)(b)"), 3), QString());
  EXPECT_EQ(RegExSearch(U("xy"), U("(a)"), 1), QString());
  EXPECT_EQ(RegExSearch(U("b"), U("(a)?(b)")), (QStringList{"", "", "b"}));  // a group that took no part
  EXPECT_EQ(RegExSearch(U("次の 20 件に続く"), U("次の (\\d\\d?) 件に続く"), 1), U("20"));
}

TEST(ModStrRegex, LineEndsDifferPerHelper) {
  // Search: CR, LF and CRLF all end a line; "." never crosses one.
  EXPECT_EQ(RegExSearch(U("x\ry"), U("^(y)$"), 1), U("y"));
  EXPECT_EQ(RegExSearch(U("x\r\ny"), U("(x.y)"), 1), QString());
  EXPECT_EQ(RegExSearch(U("ab\r\n"), U("(b)$"), 1), U("b"));
  // Replace: only LF ends a line, so a CR is an ordinary character.
  EXPECT_EQ(RegExReplace(U("a\rb\nc"), U("^b"), U("X")), U("a\rb\nc"));
  // The LF before "c" starts a line, while the CR before "b" in the line above does not.
  EXPECT_EQ(RegExReplace(U("a\rb\nc"), U("^c"), U("X")), U("a\rb\nX"));
  EXPECT_EQ(RegExReplace(U("a\rb"), U("a.b"), U("X")), U("X"));
  EXPECT_EQ(RegExReplace(U("a\nb"), U("a.b"), U("X")), U("a\nb"));
}

TEST(ModStrRegex, ReplaceAllWithGroupReferences) {
  EXPECT_EQ(RegExReplace(U("a<BR>b< / br >c<p/>d"), U("<\\s*/?\\s*(br|p)\\s*/?\\s*>"), NL), U("a\nb\nc\nd"));
  // [\w\W] takes any character, line breaks included, where "." would stop at the LF between 1 and
  // 2.
  EXPECT_EQ(RegExReplace(U("x<script a>1\n2</SCRIPT>y"), U("<SCRIPT([\\w\\W]+?)</SCRIPT>"), QString()), U("xy"));
  EXPECT_EQ(RegExReplace(U("k=v; k2=v2"), U("(\\w+)=(\\w+)"), U("$2=\\1")), U("v=k; v2=k2"));
  // A reference to a group the pattern lacks inserts nothing, while a backslash before a letter
  // and a lone final "$" are copied as they stand.
  EXPECT_EQ(RegExReplace(U("ab"), U("(a)"), U("[$9]\\x$")), U("[]\\x$b"));
  EXPECT_EQ(RegExReplace(U("unchanged"), U("zz"), U("y")), U("unchanged"));
  // Case is ignored for full-width letters too, not just for ASCII.
  EXPECT_EQ(RegExReplace(U("ＡＢ"), U("ａ"), U("x")), U("xＢ"));
}

TEST(ModStrRegex, BadPatternRaises) {
  EXPECT_THROW(RegExSearch(U("x"), U("(")), RegExPatternError);
  EXPECT_THROW(RegExReplace(U("x"), U("[a"), U("")), RegExPatternError);
  // The markers of RemoveBetween are patterns themselves, so a malformed one raises the same error
  // as a direct search.
  EXPECT_THROW(RemoveBetween(U("x"), U("["), U("x")), RegExPatternError);
  try {
    RegExReplace(U("x"), U("a)"), U(""));
  } catch (const RegExPatternError& e) {
    EXPECT_EQ(e.pattern, U("a)"));
    EXPECT_FALSE(e.message.isEmpty());
  }
}

// A comment must go as one unit before single tags do: removing tags first would take "<!-- <b>"
// and leave the "x" behind. A tag needs at least one character between its brackets, so "<>"
// stays, but "<>>" goes because its inner ">" counts as that character. References are left
// undecoded.
TEST(ModStrMarkup, RemoveHTMLTags) {
  const std::pair<const char*, const char*> cases[] = {
      {"a<!-- <b>x</b> -->b<br>c", "abc"},
      {"1 < 2 and 3 > 0", "1  0"},
      {"a<>b", "a<>b"},
      {"a<>>b", "ab"},
      {"a<span\nclass=x>b</span>", "ab"},
      {"a<!--\nmulti\n-->b", "ab"},
      {"a<!-- open", "a<!-- open"},  // neither the comment nor the tag is closed
      {"x < y", "x < y"},
      {"&amp;<i>歌</i>", "&amp;歌"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(RemoveHTMLTags(U(in)), U(out)) << in;
}

// Both markers and the text between them become a single space, which keeps neighbouring words
// apart. "Song (TV size)" therefore ends in two spaces: the one before the bracket and the one put
// in.
TEST(ModStrMarkup, RemoveBetween) {
  EXPECT_EQ(RemoveBetween(U("(a)"), U("\\("), U("\\)")), U(" "));
  EXPECT_EQ(RemoveBetween(U("a(b"), U("\\("), U("\\)")), U("a(b"));
  EXPECT_EQ(RemoveBetween(U("Song (TV size)"), U("\\("), U("\\)")), U("Song  "));
  EXPECT_EQ(RemoveBetween(U("歌＜Live\nver＞だ"), U("＜"), U("＞")), U("歌 だ"));
  EXPECT_EQ(RemoveBetween(U("A-x-B-y-C"), U("-"), U("-")), U("A B C"));
}

// Numeric references are decoded repeatedly, named ones once afterwards. "&#38;#38;#38;#65;"
// becomes "&#38;#38;#65;", then "&#38;#65;", "&#65;" and "A", whereas "&amp;quot;" stops at
// "&quot;". Five decimal or four hexadecimal digits are accepted and one more leaves the text
// alone. Zero and surrogate values turn into U+FFFD.
TEST(ModStrMarkup, DecodeHTMLCharRef) {
  const std::pair<const char*, const char*> cases[] = {
      {"&#12354;", "あ"},
      {"&#x3042;", "あ"},
      {"&#X3042;", "あ"},
      {"&#123456;", "&#123456;"},
      {"&#x10000;", "&#x10000;"},
      {"&#65", "&#65"},
      {"&# 65;", "&# 65;"},
      {"&#99999;", "\xF0\x98\x9A\x9F"},  // U+1869F, beyond the basic plane
      {"&AMP;", "&"},
      {"&NBSP;", " "},
      {"&amp;quot;", "&quot;"},
      {"&amp;lt;", "&lt;"},
      {"&#38;#65;", "A"},          // a decoded "&" forms a new reference
      {"&&#35;65;", "A"},          // so does a decoded "#"
      {"&#6&#53;;", "A"},          // and a decoded digit
      {"&#65&#59;", "A"},          // and a decoded ";"
      {"&#38;#38;#38;#65;", "A"},  // each decoding forms the next reference
      {"&#38;amp;", "&"},          // numeric first, named after
      {"&apos;&mdash;", "&apos;&mdash;"},
      {"&quot;&ldquo;&rdquo;&gt;&lt;&copy;&hellip;&spades;&clubs;&hearts;&diams;&rarr;&larr;",
       "\"\u201C\u201D><\u00A9\u2026\u2660\u2663\u2665\u2666\u2192\u2190"},
      {"&#0;|&#xD800;|&#55296;", "\uFFFD|\uFFFD|\uFFFD"},
      {"a & b &#; &#x; &amp", "a & b &#; &#x; &amp"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DecodeHTMLCharRef(U(in)), U(out)) << in;
  EXPECT_EQ(DecodeHTMLCharRef(QByteArray("&lt;\xe6\xad\x8c&gt;")), U("<歌>"));
}

// The one pass reads as the two passes, numeric then named, do, wherever references meet: texts drawn at
// random from the pieces of references (a fixed seed), with decoded units that may make further ones,
// letters whose case folds to ASCII ("\u017F", the Kelvin sign) and units beyond the basic plane.
TEST(ModStrMarkup, DecodeHTMLCharRefInOnePassReadsAsItsPasses) {
  // "&", "nb" and "sp;" can meet to form a named reference. 383 is 0x17F and 8490 is 0x212A, so
  // both special letters occur raw as well as encoded.
  const QStringList pieces = {U("&"),        U("#"),        U(";"),       U("x"),     U("3"),      U("8"),
                              U("nb"),       U("sp;"),      U("&amp;"),   U("&#38;"), U("&#383;"), U("&#8490;"),
                              U("\u017F"),   U("\u212A"),   U("&NBSP;"),  U("&lt;"),  U("&#x41;"), U("&#12354;"),
                              U("&#99999;"), U("&#xD800;"), U("&hellip"), U("a"),     U("&#0;"),   U("歌")};
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    QString text;
    for (int i = int(random() % 10); i > 0; --i) text += pieces[qsizetype(random() % pieces.size())];
    const QString expected = DecodeHTMLCharRefStepwise(text);
    ASSERT_EQ(DecodeHTMLCharRef(text), expected) << text.toStdString();
    // A temporary is passed here and a named variable above, so an overload for either kind of
    // argument must give the same text.
    ASSERT_EQ(DecodeHTMLCharRef(QString(text)), expected) << text.toStdString();
  }
}

// Each repeat turns 20 UTF-16 units into 4, so 400000 units go in and 80000 come out.
TEST(ModStrMarkup, DecodeHTMLCharRefOnPagesFullOfReferences) {
  QString page, expected;
  for (int i = 0; i < 20000; ++i) {
    page += U("&#12354;&amp;&#x41;x");
    expected += U("あ&Ax");
  }
  EXPECT_EQ(DecodeHTMLCharRef(page), expected);
}

TEST(ModStrMarkup, UTF8) {
  EXPECT_EQ(UTF8(QByteArray("\xe6\xad\x8c")), U("歌"));
  EXPECT_EQ(UTF8(QByteArray("\x89\xcc", 2), TextCodec::kShiftJIS), U("歌"));
  EXPECT_EQ(UTF8(QByteArray("\xb2\xce", 2), TextCodec::kEUCJP), U("歌"));
  EXPECT_EQ(UTF8(QByteArray("caf\xe9"), TextCodec::kLatin1), U("café"));
}

// Control characters are dropped before the name is tested for being empty, "." or "..", so
// "\x01..\x02" still ends as "Untitled". Path separators and reserved characters become "_"
// instead, which is why "///" keeps three characters.
TEST(ModStrFileName, ValidateAsFileName) {
  struct Case {
    const char* name;
    const char* ext;
    const char* expected;
  };
  const Case cases[] = {
      {" Rock/Pop: Live? ", "txt", "Rock_Pop_ Live_.txt"},
      {"   ", "", "Untitled"},
      {"..", "", "Untitled"},
      {".", "txt", "Untitled.txt"},
      {".hidden", "", ".hidden"},
      {"///", "", "___"},
      {"a\\b*c\"d<e>f|g", " html ", "a_b_c_d_e_f_g.html"},
      {"夜空\x01\x1f\x7f", "txt", "夜空.txt"},
      {"\x01..\x02", "", "Untitled"},
      {"line\nbreak\ttab", "", "linebreaktab"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidateAsFileName(U(c.name), U(c.ext)), U(c.expected)) << c.name;
  // The NUL is added through QChar because inside a C string literal it would end the text.
  EXPECT_EQ(ValidateAsFileName(QString(QChar(0)) + U("x"), U("txt")), U("x.txt"));
}

// The limit is 255 bytes of UTF-8, extension and dot included. With ".txt" 251 bytes remain: 83
// characters of three bytes (249) or 62 of four (248). Without an extension 255 / 3 gives 85.
TEST(ModStrFileName, LongNamesAreCutAtWholeCharacters) {
  const QString kanji(300, QChar(u'歌'));  // three bytes each
  const QString withExt = ValidateAsFileName(kanji, U("txt"));
  EXPECT_EQ(withExt, QString(83, QChar(u'歌')) + U(".txt"));
  EXPECT_LE(withExt.toUtf8().size(), 255);
  EXPECT_EQ(ValidateAsFileName(kanji, QString()), QString(85, QChar(u'歌')));
  QString emoji;
  for (int i = 0; i < 100; ++i) emoji += U("😀");  // four bytes, two UTF-16 units
  const QString cut = ValidateAsFileName(emoji, U("txt"));
  EXPECT_EQ(cut.toUtf8().size(), 62 * 4 + 4);
  EXPECT_FALSE(cut.contains(QChar(0xFFFD)));
}

}  // namespace
