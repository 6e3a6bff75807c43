#pragma once

// The program's version numbers in the forms the rest of the system compares, shows and sends,
// and the facts about the running system gathered once at start-up.

#include <QString>

#include "platform/SystemInfo.h"

struct AppVersionData {
  qint64 MajorVersion = 2;
  qint64 MinorVersion = 5;
  qint64 BugVersion = 5;
  qint64 NonReleaseVersion = 4;
  qint64 StageCode = 3;  // 0 development, 1 alpha, 2 beta, 3 final (-1 counts as final)
  QString LongVersion = QStringLiteral("2.5.5.4");
  QString ProductName = QStringLiteral("Quavero");
  QString Copyright = QStringLiteral("Copyright the Quavero developers");
};

namespace modVersion {

// The program's version data (App::VersionData); set once before start-up, tests may replace it.
extern AppVersionData VersionData;

extern qint64 InternalMajorVersion;
extern qint64 InternalMinorVersion;
extern qint64 InternalBugVersion;
extern qint64 InternalNonReleaseVersion;
extern bool FinalRelease;
extern QString SystemURLArgument;
extern QString SystemVersion;
extern qint64 MacOSXGeneration;
extern QString SystemCPU;

// Uses VersionData and the host system.
void Initialize();
void Initialize(const AppVersionData& version, const platform::SystemInfo& system);

qint64 IVersion();
double DVersion();
QString SVersion();
QString ReleaseStage();

// The platform's default text of a double: up to seven significant digits, no trailing zeros.
QString DoubleText(double value);

}  // namespace modVersion
