// The desktop's own quit (a session that ends, the toolkit's quit call) and a termination signal go
// through without a question, even with downloads waiting or the preferences window open, and close the
// main window the way quitting does.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QTimer>

#include "app/App.h"
#include "platform/QuitSignals.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/QtGTest.h"
#include "ui/main/winMain.h"
#include "ui/prefs/winPrefs.h"
#include "util/modVersion.h"

namespace {

TEST(PlatformQuitTest, NeverAsksWithDownloadsWaiting) {
  testsupport::ResetPrefsAndLog();
  testsupport::DialogScript dialogs;
  winMain* w = winMain::instance();
  w->QueueProcessor()->stop();
  w->show();
  w->AddQueue(QStringLiteral("https://www.uta-net.com/song/123456/"));
  w->move(320, 240);

  // A quit that a question held up would leave the loop running: the guard ends it as a failure.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  EXPECT_EQ(QCoreApplication::exec(), 0);

  EXPECT_TRUE(dialogs.Shown().isEmpty());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(modPrefs::system_winMainX, 320);
  EXPECT_TRUE(App::QuitRequested);
  App::QuitRequested = false;
  delete w;
  modPrefs::ResetToStaticDefaults();
}

TEST(PlatformQuitTest, ASignalQuitsWhileThePreferencesWindowIsOpen) {
  testsupport::ResetPrefsAndLog();
  testsupport::DialogScript dialogs;
  // The program's own handler, as its start-up installs it.
  platform::QuitOnTerminationSignals([] { App::QuitWithoutAsking(); });
  winMain* w = winMain::instance();
  w->QueueProcessor()->stop();
  w->show();
  w->AddQueue(QStringLiteral("https://www.uta-net.com/song/123456/"));
  w->move(300, 200);
  winPrefs::instance()->Show();

  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
  EXPECT_EQ(QCoreApplication::exec(), 0);

  EXPECT_TRUE(dialogs.Shown().isEmpty());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(modPrefs::system_winMainX, 300);
  App::QuitRequested = false;
  delete winPrefs::existing();
  delete w;
  modPrefs::ResetToStaticDefaults();
}

}  // namespace
