// The in-place repair of a PDF's ToUnicode maps: which codes change, which stay, and that the file
// keeps its length, so its cross-reference offsets stay right.

#include <QFont>
#include <QRawFont>

#include "support/QtGTest.h"
#include "ui/main/PdfTextLayer.h"

namespace {

QByteArray Pdf(const QByteArray& dictionary, const QByteArray& map) {
  return "%PDF-1.4\n5 0 obj\n<< /Type /Font /ToUnicode 6 0 R >>\nendobj\n6 0 obj\n<< /Length " +
         QByteArray::number(map.size()) + dictionary + " >>\nstream\n" + map + "endstream\nendobj\n";
}

TEST(PdfTextLayerTest, OnlyTheCharactersOfRadicalsSharingAPrintedIdeographsGlyphChange) {
  const QList<QRawFont> fonts{QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK JP")))};
  ASSERT_TRUE(fonts.first().isValid());
  ASSERT_EQ(fonts.first().glyphIndexesForString(U(u8"⻘")), fonts.first().glyphIndexesForString(U(u8"青")));
  const QByteArray map =
      "2 beginbfchar\n<0007> <2ED8>\n<0008> <2F54>\nendbfchar\n"
      "3 beginbfrange\n<0001> <0003> [<2F4A> <2FBC> <2F47> ]\n<0004> <0004> <2F47>\n<0005> <0006> <2F4A>\n"
      "endbfrange\n";
  const QByteArray expected =
      "2 beginbfchar\n<0007> <9752>\n<0008> <2F54>\nendbfchar\n"
      "3 beginbfrange\n<0001> <0003> [<6728> <9AD8> <65E5> ]\n<0004> <0004> <65E5>\n<0005> <0006> <2F4A>\n"
      "endbfrange\n";
  // 水 is not printed: its radical stays; a range of two glyphs from one code stays whole.
  const QString printed = U(u8"青木高日の歌");
  const QByteArray before = Pdf("", map);
  const QByteArray after = PdfTextLayer::RestoreIdeographs(before, printed, fonts);
  EXPECT_EQ(after, Pdf("", expected));
  EXPECT_EQ(after.size(), before.size());
  // A printed radical keeps its code, and so does an encoded map, which cannot be edited in place.
  EXPECT_EQ(PdfTextLayer::RestoreIdeographs(before, printed + U(u8"⻘⽊⾼⽇"), fonts), before);
  const QByteArray encoded = Pdf(" /Filter /FlateDecode", map);
  EXPECT_EQ(PdfTextLayer::RestoreIdeographs(encoded, printed, fonts), encoded);
}

}  // namespace
