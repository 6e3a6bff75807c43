// The player link: which player is in use, launching it, and what the probe makes of its answers.

#include <QTest>
#include <QTimer>

#include "PlayerTest.h"
#include "player/iTunesInfoUpdater.h"
#include "player/winAutomationPermission.h"

using testsupport::FakeMprisPlayer;

namespace {

class LinkTest : public PlayerTest {};

TEST_F(LinkTest, WithoutPlayerTheNamesAreTheDefaults) {
  modiTunes::Initialize();
  EXPECT_TRUE(modiTunes::PlayerBusName.isEmpty());
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Music"));
  EXPECT_EQ(modiTunes::ScriptsProductName(), QStringLiteral("Music Scripts"));
  ASSERT_NE(modiTunes::Listener, nullptr);
  EXPECT_FALSE(modiTunes::Listener->isActive());
}

TEST_F(LinkTest, PrefersThePlayingPlayerThenKeepsItWhileItStays) {
  FakeMprisPlayer idle(bus_, "org.mpris.MediaPlayer2.aaa", "Idle Player");
  auto playing = std::make_unique<FakeMprisPlayer>(bus_, "org.mpris.MediaPlayer2.bbb", "Busy Player");
  playing->SetTrack("Playing", Track("Song", "Singer"));
  modiTunes::Initialize();
  EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.bbb"));
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Busy Player"));

  // Kept while its name stays, even when another one plays.
  idle.SetTrack("Playing", Track("Other", "Band"));
  playing->SetPlaybackStatus("Paused");
  modiTunes::Listen(true);
  EXPECT_EQ(modiTunes::Status->Title, QStringLiteral("Song"));

  // It leaves: the next poll moves to the one that is left.
  playing.reset();
  modiTunes::UpdateStatus();
  EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.aaa"));
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Idle Player"));
  EXPECT_EQ(modiTunes::Status->Title, QStringLiteral("Other"));
}

TEST_F(LinkTest, ExecuteLaunchesTheLastPlayerOrSaysItIsNotInstalled) {
  modiTunes::Initialize();
  dialogs_.Expect(U(u8"Music を起動できませんでした。"));
  modiTunes::Execute();
  EXPECT_EQ(dialogs_.Pending(), 0);
  EXPECT_TRUE(dialogs_.Shown().last().message.contains(U(u8"アプリケーションが取得できません。")));

  // One the bus can start is launched without waiting; with the service key set, the hidden web
  // window is obtained once and stays invisible.
  bus_.AddActivatableService("org.mpris.MediaPlayer2.startable", "sleep 1");
  modPrefs::x_if_key = "key";
  modiTunes::Execute();
  modiTunes::Execute();
  EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.startable"));
  EXPECT_FALSE(winiTunesOpener::instance()->isVisible());
}

TEST_F(LinkTest, ExecuteLeavesARunningPlayerAloneWhileListening) {
  FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track("Song", "Singer"));
  modiTunes::Initialize();
  modiTunes::Execute();
  // Not listening: brought to the front.
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.Calls().contains("Raise"); }, 5000));

  modiTunes::Listen(true);
  player.ClearCalls();
  modiTunes::Execute();
  QTest::qWait(50);
  EXPECT_FALSE(player.Calls().contains("Raise"));
}

TEST_F(LinkTest, ListenSwitchesThePollOnAndOff) {
  FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track("Song", "Singer"));
  modiTunes::Initialize();
  EXPECT_TRUE(modiTunes::Listen(true));
  EXPECT_TRUE(modiTunes::Listening);
  EXPECT_TRUE(modiTunes::Listener->isActive());
  ASSERT_TRUE(modiTunes::Status);

  EXPECT_TRUE(modiTunes::Listen(false));
  EXPECT_FALSE(modiTunes::Listening);
  EXPECT_FALSE(modiTunes::Listener->isActive());
  EXPECT_FALSE(modiTunes::Status);
  EXPECT_TRUE(modiTunes::iTunesExecuted);  // the flags keep the last probe's values
}

TEST_F(LinkTest, ProbeOutcomesSetFlagsAndPeriod) {
  FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track("Song", "Singer"));
  modiTunes::Initialize();
  modiTunes::iTunesInstalled = true;
  const auto& t = modiTunes::Timings;

  struct Row {
    const char* name;
    std::function<void()> arrange;
    bool controllable, permitted;
    qint64 period;
  } rows[] = {
      {"answered", [&] {}, true, true, t.answeredMs},
      {"failed", [&] { player.Fail("GetAll", FakeMprisPlayer::kFailed); }, false, true, t.failedMs},
      {"answered again", [&] { player.Fail("GetAll", QString()); }, true, true, t.answeredMs},
      {"empty", [&] { player.AnswerEmpty(true); }, true, true, t.emptyMs},
      {"too slow",
       [&] {
         player.AnswerEmpty(false);
         player.Delay(300);
         modiTunes::Timings.callLimitMs = 100;
       },
       false, true, t.failedMs},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    EXPECT_TRUE(modiTunes::CheckiTunesStatus());
    EXPECT_TRUE(modiTunes::iTunesExecuted);
    EXPECT_EQ(modiTunes::iTunesControllable, row.controllable);
    EXPECT_EQ(modiTunes::iTunesControlPermitted, row.permitted);
    EXPECT_EQ(modiTunes::Listener->interval(), row.period);
  }
  EXPECT_EQ(modiTunes::mAutomationPermissionGUI, nullptr);  // only a refusal asks for permission
}

TEST_F(LinkTest, ProbeWaitsWithoutRunningTheEventLoop) {
  FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track("Song", "Singer"));
  modiTunes::Initialize();
  player.Delay(150);
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  modiTunes::CheckiTunesStatus();
  EXPECT_TRUE(modiTunes::iTunesControllable);
  EXPECT_FALSE(fired);
  QTest::qWait(10);
  EXPECT_TRUE(fired);
}

TEST_F(LinkTest, RefusedProbeShowsThePermissionWindowOnce) {
  FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track("Song", "Singer"));
  modiTunes::Initialize();
  modiTunes::Listen(true);
  player.Fail("GetAll", FakeMprisPlayer::kAccessDenied);
  modiTunes::UpdateStatus();
  auto* window = modiTunes::mAutomationPermissionGUI;
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(modiTunes::iTunesControlPermitted);
  EXPECT_TRUE(modiTunes::iTunesControllable);
  EXPECT_EQ(modiTunes::Listener->interval(), modiTunes::Timings.emptyMs);
  // Nothing could be read: as from an empty answer, no state and no title, so the player counts as
  // stopped, and the state is logged as unknown.
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused);
    if (!refused) {
      player.Fail("GetAll", QString());
      player.AnswerEmpty(true);
      modiTunes::UpdateStatus();
    }
    EXPECT_EQ(modiTunes::Status->PlayerStatus, 0);
    EXPECT_TRUE(modiTunes::Status->Title.isEmpty());
    EXPECT_TRUE(modiTunes::Status->Artist.isEmpty());
    EXPECT_FALSE(modiTunes::Status->LyricsAvailable);
    EXPECT_EQ(modiTunes::Status->ID, 0);
    EXPECT_TRUE(App::DebugEventBuffer.contains(U("Error: iTunes returned unknown status (); assuming playing")));
    App::DebugEventBuffer.clear();
  }
  player.AnswerEmpty(false);
  player.Fail("GetAll", FakeMprisPlayer::kAccessDenied);

  modiTunes::UpdateStatus();
  EXPECT_EQ(modiTunes::mAutomationPermissionGUI, window);

  window->close();  // hides only
  EXPECT_FALSE(window->isVisible());
  modiTunes::UpdateStatus();
  EXPECT_TRUE(window->isVisible());

  // Permitted again: the window hides itself at its next check.
  player.Fail("GetAll", QString());
  modiTunes::UpdateStatus();
  EXPECT_TRUE(modiTunes::iTunesControlPermitted);
  window->AutoHider_Action();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(LinkTest, PlayerThatQuitsLeavesTheLastStatusAndThePeriod) {
  auto player = std::make_unique<FakeMprisPlayer>(bus_);
  player->SetTrack("Playing", Track("Song", "Singer"));
  modiTunes::Initialize();
  modiTunes::Listen(true);
  const auto last = modiTunes::Status;
  player->Fail("GetAll", FakeMprisPlayer::kFailed);
  modiTunes::UpdateStatus();
  EXPECT_EQ(modiTunes::Listener->interval(), modiTunes::Timings.failedMs);

  player.reset();
  modiTunes::UpdateStatus();
  EXPECT_FALSE(modiTunes::iTunesExecuted);
  EXPECT_FALSE(modiTunes::iTunesControllable);
  EXPECT_EQ(modiTunes::Listener->interval(), modiTunes::Timings.failedMs);
  EXPECT_EQ(modiTunes::Status, last);
}

}  // namespace
