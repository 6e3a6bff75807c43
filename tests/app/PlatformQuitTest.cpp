// The desktop's own quit (a session that ends, the toolkit's quit call) and a termination signal go
// through without a question, even with downloads waiting, the preferences window, a problem report or an
// update offer open, close the main window the way quitting does and write the preferences.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app/App.h"
#include "diagnostics/winExceptionError.h"
#include "platform/QuitSignals.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/ServiceSettingsOverride.h"
#include "ui/main/winMain.h"
#include "ui/prefs/winPrefs.h"
#include "update/winSoftwareUpdate.h"
#include "util/NilObjectException.h"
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

// The program as its start wires it: the preferences written as the application quits, signals handled.
class QuitWithAWindowOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    modVersion::Initialize();
    modPrefs::ResetToStaticDefaults();
    modPrefs::Initialize();
    modPrefs::OverridePrefFolders(folder_.path(), folder_.path());
    App::PrefsIsDirty = true;
    App::QuitRequested = false;
    App::LastUnhandledException.reset();
    saveAtQuit_ = QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &App::Event_Close);
    platform::QuitOnTerminationSignals([] { App::QuitWithoutAsking(); });
  }
  void TearDown() override {
    QObject::disconnect(saveAtQuit_);
    App::PrefsIsDirty = false;
    App::QuitRequested = false;
    modPrefs::OverridePrefFolders(QString(), QString());
    modPrefs::ResetToStaticDefaults();
  }

  // Runs the event loop, sends this process SIGTERM once `ready` holds, and answers the loop's exit code
  // (1 when it did not end within the guard's time; the guard also hides the windows, since a private
  // loop that ignored the quit waits for its window).
  static int TerminateOnce(const std::function<bool()>& ready) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      QCoreApplication::exit(1);
      for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    });
    guard.start(20000);
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!ready()) return;
      poll.stop();
      ::kill(::getpid(), SIGTERM);
    });
    poll.start();
    return QCoreApplication::exec();
  }
  QString SavedPrefs() const {
    QFile f(folder_.filePath(QStringLiteral("preferences.quavero")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QTemporaryDir folder_;
  QMetaObject::Connection saveAtQuit_;
};

TEST_F(QuitWithAWindowOpenTest, ASignalEndsAnOpenProblemReportUnsentFromEitherOfItsDoors) {
  testsupport::HttpFixtureServer service;
  service.Route("/quavero/automated-bugreport/02/", testsupport::HttpReply::Page("{}", "application/json"));
  testsupport::ServiceSettingsOverride settings("[report]\nhost=" + service.Url(QString()).toUtf8() + "\n");
  winExceptionError::RegisterAsProblemReportOpener();
  App::MenuHandlers.clear();
  _ApplicationAddMenuHandlers();
  const struct {
    const char* door;
    const char* question;
    const char* answer;
    std::function<void()> open;
  } doors[] = {
      {"Help > Report Problem", "Quaveroに関する問題を開発者に報告しますか?", "続ける",
       [] { App::MenuCommand(QStringLiteral("HelpReportProblem")); }},
      {"the fatal-error dialog", "致命的なエラーが発生しました。", "詳細...",
       [] { throw NilObjectException(QStringLiteral("the lyrics view is missing")); }},
  };
  for (const auto& d : doors) {
    SCOPED_TRACE(d.door);
    QFile::remove(folder_.filePath(QStringLiteral("preferences.quavero")));
    App::QuitRequested = false;
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(d.question), U(d.answer));
    QTimer::singleShot(0, d.open);
    const auto open = [] { return winExceptionError::Showing() && winExceptionError::Showing()->isVisible(); };
    EXPECT_EQ(TerminateOnce(open), 0);
    // Nobody was asked whether to close unsent, nothing was sent, and the preferences were written.
    EXPECT_EQ(dialogs.Shown().size(), 1);
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_EQ(winExceptionError::Showing(), nullptr);
    EXPECT_TRUE(service.Requests().isEmpty());
    EXPECT_TRUE(SavedPrefs().contains(QStringLiteral("system_licence")));
  }
  modMsg::SetProblemReportOpener(nullptr);
  App::MenuHandlers.clear();
}

TEST_F(QuitWithAWindowOpenTest, ASignalKeepsTheOpenUpdateOffersDontNotifyTick) {
  auto* offer = new winSoftwareUpdate(QStringLiteral("2.6"), 2600);
  offer->show();
  offer->CheckDontNotify()->click();
  ASSERT_TRUE(offer->CheckDontNotify()->isChecked());
  EXPECT_EQ(TerminateOnce([] { return true; }), 0);
  EXPECT_EQ(modPrefs::update_dontNotifyAgain, 2600);
  EXPECT_TRUE(SavedPrefs().contains(QStringLiteral("update_dontNotifyAgain\t2600"))) << SavedPrefs().toStdString();
}

}  // namespace
