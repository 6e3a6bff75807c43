/*
 * Turns one set of version numbers into an integer, a double and a dotted text, and records the
 * host's system version and processor as text. Initialize fills the shared globals; IVersion,
 * DVersion and SVersion compute their result from them on each call, so before it has run they see
 * zeros. ReleaseStage reads VersionData directly and does not depend on that call.
 */
#include "util/modVersion.h"

#include "util/DebugLog.h"

namespace modVersion {

AppVersionData VersionData;
qint64 InternalMajorVersion = 0;
qint64 InternalMinorVersion = 0;
qint64 InternalBugVersion = 0;
qint64 InternalNonReleaseVersion = 0;
bool FinalRelease = false;
QString SystemURLArgument;
QString SystemVersion;
qint64 MacOSXGeneration = 0;
QString SystemCPU;

namespace {
// The environment name sent to the maker's services.
const QString kEnvironment = QStringLiteral("Linux");
// Caps a part at 9 so that it fits one decimal place: a minor version of 12 counts as 9 and cannot
// carry into the major number in IVersion or DVersion.
qint64 Digit(qint64 v) {
  return v > 9 ? 9 : v;
}
}  // namespace

QString DoubleText(double value) {
  return QString::number(value, 'g', 7);
}

void Initialize() {
  Initialize(VersionData, platform::HostSystemInfo());
}

void Initialize(const AppVersionData& version, const platform::SystemInfo& system) {
  InternalMajorVersion = version.MajorVersion;
  InternalMinorVersion = Digit(version.MinorVersion);
  InternalBugVersion = Digit(version.BugVersion);
  InternalNonReleaseVersion = Digit(version.NonReleaseVersion);
  FinalRelease = version.StageCode == 3 || version.StageCode == -1;
  // DVersion reads the Internal numbers, so this has to come after they are set. With 2, 5, 5, 4
  // and stage 3 the text starts "version=2.554&stage=3".
  SystemURLArgument = QStringLiteral("version=") + DoubleText(DVersion()) + QStringLiteral("&stage=") +
                      QString::number(version.StageCode) + QStringLiteral("&environment=") + kEnvironment;

  using platform::SystemQuery;
  qint64 facts[4] = {};
  const SystemQuery order[4] = {SystemQuery::MajorVersion, SystemQuery::MinorVersion, SystemQuery::BugFixVersion,
                                SystemQuery::ProcessorFamily};
  // The first query without a value ends the set-up: both texts become "Unknown-Error", while the
  // version numbers and SystemURLArgument set above stay valid and MacOSXGeneration keeps its
  // earlier value.
  for (int i = 0; i < 4; ++i) {
    const std::optional<qint64> v = system.Query(order[i]);
    if (!v) {
      DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Gestalt(sysv) failed"));
      SystemVersion = QStringLiteral("Unknown-Error");
      SystemCPU = QStringLiteral("Unknown-Error");
      return;
    }
    facts[i] = *v;
  }
  const qint64 major = facts[0], minor = facts[1], bug = facts[2], cpu = facts[3];
  SystemVersion =
      QString::number(major) + QLatin1Char('.') + QString::number(minor) + QLatin1Char('.') + QString::number(bug);
  // Stays 99999 for a system matched by no branch below; 10.15 gives 15, and 11.x gives 110
  // whatever its minor number.
  MacOSXGeneration = 99999;
  if (major == 12)
    MacOSXGeneration = 120;
  else if (major == 11)
    MacOSXGeneration = 110;
  else if (major == 10 && minor >= 0 && minor <= 15)
    MacOSXGeneration = minor;
  switch (cpu) {
    case 1: SystemCPU = QStringLiteral("68k"); break;
    case 2: SystemCPU = QStringLiteral("PowerPC"); break;
    case 10: SystemCPU = QStringLiteral("Intel"); break;
    case 20: SystemCPU = QStringLiteral("Arm"); break;
    default: SystemCPU = QStringLiteral("Unknown"); break;
  }
}

qint64 IVersion() {
  // 2, 5, 5, 4 gives 2000 + 500 + 50 + 4 = 2554.
  return InternalMajorVersion * 1000 + InternalMinorVersion * 100 + InternalBugVersion * 10 + InternalNonReleaseVersion;
}

double DVersion() {
  return ((double(InternalMajorVersion) + double(InternalMinorVersion) / 10) + double(InternalBugVersion) / 100) +
         double(InternalNonReleaseVersion) / 1000;
}

QString SVersion() {
  QString s = QString::number(InternalMajorVersion) + QLatin1Char('.') + QString::number(InternalMinorVersion);
  if (InternalBugVersion != 0 || InternalNonReleaseVersion != 0)
    s += QLatin1Char('.') + QString::number(InternalBugVersion);
  if (InternalNonReleaseVersion != 0) s += QLatin1Char('.') + QString::number(InternalNonReleaseVersion);
  return s;
}

QString ReleaseStage() {
  const qint64 stage = VersionData.StageCode;
  switch (stage) {
    case 0: return QStringLiteral("Development");
    case 1: return QStringLiteral("Alpha");
    case 2: return QStringLiteral("Beta");
    case 3:
    case -1: return QStringLiteral("Final");
    default:
      DebugLog::Event(QStringLiteral("Error"),
                      QStringLiteral("Unknown stage code ") + QString::number(stage) + QStringLiteral(" detected"));
      return QStringLiteral("Unknown");
  }
}

}  // namespace modVersion
