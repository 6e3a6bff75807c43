/*
 * Turns the configured host into a base address to which callers append a path starting with "/".
 */
#include "update/VersionService.h"

#include "util/ServiceSettings.h"

namespace VersionService {

QString BaseAddress() {
  QString base = ServiceSettings::Value(QStringLiteral("version/host"));
  if (base.isEmpty()) return base;
  if (!base.contains(QLatin1String("://"))) base.prepend(QLatin1String("https://"));
  while (base.endsWith(u'/')) base.chop(1);
  return base;
}

}  // namespace VersionService
