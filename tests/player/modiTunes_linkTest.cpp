// The player link: which player is in use, launching it, and what the probe makes of its answers.

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "PlayerTest.h"
#include "player/iTunesInfoUpdater.h"
#include "player/winAutomationPermission.h"
#include "support/ApplicationsFolder.h"
#include "support/FakeBusService.h"
#include "support/LaunchablePlayer.h"

using testsupport::FakeMprisPlayer;

namespace {

class LinkTest : public PlayerTest {};

TEST_F(LinkTest, WithoutPlayerTheNamesAreTheDefaults) {
  Start();
  EXPECT_TRUE(modiTunes::PlayerBusName.isEmpty());
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Music"));
  EXPECT_EQ(modiTunes::ScriptsProductName(), QStringLiteral("Music Scripts"));
  ASSERT_NE(modiTunes::Listener, nullptr);
  EXPECT_FALSE(modiTunes::Listener->isActive());
}

TEST_F(LinkTest, ThePlayerThatPlaysIsFollowedAndKeptWhileNoOtherPlays) {
  FakeMprisPlayer idle(bus_, "org.mpris.MediaPlayer2.aaa", "Idle Player");
  auto playing = std::make_unique<FakeMprisPlayer>(bus_, "org.mpris.MediaPlayer2.bbb", "Busy Player");
  idle.SetTrack("Stopped", Track("Other", "Band", QString(), "/org/fake/track/2"));
  playing->SetTrack("Playing", Track("Song", "Singer"));
  Start();
  EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.bbb"));
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Busy Player"));
  modiTunes::Timings.surveyMs = 0;  // every poll asks them all, announced or not
  modiTunes::Timings.settleMs = 0;  // a pause is left at once (the settle has a test of its own)
  modiTunes::Listen(true);

  // Each row: the states the two players take, and the one followed after the next poll.
  const struct {
    const char* idle;
    const char* busy;
    const char* followed;
    const char* title;
  } rows[] = {
      {"Stopped", "Paused", "bbb", "Song"},    // paused with nothing else playing: nothing changes
      {"Playing", "Paused", "aaa", "Other"},   // the other one plays: it is followed
      {"Paused", "Paused", "aaa", "Other"},    // both paused: the one in use stays
      {"Paused", "Playing", "bbb", "Song"},    // back to the one that plays
      {"Playing", "Playing", "aaa", "Other"},  // the user sets the other playing again: it is followed
      {"Playing", "Playing", "aaa", "Other"},  // both play: the one in use stays
      {"Paused", "Playing", "bbb", "Song"},    // it pauses: the one that plays
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.idle) + " / " + row.busy);
    idle.SetPlaybackStatus(QString::fromLatin1(row.idle));
    playing->SetPlaybackStatus(QString::fromLatin1(row.busy));
    Poll();
    EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.") + QLatin1String(row.followed));
    ASSERT_TRUE(modiTunes::Status);
    EXPECT_EQ(modiTunes::Status->Title, QLatin1String(row.title));
  }
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Busy Player"));

  // It leaves: the next poll moves to the one that is left, playing or not.
  idle.SetPlaybackStatus("Paused");
  playing.reset();
  Poll();
  EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.aaa"));
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Idle Player"));
  EXPECT_EQ(modiTunes::Status->Title, QStringLiteral("Other"));
}

// The player in use stops for a moment at a change of track while another plays: it is kept, however many
// polls see it so within the settle; only one that stays stopped or paused past the settle is left, from
// the first answer that said so, and that without a poll to ask (the settle's end asks). Switching
// listening on is the user's choice: the player that plays is taken at once.
TEST_F(LinkTest, APlayerInUseIsLeftForAnotherOnlyOnceItStaysStoppedPastTheSettle) {
  FakeMprisPlayer followed(bus_, "org.mpris.MediaPlayer2.vlc", "Followed Player");
  followed.SetTrack("Playing", Track("Song", "Singer"));
  Start();
  modiTunes::Timings.surveyMs = 0;
  modiTunes::Timings.settleMs = 60000;  // not reached in this test
  modiTunes::Listen(true);
  Settle();
  ASSERT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.vlc"));
  FakeMprisPlayer other(bus_, "org.mpris.MediaPlayer2.aaa", "Other Player");
  other.SetTrack("Playing", Track("Other", "Band", QString(), "/org/fake/track/2"));
  for (int next = 0; next < 5; ++next) {
    followed.StopForOneAnswer();
    Poll();
  }
  for (const char* state : {"Stopped", "Paused"}) {
    followed.SetPlaybackStatus(QString::fromLatin1(state));
    for (int poll = 0; poll < 5; ++poll) Poll();
    EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.vlc")) << state;
    EXPECT_EQ(modiTunes::Status->Player, QStringLiteral("org.mpris.MediaPlayer2.vlc")) << state;
  }
  EXPECT_FALSE(Logged(QStringLiteral("Checkpoint: Following org.mpris.MediaPlayer2.aaa, which plays")));

  // Playing again, then paused past a short settle: left for the other, without another poll.
  followed.SetPlaybackStatus("Playing");
  Poll();
  modiTunes::Timings.settleMs = 300;
  QElapsedTimer paused;
  paused.start();
  followed.SetPlaybackStatus("Paused");
  Poll();
  modiTunes::Listener->stop();
  ASSERT_TRUE(QTest::qWaitFor([] { return modiTunes::PlayerBusName == u"org.mpris.MediaPlayer2.aaa"; }, 10000));
  EXPECT_GE(paused.elapsed(), 300);
  EXPECT_TRUE(Logged(QStringLiteral("Checkpoint: Following org.mpris.MediaPlayer2.aaa, which plays")));

  // The user switches listening on again with the other one paused and the first playing: taken at once.
  modiTunes::Timings.settleMs = 60000;
  other.SetPlaybackStatus("Paused");
  followed.SetPlaybackStatus("Playing");
  modiTunes::Listen(false);
  modiTunes::Listen(true);
  Settle();
  EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.vlc"));
  modiTunes::Listen(false);
}

TEST_F(LinkTest, ExecuteLaunchesAPlayerTheBusCanStartOrSaysNoneRuns) {
  Start();
  dialogs_.Expect(U(u8"Musicが起動していません。"));
  modiTunes::Execute();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 5000));
  EXPECT_TRUE(dialogs_.Shown().last().explanation.contains(U(u8"起動できるプレーヤーが見つかりませんでした。")));

  // One the bus can start is launched without waiting; with the service key set, the hidden web
  // window is obtained once and stays invisible.
  bus_.AddActivatableService("org.mpris.MediaPlayer2.startable", "sleep 5");
  modPrefs::x_if_key = "key";
  modiTunes::Execute();
  modiTunes::Execute();
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return modiTunes::PlayerBusName == QStringLiteral("org.mpris.MediaPlayer2.startable"); }, 5000));
  EXPECT_FALSE(winiTunesOpener::instance()->isVisible());
}

TEST_F(LinkTest, ExecuteLeavesARunningPlayerAloneWhileListening) {
  FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track("Song", "Singer"));
  Start();
  modiTunes::Execute();
  // Not listening: brought to the front.
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.Calls().contains("Raise"); }, 5000));

  modiTunes::Listen(true);
  Settle();
  player.ClearCalls();
  modiTunes::Execute();
  QTest::qWait(50);
  EXPECT_FALSE(player.Calls().contains("Raise"));
}

TEST_F(LinkTest, ListenSwitchesThePollOnAndOff) {
  FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track("Song", "Singer"));
  Start();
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
  Start();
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
    Refresh();
    EXPECT_TRUE(modiTunes::CheckiTunesStatus());
    EXPECT_TRUE(modiTunes::iTunesExecuted);
    EXPECT_EQ(modiTunes::iTunesControllable, row.controllable);
    EXPECT_EQ(modiTunes::iTunesControlPermitted, row.permitted);
    EXPECT_EQ(modiTunes::Listener->interval(), row.period);
  }
  EXPECT_EQ(modiTunes::mAutomationPermissionGUI, nullptr);  // only a refusal asks for permission
}

TEST_F(LinkTest, APlayerThatDoesNotAnswerHoldsNothingUp) {
  // Players that hold a name and never answer, sorted before the ones that do.
  std::vector<std::unique_ptr<testsupport::FakeBusService>> silent;
  const auto addSilent = [&](const QString& name) {
    silent.push_back(std::make_unique<testsupport::FakeBusService>(bus_, name, "/org/mpris/MediaPlayer2",
                                                                   testsupport::FakeBusService::Silent(),
                                                                   testsupport::FakeBusService::Process::OwnProcess));
    ASSERT_TRUE(silent.back()->IsUp());
  };
  for (const char* name : {"org.mpris.MediaPlayer2.a1", "org.mpris.MediaPlayer2.a2", "org.mpris.MediaPlayer2.a3"})
    addSilent(name);
  FakeMprisPlayer idle(bus_, "org.mpris.MediaPlayer2.m", "Idle Player");
  FakeMprisPlayer playing(bus_, "org.mpris.MediaPlayer2.z", "Busy Player");
  playing.SetTrack("Playing", Track("Song", "Singer"));
  modiTunes::Timings.callLimitMs = 400;
  modiTunes::Timings.failedMs = 1000;  // polls of a silent player do not follow each other without a pause

  // The start-up does not wait for them: the bridge is still asking when it returns, and a poll
  // meanwhile reads that nothing has answered yet.
  modiTunes::Initialize();
  EXPECT_TRUE(modiTunes::Asking());
  modiTunes::Listen(true);
  EXPECT_TRUE(modiTunes::iTunesExecuted);
  EXPECT_FALSE(modiTunes::iTunesControllable);
  EXPECT_FALSE(modiTunes::Status);
  // The playing one is found once the silent ones have run into the limit.
  Settle();
  EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.z"));
  ASSERT_TRUE(modiTunes::Status);
  EXPECT_EQ(modiTunes::Status->Title, QStringLiteral("Song"));
  EXPECT_EQ(modiTunes::Listener->interval(), modiTunes::Timings.answeredMs);

  // With none playing, one that answered wins over the silent ones sorted before it.
  modiTunes::Listen(false);
  modiTunes::Reset();
  playing.SetPlaybackStatus("Stopped");
  Start();
  EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.m"));
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Idle Player"));

  // The player in use hangs mid-session: a poll returns at once and the player counts as not
  // responding once the limit has passed; the last track stays.
  modiTunes::Listen(true);
  Settle();
  const auto last = modiTunes::Status;
  idle.Delay(3000);
  modiTunes::UpdateStatus();
  EXPECT_TRUE(modiTunes::Asking());
  EXPECT_TRUE(modiTunes::iTunesControllable);
  Settle();
  EXPECT_FALSE(modiTunes::iTunesControllable);
  EXPECT_EQ(modiTunes::Listener->interval(), modiTunes::Timings.failedMs);
  ASSERT_TRUE(modiTunes::Status);
  EXPECT_EQ(modiTunes::Status->ID, last->ID);
}

TEST_F(LinkTest, RefusedProbeShowsThePermissionWindowOnce) {
  FakeMprisPlayer player(bus_);
  player.SetTrack("Playing", Track("Song", "Singer"));
  Start();
  modiTunes::Listen(true);
  player.Fail("GetAll", FakeMprisPlayer::kAccessDenied);
  Poll();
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
      Poll();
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

  Poll();
  EXPECT_EQ(modiTunes::mAutomationPermissionGUI, window);

  window->close();  // hides only
  EXPECT_FALSE(window->isVisible());
  Poll();
  EXPECT_TRUE(window->isVisible());

  // Permitted again: the window hides itself at its next check.
  player.Fail("GetAll", QString());
  Poll();
  EXPECT_TRUE(modiTunes::iTunesControlPermitted);
  window->AutoHider_Action();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(LinkTest, PlayerThatQuitsLeavesTheLastStatusAndThePeriod) {
  auto player = std::make_unique<FakeMprisPlayer>(bus_);
  player->SetTrack("Playing", Track("Song", "Singer"));
  Start();
  modiTunes::Listen(true);
  player->Fail("GetAll", FakeMprisPlayer::kFailed);
  Poll();
  EXPECT_EQ(modiTunes::Listener->interval(), modiTunes::Timings.failedMs);
  const auto last = modiTunes::Status;
  ASSERT_TRUE(last);

  player.reset();
  Poll();
  EXPECT_FALSE(modiTunes::iTunesExecuted);
  EXPECT_FALSE(modiTunes::iTunesControllable);
  EXPECT_EQ(modiTunes::Listener->interval(), modiTunes::Timings.failedMs);
  EXPECT_EQ(modiTunes::Status, last);
}

// A player the bus starts on demand, slower to take its name than the bus is to answer: it is on its way
// (not running, but not "not started" either) until it comes, and then it is followed at once.
TEST_F(LinkTest, APlayerTheProgramLaunchedIsWaitedForAndFollowedWhenItComes) {
  testsupport::LaunchablePlayer launched(bus_, 1500, "Playing", Track("Song", "Singer"));
  Start();
  EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.launched"));
  modiTunes::Listen(true);
  EXPECT_TRUE(modiTunes::Launching());
  EXPECT_FALSE(modiTunes::iTunesExecuted);
  ASSERT_TRUE(QTest::qWaitFor([&] { return launched.Launches() == 1; }, 10000));
  QTest::qWait(1000);
  EXPECT_TRUE(modiTunes::Launching());
  EXPECT_FALSE(modiTunes::iTunesExecuted);
  // Nothing but the player's coming onto the bus makes the bridge ask again.
  modiTunes::Listener->stop();
  ASSERT_TRUE(QTest::qWaitFor([] { return modiTunes::Status && modiTunes::Status->Title == u"Song"; }, 10000));
  EXPECT_TRUE(modiTunes::iTunesExecuted && modiTunes::iTunesControllable);
  EXPECT_FALSE(modiTunes::Launching());
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("Fake Player"));

  // It leaves the bus: the bridge hears of it at once.
  launched.Quit();
  ASSERT_TRUE(QTest::qWaitFor([] { return !modiTunes::iTunesExecuted; }, 10000));
  EXPECT_FALSE(modiTunes::Launching());
  // Questions about a player that has left never have the bus start it again.
  QTest::qWait(500);
  EXPECT_EQ(launched.Launches(), 1);
}

// Listening switched on before the bus has named its players (a cooperation remembered from the last
// run, at start-up): the first listing decides, and naming none, the player is launched.
TEST_F(LinkTest, ListeningBeforeTheFirstListingLaunchesThePlayerWhenTheBusNamesNone) {
  testsupport::LaunchablePlayer launched(bus_, 0, "Playing", Track("Song", "Singer"));
  modiTunes::Initialize();
  ASSERT_TRUE(modiTunes::Asking());
  modiTunes::Listen(true);
  EXPECT_TRUE(modiTunes::iTunesExecuted);  // not known yet
  ASSERT_TRUE(QTest::qWaitFor([] { return modiTunes::Status && modiTunes::Status->Title == u"Song"; }, 10000));
  EXPECT_EQ(launched.Launches(), 1);

  // Not listening any more when the first listing comes: nothing is launched.
  modiTunes::Listen(false);
  launched.Quit();
  modiTunes::Reset();
  modiTunes::Initialize();
  modiTunes::Listen(true);
  modiTunes::Listen(false);
  Settle();
  QTest::qWait(300);
  EXPECT_EQ(launched.Launches(), 1);
}

// A player the bus starts counts as not started only on an answer of the bus: its refusal to start it
// (the player quit as it started, in the bus's words), or the longest wait for a player passed.
TEST_F(LinkTest, ALaunchByTheBusEndsWhenTheBusRefusesOrTheTimeHasPassed) {
  bus_.AddActivatableService("org.mpris.MediaPlayer2.broken", "exit 3");
  Start();
  dialogs_.Expect(U(u8"brokenは起動してすぐに終了しました。"));
  modiTunes::Listen(true);
  EXPECT_TRUE(modiTunes::Launching());
  ASSERT_TRUE(QTest::qWaitFor([] { return !modiTunes::Launching(); }, 10000));
  EXPECT_FALSE(modiTunes::iTunesExecuted);
  EXPECT_TRUE(std::any_of(App::DebugEventBuffer.begin(), App::DebugEventBuffer.end(), [](const QString& line) {
    return line.startsWith(QStringLiteral("Error: The bus could not start org.mpris.MediaPlayer2.broken: "));
  }));
  EXPECT_TRUE(dialogs_.Shown().value(0).explanation.contains(QStringLiteral("org.mpris.MediaPlayer2.broken")));
  modiTunes::Listen(false);

  // A player that never takes its name.
  modiTunes::Reset();
  bus_.AddActivatableService("org.mpris.MediaPlayer2.broken", "sleep 60");
  modiTunes::Timings.launchLimitMaxMs = 600;
  Start();
  dialogs_.Expect(U(u8"brokenは起動していますが、MPRISに対応していないため連携できません。"));
  QElapsedTimer clock;
  clock.start();
  modiTunes::Listen(true);
  ASSERT_TRUE(QTest::qWaitFor([] { return !modiTunes::Launching(); }, 10000));
  EXPECT_GE(clock.elapsed(), 600);
  EXPECT_FALSE(modiTunes::iTunesExecuted);
  EXPECT_EQ(dialogs_.Pending(), 0);
}

// A player that holds a name of its own and one for its instance is one player, on one connection or on
// two of one process (as VLC does): a moment of Stopped of one name at a change of track never makes the
// program "switch" to the other, and when the name it was followed by leaves, it is followed by the
// other, as the same player.
TEST_F(LinkTest, TheNamesOneProcessHoldsAreOnePlayer) {
  for (const bool twoConnections : {false, true}) {
    SCOPED_TRACE(twoConnections ? "two connections" : "one connection");
    modiTunes::Reset();
    App::DebugEventBuffer.clear();
    const auto process =
        twoConnections ? testsupport::FakeBusService::Process::Test : testsupport::FakeBusService::Process::OwnProcess;
    auto vlc = std::make_unique<FakeMprisPlayer>(bus_, "org.mpris.MediaPlayer2.vlc", "VLC media player", process);
    std::unique_ptr<FakeMprisPlayer> instance;
    if (twoConnections)
      instance = std::make_unique<FakeMprisPlayer>(bus_, "org.mpris.MediaPlayer2.vlc.instance4242", "VLC media player",
                                                   process);
    else
      ASSERT_TRUE(vlc->AlsoHold("org.mpris.MediaPlayer2.vlc.instance4242"));
    FakeMprisPlayer idle(bus_, "org.mpris.MediaPlayer2.zz", "Idle Player");
    idle.SetTrack("Paused", Track("Other", "Band", QString(), "/org/fake/track/2"));
    vlc->SetTrack("Playing", Track("Song", "Singer"));
    if (instance) instance->SetTrack("Playing", Track("Song", "Singer"));
    Start();
    modiTunes::Timings.surveyMs = 0;
    modiTunes::Listen(true);
    ASSERT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.vlc"));
    const QString owner = modiTunes::PlayerOwner;
    EXPECT_FALSE(owner.isEmpty());
    for (int next = 0; next < 5; ++next) {
      vlc->StopForOneAnswer();
      Poll();
      EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.vlc"));
    }
    EXPECT_FALSE(App::DebugEventBuffer.join(u'\n').contains(QStringLiteral("Following")));

    if (twoConnections)
      vlc.reset();
    else
      vlc->GiveUp("org.mpris.MediaPlayer2.vlc");
    Poll();
    EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.vlc.instance4242"));
    EXPECT_EQ(modiTunes::PlayerOwner, owner);
    EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("VLC media player"));
    ASSERT_TRUE(modiTunes::Status);
    EXPECT_EQ(modiTunes::Status->Title, QStringLiteral("Song"));
    EXPECT_EQ(modiTunes::Status->PlayerOwner, owner);
    modiTunes::Listen(false);
  }
}

// A player the bus cannot start is started from a desktop entry: with none known, the installed one
// that fits best; once a player has reported its own entry, that one, even where another would fit
// better. Either is waited for and followed as one the bus started.
TEST_F(LinkTest, APlayerTheBusCannotStartIsStartedFromItsDesktopEntry) {
  testsupport::ApplicationsFolder apps;
  testsupport::LaunchablePlayer launched(bus_, {apps.Path(), QStringLiteral("fakeplayer")}, 1000, "Playing",
                                         Track("Song", "Singer"));
  Start();
  EXPECT_TRUE(modiTunes::PlayerBusName.isEmpty());
  modiTunes::Listen(true);
  EXPECT_TRUE(modiTunes::Launching());
  ASSERT_TRUE(QTest::qWaitFor([] { return modiTunes::Status && modiTunes::Status->Title == u"Song"; }, 15000));
  EXPECT_EQ(launched.Launches(), 1);
  EXPECT_FALSE(modiTunes::Launching());
  EXPECT_EQ(modiTunes::PlayerDesktopEntry, QStringLiteral("fakeplayer"));
  // The player's own process is named, for its lines in the journal.
  EXPECT_TRUE(App::DebugEventBuffer.join(u'\n').contains(
      QStringLiteral("Checkpoint: Started the player from its desktop entry fakeplayer as process ")));

  // It quits; an entry that declares MPRIS is installed meanwhile. The one it reported is started.
  QTemporaryDir out;
  apps.Write("declared", "Exec=touch " + out.filePath("declared") + "\nImplements=org.mpris.MediaPlayer2;\n");
  launched.Quit();
  ASSERT_TRUE(QTest::qWaitFor([] { return !modiTunes::iTunesExecuted; }, 10000));
  modiTunes::Execute();
  ASSERT_TRUE(QTest::qWaitFor([&] { return launched.Player() != nullptr; }, 15000));
  EXPECT_EQ(launched.Launches(), 2);
  EXPECT_FALSE(QFile::exists(out.filePath("declared")));
  EXPECT_TRUE(dialogs_.Shown().isEmpty());
}

}  // namespace
