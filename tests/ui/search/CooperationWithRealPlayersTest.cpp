// Cooperation with the machine's real mpv (with mpv-mpris), on the test's private bus and display, the
// anime-song engine and the lyrics pages answered by the fixture server: a page held for a track the
// player has left holds nothing, a failed download under cooperation is told on the status line with no
// box, a track that names an artist and no title (mpv names the file then) is told and passed, and the
// player the user sets playing again is followed. A machine without mpv skips, naming it.

#include <signal.h>

#include <QCheckBox>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "SearchWindowFixture.h"
#include "controls/LyricsField.h"
#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "controls/TogglePushButton.h"
#include "net/QVLyricsSocket.h"
#include "platform/DesktopPlayers.h"
#include "player/modiTunes.h"
#include "sites/Lyrics.h"
#include "support/ApplicationsFolder.h"
#include "support/AudioFixtures.h"
#include "support/FakeMprisPlayer.h"
#include "support/HttpFixtureServer.h"
#include "support/PrivateBus.h"
#include "support/RealPlayers.h"
#include "support/ServiceSettingsOverride.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"
#include "util/DebugLog.h"

namespace searchwindowtest {
namespace {

using testsupport::HttpReply;

const QString kMpv = QStringLiteral("org.mpris.MediaPlayer2.mpv");

class CooperationWithRealPlayersTest : public SearchWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.IsUp());
    if (!players.Have({"mpv"})) GTEST_SKIP() << players.Missing().toStdString();
    players.Mpv(true);
    modiTunes::Reset();
    modiTunes::SetPlatform(nullptr, nullptr);
    SearchWindowTest::SetUp();
    modPrefs::search_useExtraEngine = false;
    modPrefs::search_useMirel = true;
    modPrefs::itunes_autoExecSync = true;
    modPrefs::itunes_confirmBeforeApplying = false;
    modPrefs::itunes_overwrite = 0;
    modPrefs::other_disableAutoExecOnUnknownSite = false;  // the fixture pages are of no known site
    // The engine finds one page for the title asked: /<title>.html.
    server.Route("/quavero/2.3/search", [this](const testsupport::HttpRequest& request) {
      const QString title = QUrlQuery(QUrl(QString::fromUtf8(request.Path())))
                                .queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded);
      searched << title;
      return HttpReply::Page("<TITLE>" + title.toUtf8() + "</TITLE><ARTIST>" + U("歌：").toUtf8() +
                             "ABC</ARTIST><URL>" + server.Url(u'/' + title + QStringLiteral(".html")).toUtf8() +
                             "</URL><!-- Result -->");
    });
    modiTunes::Initialize();
    ASSERT_TRUE(WaitUntil([] { return !modiTunes::Asking(); }));
    main->QueueProcessor()->start();
  }
  void TearDown() override {
    QVLyricsSocket::OverrideTimeLimit(0);
    if (winSearch* w = winSearch::existing()) w->iTunesCooperation(false);
    players.EndAll();
    SearchWindowTest::TearDown();
    modiTunes::Reset();
    modiTunes::Timings = {};
    modiTunes::SearchWindow = {};
  }

  // A minute of silent MPEG audio with `title` (none when empty) and `artist` in its tag.
  QString Song(const QString& file, const QString& title, const QString& artist = QStringLiteral("ABC")) {
    namespace audio = testsupport::audio;
    QList<audio::Id3Frame> frames;
    if (!title.isEmpty()) frames.append({"TIT2", audio::Id3Text(title)});
    frames.append({"TPE1", audio::Id3Text(artist)});
    return audio::WriteFile(dir.path(), file,
                            audio::Id3Tag(3, frames, 32) +
                                QByteArray(QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\0')).repeated(2300));
  }
  void Page(const QString& title, int delayMs = 0) {
    HttpReply page = HttpReply::Page("<html><head><title>" + title.toUtf8() + "</title></head><body><div>words of " +
                                     title.toUtf8() + "<br>second line</div></body></html>");
    if (delayMs > 0) page.Delay(delayMs);
    server.Route("/" + title.toUtf8() + ".html", page);
  }
  static QString FileLyrics(const QString& path) {
    return trackfile::TagLibLyricsStore().Read(QUrl::fromLocalFile(path).toString()).lyrics;
  }
  bool Requested(const QString& path) const {
    for (const testsupport::HttpRequest& r : server.Requests())
      if (r.Path() == path.toUtf8()) return true;
    return false;
  }
  // mpv on the test's bus, playing `files` in a loop.
  void StartMpv(const QStringList& files) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    mpv = players.Run(QStringLiteral("mpv"),
                      QStringList{QStringLiteral("--idle=yes"), QStringLiteral("--force-window=no"),
                                  QStringLiteral("--loop-playlist=inf")} +
                          files,
                      {}, env);
    ASSERT_TRUE(WaitUntil([&] { return bus.Connection().interface()->isServiceRegistered(kMpv); }, 30000))
        << mpv->readAll().toStdString();
    // mpv-mpris tells what mpv does once its pause has changed, as a user's pause and play change it.
    Call(QStringLiteral("Pause"));
    QTest::qWait(300);
    Call(QStringLiteral("Play"));
  }
  void Call(const QString& method) {
    const QDBusMessage reply =
        bus.Connection().call(QDBusMessage::createMethodCall(kMpv, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                             QStringLiteral("org.mpris.MediaPlayer2.Player"), method),
                              QDBus::Block, 10000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString();
  }
  QString MpvState() const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kMpv, QStringLiteral("/org/mpris/MediaPlayer2"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus")});
    const QDBusMessage reply = bus.Connection().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage
               ? reply.arguments().value(0).value<QDBusVariant>().variant().toString()
               : QString();
  }
  void SwitchOn() {
    window->show();
    QTest::mouseClick(window->iTunesSyncButton()->Segment(0), Qt::LeftButton);
    ASSERT_TRUE(window->iTunesSyncButton()->Value());
  }
  // The status lines written since the test began, in order.
  static QStringList StatusLines() {
    QStringList lines;
    for (const QString& line : App::DebugEventBuffer)
      if (line.startsWith(QStringLiteral("Status: "))) lines << line.mid(8);
    return lines;
  }
  std::string Log() const {
    return QString(main->StatusLine() + u'\n' + App::DebugEventBuffer.join(u'\n')).toStdString();
  }

  testsupport::PrivateBus bus;
  testsupport::RealPlayers players;
  testsupport::HttpFixtureServer server;
  testsupport::ServiceSettingsOverride settings{"[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n"};
  QTemporaryDir dir;
  QProcess* mpv = nullptr;
  QStringList searched;  // the titles the engine was asked for
};

// mpv moves on while the page found for its track is held by the site, and on again: the lyrics of the
// track it plays are written at once, never behind the held page, which goes with its track; the track
// is searched once. A page of the playing track that fails (its time limit passes) is told on the
// status line, no box opens, and the queue goes on.
TEST_F(CooperationWithRealPlayersTest, APageHeldForATrackLeftHoldsNothingAndAFailedOneOpensNoBox) {
  bool ok = false;
  const int hold = qEnvironmentVariableIntValue("QV_LEFT_PAGE_HOLD_MS", &ok);
  const QString first = Song(QStringLiteral("first.mp3"), QStringLiteral("Rain"));
  const QString left = Song(QStringLiteral("second.mp3"), QStringLiteral("Held"));
  const QString third = Song(QStringLiteral("third.mp3"), QStringLiteral("Snow"));
  const QString fourth = Song(QStringLiteral("fourth.mp3"), QStringLiteral("Late"));
  Page(QStringLiteral("Rain"));
  Page(QStringLiteral("Held"), ok ? hold : 5000);
  Page(QStringLiteral("Snow"));
  Page(QStringLiteral("Late"), 20000);
  Page(QStringLiteral("Other"));
  StartMpv({first, left, third, fourth});
  SwitchOn();
  ASSERT_TRUE(WaitUntil([&] { return FileLyrics(first).startsWith(QStringLiteral("words of Rain")); }, 30000)) << Log();

  // On to the track whose page the site holds; on again once its page is on its way.
  Call(QStringLiteral("Next"));
  ASSERT_TRUE(WaitUntil([&] { return Requested(QStringLiteral("/Held.html")); }, 30000)) << Log();
  QElapsedTimer sinceNext;
  sinceNext.start();
  Call(QStringLiteral("Next"));
  ASSERT_TRUE(WaitUntil([&] { return FileLyrics(third).startsWith(QStringLiteral("words of Snow")); }, 15000)) << Log();
  std::printf("from Next to lyrics written, the left page held %d ms: %lld ms\n", ok ? hold : 5000,
              static_cast<long long>(sinceNext.elapsed()));
  EXPECT_EQ(searched.count(QStringLiteral("Snow")), 1) << searched.join(u',').toStdString();
  EXPECT_TRUE(FileLyrics(left).isEmpty());
  EXPECT_TRUE(dialogs.Shown().isEmpty());

  // The playing track's own page fails at its time limit: the line says so, no box, the queue goes on.
  QVLyricsSocket::OverrideTimeLimit(2);
  Call(QStringLiteral("Next"));
  ASSERT_TRUE(WaitUntil([&] { return main->StatusLine().startsWith(U("エラーが発生しました（")); }, 30000)) << Log();
  EXPECT_TRUE(main->StatusLine().contains(QStringLiteral("Late.html"))) << Log();
  EXPECT_TRUE(window->iTunesSyncButton()->Value());
  main->AddQueue(server.Url(QStringLiteral("/Other.html")));
  ASSERT_TRUE(WaitUntil([&] { return main->MainLyrics()->LyricsData->Title == u"Other"; }, 15000)) << Log();
  EXPECT_TRUE(dialogs.Shown().isEmpty());
  EXPECT_TRUE(FileLyrics(fourth).isEmpty());
}

// In continuous mode mpv plays a track that has an artist and no title (and names its file then): the
// file's name is not searched, the line says why the track is passed, and mpv is moved on to the next,
// which is searched and written.
TEST_F(CooperationWithRealPlayersTest, ATrackWithAnArtistAndNoTitleIsToldAndPassedInContinuousMode) {
  window->iTunesAutoSkipMode()->setChecked(true);
  const QString untitled = Song(QStringLiteral("untitled.mp3"), QString(), QStringLiteral("Nameless Band"));
  const QString next = Song(QStringLiteral("next.mp3"), QStringLiteral("Snow"));
  Page(QStringLiteral("Snow"));
  StartMpv({untitled, next});
  SwitchOn();
  ASSERT_TRUE(WaitUntil([&] { return FileLyrics(next).startsWith(QStringLiteral("words of Snow")); }, 30000)) << Log();
  EXPECT_TRUE(StatusLines().contains(U("検索: Nameless Band の曲にタイトルがないため、検索しません")))
      << StatusLines().join(u'\n').toStdString();
  EXPECT_FALSE(searched.contains(QStringLiteral("untitled.mp3"))) << searched.join(u',').toStdString();
  EXPECT_TRUE(FileLyrics(untitled).isEmpty());
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

// mpv is followed; paused past the settle while another player plays, the other is followed; set
// playing again by the user, mpv is followed again. Cooperation off, the user's Apply writes into the
// track of the player that plays, not into mpv's paused one.
TEST_F(CooperationWithRealPlayersTest, ThePlayerTheUserSetsPlayingAgainIsFollowedAndApplyTakesThePlayingOne) {
  modPrefs::system_iTunesSyncSearchEnable = false;  // the cooperation shows the track, searches nothing
  modiTunes::Timings.settleMs = 1000;
  const QString song = Song(QStringLiteral("mpv.mp3"), QStringLiteral("Rain"));
  StartMpv({song});
  SwitchOn();
  ASSERT_TRUE(WaitUntil([&] { return window->FieldTitle()->text() == u"Rain"; }, 30000)) << Log();
  testsupport::FakeMprisPlayer other(bus, QStringLiteral("org.mpris.MediaPlayer2.other"), QStringLiteral("Other"));
  const QString otherSong = Song(QStringLiteral("other.mp3"), QStringLiteral("Snow"));
  other.SetTrack(QStringLiteral("Playing"), {{QStringLiteral("xesam:title"), QStringLiteral("Snow")},
                                             {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("ABC")}},
                                             {QStringLiteral("mpris:trackid"), QStringLiteral("/other/1")},
                                             {QStringLiteral("xesam:url"), QUrl::fromLocalFile(otherSong).toString()}});
  QTest::qWait(3000);  // the other plays beside, and says so
  EXPECT_EQ(modiTunes::PlayerBusName, kMpv);

  Call(QStringLiteral("Pause"));
  ASSERT_TRUE(WaitUntil([&] { return window->FieldTitle()->text() == u"Snow"; }, 20000)) << Log();
  QTest::qWait(1500);  // paused past the settle
  Call(QStringLiteral("Play"));
  ASSERT_TRUE(WaitUntil([&] { return window->FieldTitle()->text() == u"Rain"; }, 20000)) << Log();
  EXPECT_EQ(modiTunes::PlayerBusName, kMpv);
  // A moment's pause, as between tracks, is no such choice: the other is not followed for it.
  other.SetPlaybackStatus(QStringLiteral("Paused"));
  QTest::qWait(200);
  other.SetPlaybackStatus(QStringLiteral("Playing"));
  QTest::qWait(3000);
  EXPECT_EQ(modiTunes::PlayerBusName, kMpv);

  // Cooperation off; mpv paused (the player last followed), the other plays: Apply goes to the other.
  window->iTunesCooperation(false);
  Call(QStringLiteral("Pause"));
  QTest::qWait(1000);
  auto record = std::make_shared<Lyrics>();
  record->Title = QStringLiteral("Snow");
  record->Artist = QStringLiteral("ABC");
  record->LyricsText = QStringLiteral("applied words");
  record->Ready = true;
  main->MainLyrics()->LyricsData = record;
  main->MainLyrics()->ShowLyrics();
  main->DoiTunes(true);
  EXPECT_TRUE(WaitUntil([&] { return FileLyrics(otherSong).startsWith(QStringLiteral("applied words")); }, 20000))
      << Log();
  EXPECT_TRUE(FileLyrics(song).isEmpty());
  EXPECT_TRUE(dialogs.Shown().isEmpty()) << dialogs.Shown().value(0).Text().toStdString();
}

// With the option that pauses playback around a write, mpv quits while the write waits (behind other work
// on the track's disk), another player playing beside: nothing is sent to mpv or to the
// other, no box opens, and the write's end is said once, naming mpv.
TEST_F(CooperationWithRealPlayersTest, AWriteWhosePlayerQuitsSendsItNothingAndNamesIt) {
  modPrefs::itunes_pauseBeforeApply = true;
  modPrefs::system_iTunesSyncSearchEnable = false;
  const QString song = Song(QStringLiteral("mpv.mp3"), QStringLiteral("Rain"));
  Page(QStringLiteral("Rain"));
  StartMpv({song});
  SwitchOn();
  ASSERT_TRUE(WaitUntil([&] { return window->FieldTitle()->text() == u"Rain"; }, 30000)) << Log();
  const QString name = modiTunes::ProductName();
  testsupport::FakeMprisPlayer other(bus, QStringLiteral("org.mpris.MediaPlayer2.other"), QStringLiteral("Other"));
  other.SetTrack(QStringLiteral("Playing"), {{QStringLiteral("xesam:title"), QStringLiteral("Video")},
                                             {QStringLiteral("mpris:trackid"), QStringLiteral("/other/1")}});

  // The write waits behind other work on the track's disk until the test lets it go.
  const auto released = std::make_shared<std::atomic<bool>>(false);
  const auto release = qScopeGuard([released] { *released = true; });
  const QString url = QUrl::fromLocalFile(song).toString();
  ASSERT_TRUE(trackfile::RunWork(
      trackfile::FileSystemOf(url), dir.filePath(QStringLiteral("other work")),
      [released] {
        while (!*released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      qApp, [] {}));
  // Paused for the write, mpv quits while the write waits; once it has left the bus, the write goes on.
  // (The write's wait serves the event loop: the test acts from a timer of its own.)
  QStringList before;
  QElapsedTimer gone;
  QTimer steps;
  QObject::connect(&steps, &QTimer::timeout, [&] {
    if (before.isEmpty() && MpvState() == u"Paused") {
      before = StatusLines() << QString();
      bus.Connection().send(QDBusMessage::createMethodCall(kMpv, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                           QStringLiteral("org.mpris.MediaPlayer2"),
                                                           QStringLiteral("Quit")));
    } else if (!before.isEmpty() && !gone.isValid() && !bus.Connection().interface()->isServiceRegistered(kMpv)) {
      gone.start();
    } else if (gone.isValid() && gone.elapsed() > 1000) {
      *released = true;
    }
  });
  steps.start(20);
  main->AddQueue(server.Url(QStringLiteral("/Rain.html")));
  ASSERT_TRUE(WaitUntil([&] { return released->load(); }, 30000)) << Log();
  const QString said = U("歌詞を設定しました（") + name + U(" が終了したため、再生を再開しませんでした）");
  ASSERT_TRUE(WaitUntil([&] { return StatusLines().contains(said); }, 30000))
      << StatusLines().join(u'\n').toStdString();
  QTest::qWait(2000);
  EXPECT_EQ(StatusLines().mid(before.size() - 1).count(said), 1);
  QStringList commands = other.Calls();
  commands.removeAll(QStringLiteral("GetAll"));
  commands.removeAll(QStringLiteral("Get"));
  EXPECT_TRUE(commands.isEmpty()) << commands.join(u',').toStdString();
  EXPECT_TRUE(dialogs.Shown().isEmpty()) << dialogs.Shown().value(0).Text().toStdString();
  EXPECT_TRUE(FileLyrics(song).startsWith(QStringLiteral("words of Rain")));
}

// mpv started by cooperation from its unchanged desktop entry, and ended each way a player ends: each end
// is one status line, naming mpv by its entry's name. Told to quit over MPRIS: the line that ends
// cooperation, with its exit code. Killed, and not back within the wait: that line, with why. Killed as
// it comes onto the bus, before it is followed: its box, and the line names it too; killed so once it
// has been followed, a crash, told as one.
TEST_F(CooperationWithRealPlayersTest, EachEndOfAStartedMpvIsOneStatusLineThatNamesIt) {
  testsupport::ApplicationsFolder apps;
  ASSERT_TRUE(players.CopyEntry("mpv", apps.Path()));
  players.UseAsOwnEnvironment(bus.Address());
  const auto defaults = platform::DesktopPlayers::OverrideDefaults(QStringList{"mpv"});
  const auto restore = qScopeGuard([&] { platform::DesktopPlayers::OverrideDefaults(defaults); });
  modPrefs::system_iTunesSyncSearchEnable = false;
  modiTunes::Timings.launchLimitMs = modiTunes::Timings.launchLimitMaxMs = 60000;  // a busy machine's cold start
  modiTunes::Timings.returnMs = 1000;
  const QString name = testsupport::RealPlayers::Title(QStringLiteral("mpv"));
  const auto pid = [&] {
    const QDBusReply<uint> owner = bus.Connection().interface()->servicePid(kMpv);
    return owner.isValid() ? pid_t(owner.value()) : pid_t(0);
  };
  const auto follow = [&] {
    SwitchOn();
    EXPECT_TRUE(WaitUntil([&] { return modiTunes::iTunesControllable && modiTunes::PlayerBusName == kMpv; }, 60000))
        << Log();
    EXPECT_TRUE(WaitUntil([&] { return StatusLines().endsWith(name + U(" 連携を開始しました")); }, 10000)) << Log();
  };
  // The lines about the end: those after `from` that tell of mpv or of cooperation's end.
  const auto ends = [&](qsizetype from) {
    QStringList said;
    for (const QString& line : StatusLines().mid(from))
      if (line.contains(U("終了"))) said << line;
    return said;
  };

  // Killed as the program logs that it came, before it is followed: its box, and the line names it.
  dialogs.Expect(name + U("は起動してすぐに終了しました（シグナル 9）。"));
  bool killed = false;
  modPrefs::other_useDebugTools = true;
  App::DebugWindowSink = [&](const QString&, const QString& message) {
    if (killed || !message.startsWith(QStringLiteral("The player started came onto the bus"))) return;
    killed = pid() > 0 && ::kill(pid(), SIGKILL) == 0;
  };
  const auto unhook = qScopeGuard([] {
    App::DebugWindowSink = nullptr;
    modPrefs::other_useDebugTools = false;
  });
  qsizetype from = StatusLines().size();
  SwitchOn();
  ASSERT_TRUE(
      WaitUntil([&] { return killed && dialogs.Pending() == 0 && !window->iTunesSyncButton()->Value(); }, 60000))
      << Log();
  QTest::qWait(1500);
  const QStringList said = ends(from);
  EXPECT_EQ(said.filter(U("連携を終了しました")), QStringList{name + U(" 連携を終了しました")})
      << said.join(u'\n').toStdString();

  follow();
  from = StatusLines().size();
  bus.Connection().call(
      QDBusMessage::createMethodCall(kMpv, QStringLiteral("/org/mpris/MediaPlayer2"),
                                     QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit")),
      QDBus::Block, 10000);
  ASSERT_TRUE(WaitUntil([&] { return !window->iTunesSyncButton()->Value(); }, 20000)) << Log();
  QTest::qWait(1500);
  EXPECT_EQ(ends(from), QStringList{name + U(" 連携を終了しました（終了コード 0 で終了しました）")});

  follow();
  const pid_t running = pid();
  ASSERT_GT(running, 0);
  from = StatusLines().size();
  ASSERT_EQ(::kill(running, SIGKILL), 0);
  ASSERT_TRUE(WaitUntil([&] { return !window->iTunesSyncButton()->Value(); }, 20000)) << Log();
  QTest::qWait(1500);
  EXPECT_EQ(ends(from),
            QStringList({name + U(" が異常終了しました（シグナル 9）。1 秒以内に起動し直すと、連携を続けます"),
                         name + U(" 連携を終了しました（異常終了（シグナル 9）の後、1 秒以内に戻りませんでした）")}));

  // Killed as it comes again, now that it is the player followed last: its crash and the end of the
  // wait, each once, and no box that offers to start a player nobody saw start.
  killed = false;
  from = StatusLines().size();
  SwitchOn();
  ASSERT_TRUE(WaitUntil([&] { return killed && !window->iTunesSyncButton()->Value(); }, 60000)) << Log();
  QTest::qWait(1500);
  EXPECT_EQ(ends(from),
            QStringList({name + U(" が異常終了しました（シグナル 9）。1 秒以内に起動し直すと、連携を続けます"),
                         name + U(" 連携を終了しました（異常終了（シグナル 9）の後、1 秒以内に戻りませんでした）")}));
  EXPECT_EQ(dialogs.Shown().size(), 1);
}

// No player has ever been on the bus, cooperation is off, and every download goes into the playing track:
// the line after the download names the song not written and says that no player runs.
TEST_F(CooperationWithRealPlayersTest, ADownloadWithNoPlayerEverRunningSaysSoNamingItsSong) {
  modPrefs::itunes_autoExec = true;
  Page(QStringLiteral("Night"));
  main->AddQueue(server.Url(QStringLiteral("/Night.html")));
  EXPECT_TRUE(WaitUntil(
      [&] { return main->StatusLine() == U("プレーヤーが起動していないため、《Night》に歌詞を設定しませんでした"); },
      20000))
      << Log();
  EXPECT_TRUE(dialogs.Shown().isEmpty());
}

}  // namespace
}  // namespace searchwindowtest
