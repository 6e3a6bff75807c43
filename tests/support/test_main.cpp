// GoogleTest entry shared by every test program: an application object under the offscreen platform,
// the text module initialised and the preferences' listeners subscribed, as start-up leaves it before
// any other subsystem runs. No dialog can wait for a person: one nobody scripted fails the test.
// The program runs in a desktop of its own (home, XDG folders, session bus, no display, no sound server),
// whatever the session it was started from holds; secrets go to memory, never to the desktop's store, no
// player installed on the machine is started, and what the program remembers between runs goes into a
// folder of the test program's own.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/App.h"
#include "platform/CredentialStore.h"
#include "platform/DesktopPlayers.h"
#include "platform/StateFile.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "support/OwnDesktop.h"
#include "support/QtWarnings.h"
#include "support/TestApplication.h"
#include "util/modStr.h"

namespace {
// A warning of Qt's (or of the program's own, through Qt's channel) is a fault: it fails the test it
// came in, as a failed expectation does.
QtMessageHandler standardHandler = nullptr;
void FailOnWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  standardHandler(type, context, message);
  if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
      !testsupport::FromTheTestMachine(message) && !testsupport::ExpectedWarning::Takes(message))
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
}
}  // namespace

// Weak: a test program's own definition replaces it.
__attribute__((weak)) std::unique_ptr<QApplication> testsupport::MakeApplication(int& argc, char** argv) {
  return std::make_unique<QApplication>(argc, argv);
}

int main(int argc, char** argv) {
  const testsupport::OwnDesktop desktop;
  ::testing::InitGoogleTest(&argc, argv);
  standardHandler = qInstallMessageHandler(FailOnWarning);
  const std::unique_ptr<QApplication> app = testsupport::MakeApplication(argc, argv);
  modStr::Initialize();
  // The boxes name the player and read the preferences, and the windows and the menu bar hear the
  // preferences' change notice, as start-up wires them.
  App::InstallMessageHost();
  App::ListenToPrefs();
  testsupport::DialogScript noDialogs;
  platform::MemoryCredentialStore secrets;
  modPrefs::SetCredentialStore(&secrets);
  // No test starts a player installed on the machine: the desktop's entries are looked for in an
  // empty folder unless a test puts its own there.
  QTemporaryDir noApplications;
  platform::DesktopPlayers::OverrideFolders({noApplications.path()});
  platform::DesktopPlayers::OverrideDefaults(QStringList());
  QTemporaryDir state;
  platform::StateFile::OverrideFolder(state.path());
  const int result = RUN_ALL_TESTS();
  modPrefs::SetCredentialStore(nullptr);
  return result;
}
