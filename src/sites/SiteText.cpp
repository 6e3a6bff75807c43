/*
 * Chains modStr calls into the short steps that parsers repeat.
 */
#include "sites/SiteText.h"

#include "util/modStr.h"

namespace SiteText {

QString FromUTF8(const QByteArray& bytes) {
  return QString::fromUtf8(bytes);
}

QString Clean(const QString& text) {
  // Tags go before decoding, so an escaped "&lt;b&gt;" survives as visible text; trimming last
  // also reaches blanks the other steps leave at the ends.
  return modStr::SuperTrim(modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(text)));
}

QString CleanBetween(const QString& text, const QString& startMarker, const QString& endMarker) {
  return Clean(modStr::RemoveTabReturn(modStr::Between(text, startMarker, endMarker)));
}

QStringList Pieces(const QString& text, const QString& separator) {
  if (text.isEmpty()) return {};
  return modStr::Split(text, separator);
}

bool Same(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace SiteText
