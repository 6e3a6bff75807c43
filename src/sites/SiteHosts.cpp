/*
 * Builds request origins from scheme and host, unless a process-wide map, filled through
 * SetTestOrigin, holds a replacement.
 */
#include "sites/SiteHosts.h"

#include <QHash>

namespace SiteHosts {

namespace {
QHash<QString, QString>& TestOrigins() {
  static QHash<QString, QString> origins;
  return origins;
}
}  // namespace

QString Origin(QLatin1StringView scheme, QLatin1StringView host) {
  // A host without an entry yields an empty string, which selects the real site.
  const QString local = TestOrigins().value(QString(host));
  return local.isEmpty() ? scheme + QStringLiteral("://") + host : local;
}

void SetTestOrigin(QLatin1StringView host, const QString& origin) {
  if (origin.isEmpty())
    TestOrigins().remove(QString(host));
  else
    TestOrigins().insert(QString(host), origin);
}

}  // namespace SiteHosts
