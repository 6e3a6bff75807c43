// Playback commands reach the player, and their failures are told as the bridge tells them.

#include <QTest>

#include "PlayerTest.h"
#include "player/winAutomationPermission.h"

using testsupport::FakeMprisPlayer;

namespace {

// Drives the playback commands of modiTunes against a fake MPRIS player on the test bus and checks
// both what reaches the player and what the user is told. The fixture puts up a playing track,
// starts the program and then empties the call record. Commands go out asynchronously, so tests
// wait on the recorded calls or on the expected dialogs, which must be registered before the
// command that raises them.
class ControlTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    player_ = std::make_unique<FakeMprisPlayer>(bus_);
    player_->SetTrack("Playing", Track("Song", "Singer"));
    Start();
    player_->ClearCalls();
  }
  QStringList Commands() const {
    QStringList out;
    // Property reads are dropped, so a refresh between two commands doesn't upset an exact
    // comparison.
    for (const QString& c : player_->Calls())
      if (c != "GetAll" && c != "Get") out << c;
    return out;
  }
  // Held by pointer so that a test can take the player away midway with reset().
  std::unique_ptr<FakeMprisPlayer> player_;
};

TEST_F(ControlTest, StepsTracksAndLeavesListeningAsItWas) {
  // Zero steps must cause no call at all, so the unfiltered record is checked.
  modiTunes::PlayerControl(0);
  EXPECT_TRUE(player_->Calls().isEmpty());

  // The sign gives the direction and the size the number of calls: 3 becomes three Next, -1 one
  // Previous.
  modiTunes::PlayerControl(3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Commands().size() == 3; }, 5000));
  EXPECT_EQ(Commands(), QStringList({"Next", "Next", "Next"}));
  EXPECT_FALSE(modiTunes::Listening);
  EXPECT_FALSE(modiTunes::Status);

  player_->ClearCalls();
  modiTunes::Listen(true);
  QStringList order;
  modiTunes::SearchWindow.searchRunning = [] { return true; };
  modiTunes::SearchWindow.cancelSearch = [&] { order << "cancel"; };
  modiTunes::PlayerControl(-1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Commands().isEmpty(); }, 5000));
  order << Commands();
  EXPECT_EQ(order, QStringList({"cancel", "Previous"}));
  EXPECT_TRUE(modiTunes::Listening);
}

TEST_F(ControlTest, StoppedPlayerStartsPlaying) {
  player_->SetPlaybackStatus("Stopped");
  Refresh();
  // With the player stopped, a step back becomes a single Play and no Previous is sent.
  modiTunes::PlayerControl(-1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Commands().isEmpty(); }, 5000));
  EXPECT_EQ(Commands(), QStringList({"Play"}));
  EXPECT_EQ(player_->PlaybackStatus(), QStringLiteral("Playing"));
}

TEST_F(ControlTest, FailedSendStopsTheSequenceWithOneError) {
  player_->Fail("Next", FakeMprisPlayer::kFailed, 1);
  dialogs_.Expect(U(u8"Fake Playerに接続できませんでした。"));
  modiTunes::PlayerControl(3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 5000));
  // Leaves time for a stray third Next to arrive; of the three steps asked for, only two may be
  // recorded.
  QTest::qWait(50);
  EXPECT_EQ(Commands(), QStringList({"Next", "Next"}));
}

TEST_F(ControlTest, PlayerThatDoesNotRunOrAnswer) {
  player_->Fail("GetAll", FakeMprisPlayer::kFailed);
  Refresh();
  dialogs_.Expect(U(u8"Fake Playerが応答していません。"));
  modiTunes::PlayerControl(1);

  // In continuous cooperation only the log hears of it.
  modiTunes::SearchWindow.toggleOn = true;
  // Together with toggleOn this selects the silent path, so no dialog is expected for the next
  // command.
  modiTunes::SearchWindow.continuousTicked = [] { return true; };
  modiTunes::PlayerControl(1);
  EXPECT_TRUE(Logged("Error: iTunes is not responding; cannot change track"));

  // Gone: the call says it is not running, and listening for it tries to launch it, which neither the
  // bus nor a desktop entry can: no player runs, a moment later.
  player_.reset();
  Refresh();
  dialogs_.Expect(U(u8"が起動していません"), U(u8"キャンセル"));
  dialogs_.Expect(U(u8"起動できるプレーヤーが見つかりませんでした"));
  modiTunes::PlayerControl(1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 5000));
}

TEST_F(ControlTest, PlayAndPlayPauseOnlySend) {
  modiTunes::TogglePlayPause();
  modiTunes::StartPlay();
  // The raw record holds exactly two calls, so neither command reads properties first.
  EXPECT_TRUE(QTest::qWaitFor([&] { return player_->Calls().size() == 2; }, 5000));
  EXPECT_EQ(player_->Calls(), QStringList({"PlayPause", "Play"}));

  player_->Fail("PlayPause", FakeMprisPlayer::kFailed);
  dialogs_.Expect(U(u8"に接続できませんでした。"));
  modiTunes::TogglePlayPause();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 5000));

  // A refused command asks for the permission as a refused probe does.
  player_->Fail("Play", FakeMprisPlayer::kAccessDenied);
  dialogs_.Expect(U(u8"に接続できませんでした。"));
  modiTunes::StartPlay();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 5000));
  // Stops here on null, as the next line dereferences the window.
  ASSERT_NE(modiTunes::mAutomationPermissionGUI, nullptr);
  EXPECT_TRUE(modiTunes::mAutomationPermissionGUI->isVisible());
  EXPECT_EQ(dialogs_.Pending(), 0);
}

}  // namespace
