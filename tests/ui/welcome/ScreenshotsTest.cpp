// Pictures of the agreement, each tutorial page, the About window and the help window, kept under the
// build tree's test-output/welcome for a person to look at.

#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "WelcomeFixture.h"
#include "support/Wait.h"
#include "ui/welcome/HelpViewer.h"
#include "ui/welcome/winAbout.h"
#include "ui/welcome/winFirstRun.h"
#include "ui/welcome/winHelp.h"
#include "ui/welcome/winLicense.h"

namespace {

using ScreenshotsTest = welcometest::WelcomeFixture;

QString OutputFolder() {
  const QString root = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/test-output"));
  const QString folder = root + QStringLiteral("/welcome");
  QDir().mkpath(folder);
  return folder;
}

void Keep(QWidget* window, const QString& name) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const QString path = OutputFolder() + u'/' + name + QStringLiteral(".png");
  EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
}

TEST_F(ScreenshotsTest, EachWindowAndTutorialPage) {
  winLicense* license = winLicense::instance();
  license->show();
  Keep(license, QStringLiteral("agreement"));
  license->BtnDisagree_Action();

  winFirstRun* tutorial = winFirstRun::instance();
  tutorial->show();
  for (int page = 1; page <= 7; ++page) {
    Keep(tutorial, QStringLiteral("tutorial-page%1").arg(page));
    if (page < 7) tutorial->goNextBtn_Action();
  }
  EXPECT_EQ(tutorial->TutorialPanel()->currentIndex(), 6);
  tutorial->goNextBtn_Action();

  winAbout* about = winAbout::instance();
  about->show();
  Keep(about, QStringLiteral("about"));
  about->close();

  winHelp* help = winHelp::instance();
  help->ShowPage(winHelp::kHomePage);
  Keep(help, QStringLiteral("help"));
  // The main window's page: which files take lyrics.
  help->ShowPage(QStringLiteral("qrc:/help/main-window.html"));
  Keep(help, QStringLiteral("help-main-window"));
  help->close();
}

}  // namespace
