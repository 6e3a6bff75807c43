#pragma once

// What a page and the answer it came with say of its encoding.
//
// Find: the encoding name a page declares in its Content-Type meta element: group 2 of the first match of
//   <META\s+(name|http-equiv)=['"]Content-Type['"]\s+content=['"]text/html;\s*charset=(.*?)['"]\s*/?\s*>
// over the page's bytes read as Latin-1, letter case ignored, "." not crossing a line end. Found in
// one pass over the bytes, however many unclosed declarations the page holds; empty when none.
//
// FromMetaElement: the name the first meta element that declares one gives, in any form HTML allows:
// a charset attribute, or http-equiv "Content-Type" with a content naming a charset; attributes in
// any order, their values in either quote or none, any letter case. The page is read as a browser
// reads it before it knows the encoding: comments are skipped and other tags' attributes too, so
// that a meta element in a comment or in an attribute's value counts for nothing. The reading ends
// at the body's start tag. A UTF-16 name counts as UTF-8, as HTML has it: a page whose markup reads
// as ASCII is not in UTF-16. Empty when none.
//
// FromContentType: the name a Content-Type value ("text/html; charset=UTF-8") gives, by HTML's rule for
// a meta element's content: the first "charset" that blanks and "=" follow, then the name in quotes, or
// up to a blank or ";". Empty when none.

#include <QByteArray>
#include <QString>

namespace CharsetDeclaration {

QString Find(const QByteArray& page);

// The same as a regular expression, for comparing the two.
extern const QString kPattern;

QString FromMetaElement(const QByteArray& page);
QString FromContentType(const QString& value);

}  // namespace CharsetDeclaration
