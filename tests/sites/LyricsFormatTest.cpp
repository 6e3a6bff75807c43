// The record's texts on their own, with no view: the whole text's shape, the plain text a view gives
// back, and the templates, which expand nothing for a record that is not ready.

#include <gtest/gtest.h>

#include "sites/Lyrics.h"
#include "sites/LyricsFormat.h"
#include "support/QtGTest.h"

namespace {

Lyrics Record() {
  Lyrics record;
  record.Title = U("夜に駆ける");
  record.Artist = U("A&B 100%");
  record.Credit = U("作詞\u3000A");
  record.LyricsText = U("unused: the lyrics come as given");
  record.Source = U("歌ネット");
  record.Ready = true;
  return record;
}

TEST(LyricsFormat, TheWholeTextIsTitleCreditAndTheLyricsGivenInThePlainTextsLineEnds) {
  const Lyrics record = Record();
  EXPECT_EQ(LyricsFormat::Composed(record, U("a\r\nb")), U("夜に駆ける\n\n作詞\u3000A\n\na\r\nb"));
  EXPECT_EQ(LyricsFormat::Whole(record, U("a\r\nb")), U("夜に駆ける\n\n作詞\u3000A\n\na\nb"));
  EXPECT_EQ(LyricsFormat::PlainText(U("1\r\n2\r3\u20284\u20295\ufdd06\ufdd17\u00a08\t9\u3000")),
            U("1\n2\n3\n4\n5\n6\n7 8\t9\u3000"));
}

TEST(LyricsFormat, TemplatesTakeTheWholeTextGivenAndTheRecordsFields) {
  Lyrics record = Record();
  const QString whole = LyricsFormat::Whole(record, U("line [title]\n\nlast"));
  EXPECT_EQ(LyricsFormat::Expand(U("[lyrics]|[Title]|[artist:ipod]|[title:ipod][return]"), record, whole),
            U("line [title]\n\nlast|夜に駆ける|A%26B 100%25|夜に駆ける\n"));
  EXPECT_EQ(LyricsFormat::Expand(U("[original]"), record, whole), whole);
  EXPECT_EQ(LyricsFormat::ExpandName(U("[artist]\t- [title] [lyrics]\n"), record), U("A&B 100%- 夜に駆ける [lyrics]"));
  record.Ready = false;
  EXPECT_EQ(LyricsFormat::Expand(U("text"), record, whole), QString());
  EXPECT_EQ(LyricsFormat::ExpandName(U("name"), record), QString());
}

}  // namespace
