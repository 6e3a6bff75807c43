#pragma once

// What the site parsers share: reading a site's bytes, line ends, credit lines, and finishing a
// record.

#include <QByteArray>
#include <QString>

#include "sites/Lyrics.h"

namespace SiteParsing {

// Bytes of a page in Windows code page 932, the encoding most Japanese sites write.
QString FromCP932(const QByteArray& bytes);

// Every CR LF, lone CR and lone LF becomes `separator` (modStr::NL when none is given).
QString ReplaceLineEndings(QString text);
QString ReplaceLineEndings(QString text, const QString& separator);

// "label", one ideographic space, "value".
QString CreditLine(const QString& label, const QString& value);

// The last step of every parser that completes a record. A record without lyrics text is what a
// page whose layout changed yields: it stays not ready, and the debug log names the site.
void Complete(Lyrics& lyrics, const QString& siteName);

}  // namespace SiteParsing
