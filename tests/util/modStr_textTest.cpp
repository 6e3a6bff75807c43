/*
 * Pins the plain-text helpers of modStr: cutting text at markers, splitting and rejoining fields,
 * reading query values, filling placeholders, repeated replacement and trimming. Searches for text
 * ignore case, and the helpers that count fields or positions start at 1. An empty search text
 * counts as not found, in contrast to QString's own functions. Each test passes literal input and
 * compares the returned value, so no state is carried between tests.
 */
#include <gtest/gtest.h>

#include "support/QtGTest.h"
#include "util/modStr.h"

using namespace modStr;

namespace {

// One row for Between: n picks the start marker, counted from 1, with 0 reserved for the text
// before the first one.
struct BetweenCase {
  const char* text;
  const char* start;
  const char* end;
  qint64 n;
  const char* expected;
};

// The result ends at the end marker, the next start marker or the end of the text, whichever comes
// first. If the nth start marker is missing, the result is empty even when an end marker exists.
TEST(ModStrText, BetweenCutsAtMarkersIgnoringCase) {
  const BetweenCase cases[] = {
      {"<b>A</b><b>B</b>", "<b>", "</b>", 1, "A"},
      {"<b>A</b><b>B</b>", "<b>", "</b>", 2, "B"},
      {"<b>A</b><b>B</b>", "<b>", "</b>", 3, ""},
      {"x<B>A</b>", "<b>", "</b>", 1, "A"},
      {"<b>A<b>B</b>", "<b>", "</b>", 1, "A"},  // stops at the next start marker
      {"<b>A", "<b>", "</b>", 1, "A"},
      {"A</b>", "<b>", "</b>", 1, ""},
      {"pre</b>x<b>A", "<b>", "</b>", 0, "pre"},  // n = 0: the text in front of the first start marker
      {"<b>A</b>", "", "</b>", 1, ""},            // an empty marker is never found
      {"<DIV class=\"歌詞\">夜空</div>", "<div class=\"歌詞\">", "</DIV>", 1, "夜空"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Between(U(c.text), U(c.start), U(c.end), c.n), U(c.expected)) << c.text << " n=" << c.n;
}

// An empty needle gives false, even against an empty text, whereas QString::startsWith would
// return true. The needle "..." is plain text, not a pattern.
TEST(ModStrText, PrefixSuffixAndContainment) {
  EXPECT_TRUE(EndsWith(U("a-lyrics-b-lyrics"), U("-LYRICS")));
  EXPECT_FALSE(EndsWith(U("ab"), U("...")));
  EXPECT_FALSE(EndsWith(QString(), U("x")));
  EXPECT_FALSE(EndsWith(U("abc"), QString()));
  EXPECT_TRUE(StartsWith(U("ABCdef"), U("abc")));
  EXPECT_FALSE(StartsWith(U("xabc"), U("abc")));
  EXPECT_FALSE(StartsWith(QString(), QString()));
  EXPECT_FALSE(Contains(U("abc"), QString()));
  EXPECT_TRUE(Contains(U("ＡＢＣ歌詞ｘ"), U("歌詞Ｘ")));
  EXPECT_TRUE(Contains(U("ÉCOLE"), U("école")));
}

// The limit is the largest number of parts, with the remainder joined into the last one. Zero, or
// a limit not below the number of fields, splits everything.
TEST(ModStrText, SplitWithLimit) {
  EXPECT_EQ(Split(U("a,b,c,d"), U(","), 2), (QStringList{U("a"), U("b,c,d")}));
  for (qint64 limit : {0, 4, 9}) EXPECT_EQ(Split(U("a,b,c,d"), U(","), limit), (QStringList{"a", "b", "c", "d"}));
  // The separator is put back as the caller wrote it, not as the text had it.
  EXPECT_EQ(Split(U("aXbxc"), U("X"), 2), (QStringList{U("a"), U("bXc")}));
  EXPECT_EQ(Split(U("a<BR>b<br>c"), U("<br>"), 0), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(Split(U("abc"), U(","), 0), (QStringList{"abc"}));
}

// The count says how many leading fields to skip; zero or less skips none, and skipping them all
// leaves an empty text. The rest is rejoined with the caller's separator, so "valueXmore" comes
// back as "valuexmore".
TEST(ModStrText, GetRestData) {
  EXPECT_EQ(GetRestData(U("a:b:c"), U(":"), 1), U("b:c"));
  EXPECT_EQ(GetRestData(U("a:b:c"), U(":"), 2), U("c"));
  EXPECT_EQ(GetRestData(U("a:b:c"), U(":"), 3), U(""));
  EXPECT_EQ(GetRestData(U("a:b:c"), U(":"), 0), U("a:b:c"));
  EXPECT_EQ(GetRestData(U("a:b:c"), U(":"), -2), U("a:b:c"));
  EXPECT_EQ(GetRestData(U("keyXvalueXmore"), U("x"), 1), U("valuexmore"));
}

// Empty lines in front are skipped, but the blanks that indent the first filled line are kept.
TEST(ModStrText, GetFirstLine) {
  EXPECT_EQ(GetFirstLine(NL + NL + U("  x") + NL + U("y")), U("  x"));
  EXPECT_EQ(GetFirstLine(NL + NL), QString());
  EXPECT_EQ(GetFirstLine(QString()), QString());
  EXPECT_EQ(GetFirstLine(U("歌") + NL), U("歌"));
}

// The value is neither percent-decoded nor cut at "#". Names are compared whole, so "d" does not
// match inside "id", and the first of two equal names wins.
TEST(ModStrText, GetURLQueryTakesTheRawValueOfAWholeName) {
  const QString url = U("/song?id=5&title=a%20b#top");
  EXPECT_EQ(GetURLQuery(url, U("title")), U("a%20b#top"));
  EXPECT_EQ(GetURLQuery(url, U("ID")), U("5"));
  EXPECT_EQ(GetURLQuery(url, U("d")), QString());
  EXPECT_EQ(GetURLQuery(U("/x?songid=1&id=2"), U("id")), U("2"));
  EXPECT_EQ(GetURLQuery(U("/x?a=1?b=2"), U("b")), QString());  // only the first "?" starts the query
  EXPECT_EQ(GetURLQuery(U("/x?a=1&a=2"), U("a")), U("1"));
}

TEST(ModStrText, Params) {
  EXPECT_EQ(Params(U("%0%"), 150), U("150%"));
  EXPECT_EQ(Params(U("%0-%0-%2"), "a", "b"), U("a-a-%2"));
  EXPECT_EQ(Params(U("Print Preview (Page %0 of %1)"), 2, qint64(-3)), U("Print Preview (Page 2 of -3)"));
  // Placeholders are filled in ascending order: "%0 %1" becomes "%1 %1" and then "x x".
  EXPECT_EQ(Params(U("%0 %1"), U("%1"), U("x")), U("x x"));  // a value holding a later placeholder is filled too
}

TEST(ModStrText, RecursiveReplaceAllEndsAndShrinksRuns) {
  EXPECT_EQ(RecursiveReplaceAll(U("a     b"), U("  "), QString()), U("a b"));
  // Five spaces shrink to three, then two, then one, because each pass turns pairs into single
  // spaces and keeps an odd one.
  EXPECT_EQ(RecursiveReplaceAll(U("a     b"), U("  "), U(" ")), U("a b"));
  EXPECT_EQ(RecursiveReplaceAll(U("abc"), U("x"), U("y")), U("abc"));
  EXPECT_EQ(RecursiveReplaceAll(U("abc"), QString(), U("y")), U("abc"));
  // A replacement holding the find text would never end: it gets a single pass.
  EXPECT_EQ(RecursiveReplaceAll(U("aXa"), U("x"), U("xx")), U("axxa"));
  EXPECT_EQ(RecursiveReplaceAll(QString(100000, QLatin1Char(' ')), U("  "), U(" ")), U(" "));
}

TEST(ModStrText, RecursiveReplaceAllEndsWhenTheReplacementFormsTheFindTextAgain) {
  // Pairs whose repetition ends keep their result, however many passes it takes.
  EXPECT_EQ(RecursiveReplaceAll(U("aaab"), U("ab"), U("bac")), U("bacacac"));
  // Each pass moves the "b" past one "a", so this needs 1000 passes and a small fixed cap on
  // passes would break it.
  EXPECT_EQ(RecursiveReplaceAll(QString(1000, u'a') + u'b', U("ab"), U("bac")), u'b' + U("ac").repeated(1000));
  EXPECT_EQ(RecursiveReplaceAll(U("aabb"), U("AB"), U("ba")), U("bbaa"));
  // One that would grow for ever gets a single pass, as a replacement holding the find text does.
  EXPECT_EQ(RecursiveReplaceAll(U("aab"), U("ab"), U("bbaa")), U("abbaa"));
  // Growth must be noticed without keeping a partly repeated result: all 50 blocks are replaced
  // exactly once.
  EXPECT_EQ(RecursiveReplaceAll(U("xaab").repeated(50), U("ab"), U("bbaa")), U("xabbaa").repeated(50));
}

// SuperTrim removes ASCII blanks, tabs and line ends only. The ideographic and no-break spaces
// survive, which QString::trimmed would strip.
TEST(ModStrText, TrimsAndLineBreaks) {
  EXPECT_EQ(SuperTrim(U(" \t\r\n \n")), QString());
  EXPECT_EQ(SuperTrim(U("\u3000歌 \n")), U("\u3000歌"));
  EXPECT_EQ(SuperTrim(U("\u00A0x\t")), U("\u00A0x"));
  EXPECT_EQ(RemoveTabReturn(U("a\tb\r\nc d")), U("abc d"));
}

// ArrayReverse must leave the caller's list as it was. StrToBoolean does not trim, so a blank
// beside "True" makes it false.
TEST(ModStrText, ReverseAndBooleans) {
  const QStringList l{"a", "b", "c"};
  EXPECT_EQ(ArrayReverse(l), (QStringList{"c", "b", "a"}));
  EXPECT_EQ(l, (QStringList{"a", "b", "c"}));
  EXPECT_EQ(ArrayReverse({}), QStringList());
  EXPECT_EQ(BooleanToStr(true), U("True"));
  EXPECT_EQ(BooleanToStr(false), U("False"));
  EXPECT_TRUE(StrToBoolean(U("true")));
  EXPECT_TRUE(StrToBoolean(U("TRUE")));
  for (const char* no : {"", "1", "yes", " True", "True ", "False"}) EXPECT_FALSE(StrToBoolean(U(no))) << no;
}

// InStr returns positions from 1 and uses 0 for not found. A start of 3 lies past the match at 2,
// so the next one, at 5, is returned.
TEST(ModStrText, FieldHelpers) {
  EXPECT_EQ(NthField(U("a<BR>b<br>c"), U("<br>"), 3), U("c"));
  EXPECT_EQ(NthField(U("a,b"), U(","), 3), QString());
  EXPECT_EQ(NthField(U("a,b"), U(","), 0), QString());
  EXPECT_EQ(ReplaceAll(U("aAa"), U("a"), U("aa")), U("aaaaaa"));  // one pass, inserted text not searched again
  EXPECT_EQ(InStr(U("xAbcabc"), U("ABC")), 2);
  EXPECT_EQ(InStr(U("xAbcabc"), U("ABC"), 3), 5);
  EXPECT_EQ(InStr(U("abc"), QString()), 0);
  EXPECT_EQ(InStr(U("abc"), U("z")), 0);
}

}  // namespace
