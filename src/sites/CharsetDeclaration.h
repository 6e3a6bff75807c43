#pragma once

// The encoding name a page declares in its Content-Type meta element: group 2 of the first match of
//   <META\s+(name|http-equiv)=['"]Content-Type['"]\s+content=['"]text/html;\s*charset=(.*?)['"]\s*/?\s*>
// over the page's bytes read as Latin-1, letter case ignored, "." not crossing a line end. Found in
// one pass over the bytes, however many unclosed declarations the page holds; empty when none.

#include <QByteArray>
#include <QString>

namespace CharsetDeclaration {

QString Find(const QByteArray& page);

// The same as a regular expression, for comparing the two.
extern const QString kPattern;

}  // namespace CharsetDeclaration
