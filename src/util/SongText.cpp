#include "util/SongText.h"

#include "util/modStr.h"

namespace SongText {

QString Keyword(const QString& text) {
  return modStr::Alphabet2BytesTo1Byte(text);
}

QString Normal(const QString& text) {
  QString copy = text;
  return copy.replace(QChar(0x301C), QChar(0xFF5E));
}

bool Equal(const QString& a, const QString& b) {
  // Qt folds unit by unit, so texts of two lengths are never equal: they are not walked.
  return !a.isEmpty() && a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool SameName(const QString& a, const QString& b) {
  return Equal(Normal(Keyword(a).trimmed()), Normal(Keyword(b).trimmed()));
}

}  // namespace SongText
