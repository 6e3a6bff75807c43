#include <QByteArrayView>
#include <cctype>
#include <cstring>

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

QStringView CutAt(QStringView text, QStringView end) {
  const qsizetype at = end.isEmpty() ? -1 : modStr::IndexOfCI(text, end, 0);
  return at >= 0 ? text.left(at) : text;
}

bool ContainsCI(QByteArrayView bytes, QByteArrayView needle) {
  if (needle.isEmpty() || needle.size() > bytes.size()) return false;
  // The search runs on a character that has no other case, and the needle is compared where it occurs.
  qsizetype k = 0;
  while (k < needle.size() && std::isalpha(static_cast<unsigned char>(needle[k]))) ++k;
  const char* const begin = bytes.data();
  if (k == needle.size()) {
    for (qsizetype at = 0; at + needle.size() <= bytes.size(); ++at)
      if (qstrnicmp(begin + at, needle.data(), needle.size()) == 0) return true;
    return false;
  }
  const char* const last = begin + bytes.size() - needle.size() + k;
  for (const char* p = begin + k; p <= last;) {
    p = static_cast<const char*>(std::memchr(p, needle[k], last - p + 1));
    if (!p) return false;
    if (qstrnicmp(p - k, needle.data(), needle.size()) == 0) return true;
    ++p;
  }
  return false;
}

}  // namespace EngineText
