#pragma once

// The program's version numbers in the forms the rest of the system compares, shows and sends,
// and the facts about the running system gathered once at start-up.

#include <QString>

#include "app/App.h"
#include "platform/SystemInfo.h"

namespace modVersion {

extern qint64 InternalMajorVersion;
extern qint64 InternalMinorVersion;
extern qint64 InternalBugVersion;
extern qint64 InternalNonReleaseVersion;
extern bool FinalRelease;
extern QString SystemURLArgument;
extern QString SystemVersion;
extern qint64 MacOSXGeneration;
extern QString SystemCPU;

// Uses App::VersionData and the host system.
void Initialize();
void Initialize(const AppVersionData& version, const platform::SystemInfo& system);

qint64 IVersion();
double DVersion();
QString SVersion();
QString ReleaseStage();

// The platform's default text of a double: up to seven significant digits, no trailing zeros.
QString DoubleText(double value);

}  // namespace modVersion
