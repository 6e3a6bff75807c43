/*
 * Answers version queries from the kernel's release string and processor queries from the
 * architecture Qt reports. Only the version queries can come back empty; an unknown processor
 * gives 0.
 */
#include "platform/SystemInfo.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace platform {

std::optional<qint64> HostSystemInfo::Query(SystemQuery what) const {
  if (what == SystemQuery::ProcessorFamily) {
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("x86_64") || arch == QLatin1String("i386")) return 10;
    if (arch.startsWith(QLatin1String("arm"))) return 20;
    if (arch.startsWith(QLatin1String("power"))) return 2;
    return 0;
  }
  // "6.1.0-18-amd64" gives 6, 1 and 0.
  static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
  const QRegularExpressionMatch m = re.match(QSysInfo::kernelVersion());
  // A release that does not begin with two numbers joined by a dot fails all three version
  // queries.
  if (!m.hasMatch()) return std::nullopt;
  switch (what) {
    case SystemQuery::MajorVersion: return m.captured(1).toLongLong();
    case SystemQuery::MinorVersion: return m.captured(2).toLongLong();
    // For a release such as "6.1" the third capture is empty, which converts to 0.
    case SystemQuery::BugFixVersion: return m.captured(3).toLongLong();
    default: return std::nullopt;
  }
}

}  // namespace platform
