#include "search/SearchEngines.h"
#include "util/modStr.h"

namespace EngineText {

QString PercentEncode(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toPercentEncoding());
}

QString CutAt(const QString& text, const QString& end) {
  const qint64 at = modStr::InStr(text, end);
  return at > 0 ? text.left(at - 1) : text;
}

}  // namespace EngineText
