#pragma once

// The text layer of a PDF that Qt's writer made. Qt builds each embedded font's ToUnicode map by
// walking the font's character map upwards from U+0000 and keeping the first character found for each
// glyph; a CJK font that draws a Kangxi or supplementary radical (U+2E80-U+2FDF) with the glyph of the
// unified ideograph therefore maps 青, 木, 高, 日 ... back to the radicals, and copying or searching
// fails. The map is written unencoded, so each wrong code can be put right in place, byte for byte,
// leaving every offset of the file as it was.

#include <QByteArray>
#include <QList>
#include <QRawFont>
#include <QString>

namespace PdfTextLayer {

// The ToUnicode maps of pdf with each radical that the printed text does not contain replaced by the
// one character of the text that the fonts draw with the same glyph. A radical with no such character,
// or with more than one, stays.
QByteArray RestoreIdeographs(const QByteArray& pdf, const QString& printed, const QList<QRawFont>& fonts);

// The same on a file just written; false when it could not be read or written back (it is then as
// it was).
bool RestoreIdeographsInFile(const QString& path, const QString& printed, const QList<QRawFont>& fonts);

}  // namespace PdfTextLayer
