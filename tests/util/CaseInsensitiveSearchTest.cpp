// The text helpers find markers by an exact search for one of their caseless characters; the results
// must stay those of Qt's case-insensitive search.

#include <gtest/gtest.h>

#include "support/QtGTest.h"
#include "util/modStr.h"

namespace {

struct Case {
  const char* text;
  const char* needle;
};

const Case kCases[] = {
    {"<P>a</p><BR>b<br />", "<br>"},
    {"x</DIV>y</div>", "</div>"},
    {"<span ID=\"Title\">t</span>", "<span id=\"title\""},
    {"漢字かなカナ", "かな"},
    {"ＡＢＣａｂｃ", "ａｂｃ"},               // full-width letters have case
    {"ＡＢＣ<ａｂｃ>", "<ａｂｃ>"},           // anchored on "<", compared with folding
    {"</bloc\u212Aquote>", "</blockquote>"},  // KELVIN SIGN folds to k
    {"\u017Fong", "long"},                    // no anchor: Qt's own search
    {"a-b-c", "-"},
    {"aaa", "aaaa"},
    {"", "<"},
    {"end<", "<x"},
    {"Ünïcode ÜNÏCODE", "ünï"},
    // Needles of mark-up and letters only, searched by skipping over the text.
    {"<TD class=x><td >", "<td "},
    {"<<<td<<td <tD", "<td "},
    {"<tdÜ<td<TD<Td ", "<td "},
    {"<t\U0001F600d <td<td\U0001F600", "<td "},
    {"<A HREF=\"x\"><a hRef=\"y\">", "<a href=\""},
    {"\u212Aey <B>KEY</b> \u017F", "key </b>"},
    {"Ｔｄ<ｔｄ ｔｄ td", "<td "},
    {"lyrics and more lyrics of songs ly", "lyrics of songs"},
    {"a blank needle  ", "  "},
    {"xx <span class = t> <SPAN CLASS = T>", "<span class = t>"},
    {"many words in a row many words in a row with no rare character many words in a row with no rare character!",
     "many words in a row with no rare character many words in a row with no rare character"},
};

TEST(CaseInsensitiveSearch, AgreesWithQt) {
  for (const Case& c : kCases) {
    const QString text = U(c.text), needle = U(c.needle);
    for (qsizetype from = 0; from <= text.size(); ++from) {
      const qsizetype qt = text.indexOf(needle, from, Qt::CaseInsensitive);
      EXPECT_EQ(modStr::InStr(text, needle, from + 1), qt < 0 ? 0 : qt + 1)
          << c.text << " / " << c.needle << " @" << from;
    }
    EXPECT_EQ(modStr::Contains(text, needle), text.contains(needle, Qt::CaseInsensitive)) << c.text;
    QString replaced = text;
    replaced.replace(needle, U("#"), Qt::CaseInsensitive);
    EXPECT_EQ(modStr::ReplaceAll(text, needle, U("#")), replaced) << c.text;
  }
}

TEST(CaseInsensitiveSearch, BetweenIsTheSecondFieldCutAtTheEndMarker) {
  const struct {
    const char* text;
    const char* start;
    const char* end;
  } cases[] = {
      {"a<S>b</S>c<S>d</S>", "<s>", "</s>"},
      {"<S>b<S>c</S>", "<s>", "</s>"},  // a later start marker closes the field first
      {"<S>b</<S>S>", "<s>", "</s>"},   // one that begins inside the end marker too
      {"<S>b", "<s>", "</s>"},
      {"x", "<s>", "</s>"},
      {"<S></S>", "<s>", "</s>"},
      {"aXbXc", "x", "x"},
      {"abab", "ab", "ba"},
      {"<t>Ünï</T>", "<T>", "</t>"},
  };
  for (const auto& c : cases)
    for (qint64 n = 0; n <= 3; ++n) {
      const QString text = U(c.text), start = U(c.start), end = U(c.end);
      EXPECT_EQ(modStr::Between(text, start, end, n), modStr::NthField(modStr::NthField(text, start, n + 1), end, 1))
          << c.text << " n=" << n;
    }
}

TEST(CaseInsensitiveSearch, CuttingAtMarkers) {
  EXPECT_EQ(modStr::Between(U("<TD class=x>A</Td><td>B</TD>"), U("<td"), U("</td>")), U(" class=x>A"));
  EXPECT_EQ(modStr::NthField(U("a<BR>b<br>c"), U("<br>"), 3), U("c"));
  EXPECT_EQ(modStr::GetRestData(U("k=v&A=1&a=2"), U("&a="), 1), U("1&a=2"));
  EXPECT_EQ(modStr::RecursiveReplaceAll(U("<<BR>BR>x"), U("<br>"), U("")), U("x"));
}

}  // namespace
