/*
 * Resets preferences to static defaults before start-up values are computed over them, and clears
 * the log last, dropping whatever those steps wrote.
 */
#include "support/FreshState.h"

#include "prefs/modPrefs.h"
#include "util/DebugLog.h"
#include "util/modVersion.h"

namespace testsupport {

void ResetPrefsAndLog(PrefDefaults defaults) {
  modVersion::Initialize();
  modPrefs::ResetToStaticDefaults();
  if (defaults == PrefDefaults::Startup) modPrefs::Initialize();
  DebugLog::Buffer.clear();
}

}  // namespace testsupport
