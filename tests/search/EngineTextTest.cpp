// The result pages' byte helpers against the plain forms they stand for: lowering, tag lists, searches
// with letter case ignored, cuts between tags and cleaned ISO Latin-1 and UTF-8 fields, on pages built
// at random from the units that make them differ (a fixed seed, so a failure repeats).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/AsciiCase.h"
#include "search/EngineText.h"
#include "search/FoldedPage.h"
#include "support/QtGTest.h"
#include "util/modStr.h"

namespace {

// A text of `count` pieces drawn from `pieces`.
std::string Random(std::mt19937& random, const std::vector<std::string>& pieces, int count) {
  // The generator's sequence is fixed by the standard, so one seed gives the same text with every
  // library. A count of 0 gives an empty text, and pieces must not be empty, as the remainder
  // would divide by 0.
  std::string text;
  for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

}  // namespace

TEST(EngineTextTest, LoweringAndTagListsReadEveryUnitAsTheUnitByUnitForms) {
  for (size_t offset = 0; offset < 17; ++offset) {
    std::string bytes(300, '\0');
    // 7 and 256 share no factor, so 256 bytes in a row hold every value once, and even the
    // shortest text, 284 bytes, has them all. With offset 4, bytes 8 and 264 are '<' (8 * 7 + 4 =
    // 60), and the tags expected are 4 and 260, counted from the offset.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + offset) % 256);
    std::string lowered = bytes.substr(offset);
    AsciiCase::Lower(lowered.data(), qsizetype(lowered.size()));
    std::vector<qsizetype> tags;
    EngineText::ListTags(bytes.data() + offset, qsizetype(bytes.size() - offset), tags);
    std::vector<qsizetype> expected;
    for (size_t i = offset; i < bytes.size(); ++i) {
      const char c = bytes[i];
      ASSERT_EQ(lowered[i - offset], c >= 'A' && c <= 'Z' ? char(c + 32) : c) << i;
      if (c == '<') expected.push_back(qsizetype(i - offset));
    }
    EXPECT_EQ(tags, expected);
  }
  // The last five units wrap round to 0 to 4, so the text that starts at unit 5 still holds each
  // of the 65536 values exactly once.
  std::u16string units(0x10000 + 5, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(i);
  std::u16string lowered = units.substr(5);
  AsciiCase::Lower(lowered.data(), qsizetype(lowered.size()));
  for (size_t i = 5; i < units.size(); ++i) {
    const char16_t u = units[i];
    // U+0141 has the low byte of 'A' and must stay as it is, which a routine that looked at half a
    // unit would get wrong.
    ASSERT_EQ(lowered[i - 5], u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u) << i;
  }
}

TEST(EngineTextTest, SearchesIgnoringCaseFindTheFirstPlace) {
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {
      "a",        "B",  "m",    "More", "songs",           " ", "&gt;", "&", ";", "1", "60", "<",
      "</TABLE>", "\"", "\xe9", "\xc9", "more songs &gt;", "="};
  // 1601 can arise across the pieces 1, 60 and 1. The pieces can't spell </table></td>, the width
  // or "no songs in", so those needles must give -1, even after a near miss such as </TABLE><.
  const std::vector<std::string> needles = {"more songs &gt;&gt;", "</table></td>", "1",   "a", "&gt;",
                                            "width=\"160\"",       "no songs in",   "1601"};
  for (int round = 0; round < 3000; ++round) {
    const std::string page = Random(random, pieces, int(random() % 40));
    const std::string& needle = needles[random() % needles.size()];
    const qsizetype from = page.empty() ? 0 : qsizetype(random() % (page.size() + 1));
    qsizetype expected = -1;
    for (size_t at = from; expected < 0 && at + needle.size() <= page.size(); ++at)
      if (qstrnicmp(page.data() + at, needle.data(), needle.size()) == 0) expected = qsizetype(at);
    ASSERT_EQ(EngineText::IndexOfCI(QByteArrayView(page.data(), qsizetype(page.size())), needle.c_str(), from),
              expected)
        << page << " / " << needle << " from " << from;
  }
}

TEST(EngineTextTest, CutsBetweenTagsAreTheCutsOfThreeSearches) {
  using Page = EngineText::FoldedBytes;
  std::mt19937 random(11);
  const std::vector<std::string> pieces = {"<a>", "</a>", "<A", "<ab>", "<", ">", "x", "</b>", "<b>", "<!-- r -->"};
  const std::vector<std::pair<std::string, std::string>> markers = {
      {"<a>", "</a>"}, {"<a", "</a>"}, {"<a>", "<a"}, {"<ab>", "<a"}, {"<b>", "</b>"}, {"<a>", "<a>"}, {"<", ">"}};
  for (int round = 0; round < 3000; ++round) {
    const std::string text = Random(random, pieces, int(random() % 30));
    const Page page(QByteArrayView(text.data(), qsizetype(text.size())));
    const qsizetype lo = text.empty() ? 0 : qsizetype(random() % text.size());
    // hi lies between lo and the text's size, both included, so empty spans occur: with 10 bytes
    // and lo 7 it is 7 to 10.
    const Page::Span in{lo, lo + qsizetype(random() % (text.size() - lo + 1))};
    const auto& [start, end] = markers[random() % markers.size()];
    // The cut as three searches make it.
    Page::Span expected;
    // Without a start marker in the span, expected keeps the default values of a Span, and Between
    // has to return those too.
    if (qsizetype from = page.Find(in, start, in.lo); from >= 0) {
      from += qsizetype(start.size());
      const qsizetype stop = page.Find(in, end, from);
      // A second start marker counts if it begins no later than the last byte of the end marker.
      // With </a> at 10 and <a> as the start marker, reach is 10 + 4 - 1 + 3 = 16, the end of an
      // <a> that begins at 13.
      const qsizetype reach = stop < 0 ? in.hi : std::min(in.hi, qsizetype(stop + end.size() - 1 + start.size()));
      const qsizetype next = page.Find({in.lo, reach}, start, from);
      // A further start marker closes the cut first, then the end marker, then the end of the
      // span. In <a>x<a>y</a>, taken whole, from is 3, stop 8 and next 4, so the cut is 3 to 4,
      // the x alone.
      expected = {from, next >= 0 ? next : (stop >= 0 ? stop : in.hi)};
    }
    const Page::Span cut = page.Between(in, start, end);
    ASSERT_EQ(std::make_pair(cut.lo, cut.hi), std::make_pair(expected.lo, expected.hi))
        << text << " [" << in.lo << ", " << in.hi << ") " << start << " " << end;
  }
}

// References are decoded before tags are removed here, so brackets that come from &lt; and &gt;
// can form a tag and go with it. The trim is last and also takes blanks that the first two steps
// leave at the ends.
TEST(EngineTextTest, CleanLatin1FieldsAreTheirReferencesDecodedAndTagsRemoved) {
  std::mt19937 random(13);
  const std::vector<std::string> pieces = {"a",      " ",      "\t",      "\xa0", "\xe9",     "&",     "#",
                                           ";",      "&amp;",  "&nbsp;",  "&lt;", "&gt;",     "&#38;", "&#233;",
                                           "&#x41;", "&#383;", "&#8217;", "<b>",  "</b>",     "<",     ">",
                                           "<!--",   "-->",    "!",       "nb",   "&#99999;", "&#0;",  "&q"};
  for (int round = 0; round < 5000; ++round) {
    const std::string piece = Random(random, pieces, int(random() % 12));
    const QString latin1 = QString::fromLatin1(piece.data(), qsizetype(piece.size()));
    const QString expected = modStr::RemoveHTMLTags(modStr::DecodeHTMLCharRef(latin1)).trimmed();
    const QString prefix = round % 2 ? QStringLiteral("Album: ") : QString();
    ASSERT_EQ(EngineText::CleanLatin1(piece, prefix), QString(prefix + expected)) << piece;
  }
  // QString compares null and empty as equal, so the loop can't tell them apart; a null piece
  // without a prefix has to give a null string.
  EXPECT_TRUE(EngineText::CleanLatin1(std::string_view()).isNull());
  EXPECT_EQ(EngineText::CleanLatin1(std::string_view(), u"Album: "), QStringLiteral("Album: "));
}

// The order is the reverse of the Latin-1 fields: tags go first, so a bracket written as &lt; or
// &#60; isn't one yet and stays in the text. Nothing is trimmed.
TEST(EngineTextTest, CleanUtf8FieldsAreTheirTagsRemovedThenReferencesDecoded) {
  std::mt19937 random(17);
  // Multi-byte characters, a BOM, bytes that are no UTF-8 and sequences the piece's ends cut.
  const std::vector<std::string> pieces = {"a",
                                           " ",
                                           "\xe6\x81\x8b",
                                           "\xef\xbb\xbf",
                                           "\xe6\x81",
                                           "\x81",
                                           "\xff",
                                           "&",
                                           "#",
                                           ";",
                                           "&amp;",
                                           "&nbsp;",
                                           "&lt;",
                                           "&gt;",
                                           "&#38;",
                                           "&#60;",
                                           "&#x41;",
                                           "&#65313;",
                                           "&hellip;",
                                           "<b>",
                                           "</b>",
                                           "<",
                                           ">",
                                           "<!--",
                                           "-->",
                                           "!",
                                           "&q",
                                           "<span class=\"t\">"};
  for (int round = 0; round < 5000; ++round) {
    // Neighbouring fragments can join: \xe6\x81 followed by \x81 is a valid three-byte character,
    // so the bytes can't be judged fragment by fragment.
    const std::string piece = Random(random, pieces, int(random() % 12));
    const QString expected = modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(EngineText::Utf8(piece)));
    ASSERT_EQ(EngineText::CleanUtf8(piece), expected) << piece;
    const QString latin1 = QString::fromLatin1(piece.data(), qsizetype(piece.size()));
    ASSERT_EQ(EngineText::Latin1WithoutTags(piece), modStr::RemoveHTMLTags(latin1)) << piece;
  }
  EXPECT_TRUE(EngineText::CleanUtf8(std::string_view()).isNull());
  EXPECT_TRUE(EngineText::Latin1WithoutTags(std::string_view()).isNull());
}
