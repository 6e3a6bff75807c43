// The automation-permission window and the hidden web window.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include "player/modiTunes.h"
#include "player/winAutomationPermission.h"
#include "player/winiTunesOpener.h"
#include "support/DialogScript.h"
#include "support/QtGTest.h"

namespace {

class PermissionWindowTest : public ::testing::Test {
 protected:
  // The player's name is set after the reset and before a test builds its window, so the texts are
  // made with "Rhythm".
  void SetUp() override {
    modiTunes::Reset();
    modiTunes::PlayerIdentity = "Rhythm";
  }
  // The hide period is static and one test shortens it. It is put back here, whatever that test's
  // checks gave.
  void TearDown() override {
    winAutomationPermission::AutoHidePeriodMs = 2000;
    modiTunes::Reset();
  }
  testsupport::DialogScript dialogs_;
};

TEST_F(PermissionWindowTest, TextsNameThePlayer) {
  winAutomationPermission window;
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), U(u8"オートメーションの許可が必要です"));
  EXPECT_EQ(window.LabelHeading()->text(), QStringLiteral("Need your permission to integrate with Rhythm."));
  EXPECT_EQ(window.LabelDescription()->text().count("Rhythm"), 2);
  // The count above would not notice a further place that still says "MusicApp", so that word is
  // looked for on its own.
  EXPECT_FALSE(window.LabelDescription()->text().contains("MusicApp"));
  EXPECT_TRUE(window.LabelDescription()->text().contains(U(u8"1. Open “Security & Privacy” in “System Preferences”.")));
  EXPECT_EQ(window.OpenSysPrefsButton()->text(), U(u8"Open “Security && Privacy”"));  // shown with one &
  EXPECT_EQ(window.size(), QSize(550, 272));
}

TEST_F(PermissionWindowTest, CloseHidesAndTheHiderFollowsTheFlag) {
  winAutomationPermission::AutoHidePeriodMs = 30;
  winAutomationPermission window;
  window.show();
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.Event_CancelClose(true));  // quitting closes for real

  modiTunes::iTunesControlPermitted = false;
  window.show();
  // With the period at 30 ms, 100 ms leaves time for about three checks, so a hider that ignored
  // the flag would have closed the window by now.
  QTest::qWait(100);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.AutoHider()->isActive());
  modiTunes::iTunesControlPermitted = true;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
  EXPECT_TRUE(window.AutoHider()->isActive());  // keeps checking while hidden
}

TEST_F(PermissionWindowTest, ButtonOpensThePaneOnlyWhereItExists) {
  winAutomationPermission window;
  // The path changes after the window is built, so it has to be read at the click. The empty queue
  // below shows that the message did appear.
  winAutomationPermission::SecurityPanePath = "/nonexistent/Security.prefPane";
  dialogs_.Expect(U(u8"“セキュリティとプライバシー”が見つかりませんでした。"));
  window.OpenSysPrefsButton()->click();
  EXPECT_EQ(dialogs_.Pending(), 0);
  // The path is static and TearDown leaves it alone, so the test puts it back itself.
  winAutomationPermission::SecurityPanePath = "/System/Library/PreferencePanes/Security.prefPane";
}

TEST(HiddenWebWindowTest, StaysInvisibleAndHandsOnAddressesThatBeginWithI) {
  QStringList opened;
  // The handler is static, and its replacement refers to the local list, so the old one must be
  // back before the test returns.
  const auto previous = winiTunesOpener::OpenAddress;
  winiTunesOpener::OpenAddress = [&](const QString& a) { opened << a; };
  winiTunesOpener* window = winiTunesOpener::instance();
  EXPECT_EQ(winiTunesOpener::instance(), window);
  window->Start();
  EXPECT_FALSE(window->isVisible());
  window->show();
  // Activation is sent by hand, so the check does not depend on a window manager giving the window
  // focus.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(window, &activate);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("iTunes Store"));

  window->OpenURL("itms://store.example/album");
  window->OpenURL("Itmss://store.example/song");
  // The second address comes out with its scheme in lower case, so "Itmss" counts as beginning
  // with i too. The viewer itself is given nothing to load.
  EXPECT_EQ(opened, QStringList({"itms://store.example/album", "itmss://store.example/song"}));
  EXPECT_TRUE(window->HTMLViewer1()->source().isEmpty());
  // False lets the load go on: an https address is not taken away from the viewer.
  EXPECT_FALSE(window->HTMLViewer1_CancelLoad(window->HTMLViewer1(), "https://example.org/"));

  winiTunesOpener::OpenAddress = previous;
  winiTunesOpener::Destroy();
}

}  // namespace
