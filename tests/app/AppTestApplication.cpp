// The application shell's tests run under the real application object, so that exceptions out of event
// handlers take the program's own route (App::notify). Otherwise as every test program: offscreen, the
// text module initialised, dialogs answered by script, secrets in memory.

#include <gtest/gtest.h>

#include "app/App.h"
#include "platform/CredentialStore.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "util/modStr.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  ::testing::InitGoogleTest(&argc, argv);
  App app(argc, argv);
  modStr::Initialize();
  testsupport::DialogScript noDialogs;
  platform::MemoryCredentialStore secrets;
  modPrefs::SetCredentialStore(&secrets);
  const int result = RUN_ALL_TESTS();
  modPrefs::SetCredentialStore(nullptr);
  return result;
}
