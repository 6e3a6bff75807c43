#pragma once

// What a test begins from: the preferences back at their defaults and the debug log empty, so that no
// test sees what the one before it changed.

namespace testsupport {

enum class PrefDefaults {
  Static,   // the values a preferences file starts from
  Startup,  // and the defaults start-up computes (service keys, folders, fonts, the version)
};

// Reads the version facts, puts every preference back at its defaults and empties the debug log.
void ResetPrefsAndLog(PrefDefaults defaults = PrefDefaults::Startup);

}  // namespace testsupport
