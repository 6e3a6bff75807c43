// The bridge with the machine's real players (mpv with and without mpv-mpris, VLC, Quod Libet), started
// from their unchanged desktop entries or their own command lines on the test's private bus and display,
// making no sound. A test whose player is not installed skips, naming it.

#include <signal.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "PlayerTest.h"
#include "platform/DesktopPlayers.h"
#include "platform/MprisClient.h"
#include "support/ApplicationsFolder.h"
#include "support/RealPlayers.h"

namespace {

class RealPlayersTest : public PlayerTest {
 protected:
  // Asks the player under `name` to play the file, over MPRIS, as a user's other program may.
  // mpv-mpris says Stopped after a file opened so while mpv plays it, until its pause changes: a pause and
  // a play after it, as a user's would, make it say what it does.
  void PlayFile(const QString& name, const QString& path) {
    for (const char* method : {"OpenUri", "Pause", "Play"}) {
      QDBusMessage call =
          QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                         QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(method));
      if (call.member() == u"OpenUri") call.setArguments({QUrl::fromLocalFile(path).toString()});
      const QDBusMessage reply = bus_.Connection().call(call, QDBus::Block, 10000);
      EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method << ": " << reply.errorMessage().toStdString();
      QTest::qWait(300);
    }
  }
  bool OnBus(const QString& name) const { return bus_.Connection().interface()->isServiceRegistered(name); }
  // The process that holds `name` on the bus; 0 when none does.
  pid_t PidOf(const QString& name) const {
    const QDBusReply<uint> pid = bus_.Connection().interface()->servicePid(name);
    return pid.isValid() ? static_cast<pid_t>(pid.value()) : 0;
  }
  // Silence as a WAV file that everyone may read, two seconds long unless told.
  static QString Silence(const QString& folder, const QString& name, qint32 seconds = 2) {
    const qint32 rate = 8000, bytes = rate * 2 * seconds;
    QByteArray wav = "RIFF" + QByteArray(4, 0) + "WAVEfmt ";
    const auto le = [](qint64 v, int n) {
      QByteArray out;
      for (int i = 0; i < n; ++i) out += char((v >> (8 * i)) & 0xff);
      return out;
    };
    wav += le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" +
           le(bytes, 4) + QByteArray(bytes, 0);
    wav.replace(4, 4, le(wav.size() - 8, 4));
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size());
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return path;
  }

  // Real VLC, as a user who ticked its D-Bus control, looping through `files`: run as another user where
  // the tests run as root (VLC refuses root; the caller has made sure there is one). Answers once both its
  // names are on the bus; none when it did not come (what it said in `why`).
  QProcess* StartVlc(const QStringList& files, std::string* why) {
    const std::optional<testsupport::RealPlayers::User> user = players_.OtherUser();
    bus_.OpenToOtherUsers();
    players_.Vlc(user ? user->home : players_.Home());
    QProcessEnvironment bus;
    bus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
    QProcess* vlc = players_.Run(
        QStringLiteral("vlc"),
        QStringList{QStringLiteral("-I"), QStringLiteral("dummy"), QStringLiteral("--loop")} + files, user, bus);
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.vlc");
    const bool up = QTest::qWaitFor(
        [&] {
          for (const QString& n : bus_.Connection().interface()->registeredServiceNames().value())
            if (n.startsWith(name + QStringLiteral(".instance")) && OnBus(name)) return true;
          return false;
        },
        30000);
    if (!up) *why = "VLC did not come onto the bus: " + vlc->readAll().toStdString();
    return up ? vlc : nullptr;
  }
  QString PlaybackStatus(const QString& name) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus")});
    const QDBusMessage reply = bus_.Connection().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) return QString();
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
  }
  void SendNext(const QString& name) {
    bus_.Connection().send(QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                          QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                          QStringLiteral("Next")));
  }

  testsupport::RealPlayers players_;
};

// VLC started as root from its unchanged entry, as the user's own application for audio: it quits as it
// starts, and the user is told at once, before any limit, with VLC's own words; mpv (with mpv-mpris) is
// started in its place and followed as it plays.
TEST_F(RealPlayersTest, VlcStartedAsRootQuitsAtOnceIsToldWithItsWordsAndMpvIsFollowedInstead) {
  if (::getuid() != 0) GTEST_SKIP() << "VLC refuses to run only as root";
  if (!players_.Have({"vlc", "mpv"})) GTEST_SKIP() << players_.Missing().toStdString();
  testsupport::ApplicationsFolder apps;
  ASSERT_TRUE(players_.CopyEntry("vlc", apps.Path()) && players_.CopyEntry("mpv", apps.Path()));
  players_.Mpv(true);
  players_.UseAsOwnEnvironment(bus_.Address());
  const auto defaults = platform::DesktopPlayers::OverrideDefaults(QStringList{"vlc"});
  modiTunes::Timings.launchLimitMs = modiTunes::Timings.launchLimitMaxMs = 60000;  // a word that waited fails
  Start();
  // The players by the names their entries give them in the desktop's language.
  const QString vlc = players_.Title("vlc");
  const QString mpv = players_.Title("mpv");
  dialogs_.Expect(vlc + U(u8"は起動してすぐに終了しました（終了コード 1）。"));
  modiTunes::Listen(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 20000));
  const QString explanation = dialogs_.Shown().value(0).explanation;
  EXPECT_TRUE(explanation.startsWith(vlc + U(u8"の出力：\nVLC is not supposed to be run as root. Sorry.\n")))
      << explanation.toStdString();
  EXPECT_TRUE(explanation.endsWith(U(u8"代わりに") + mpv + U(u8"を起動します。"))) << explanation.toStdString();

  // Named on every line by its entry's name, as its launch named it, not by its own ("mpv").
  ASSERT_TRUE(QTest::qWaitFor([&] { return modiTunes::iTunesControllable && modiTunes::ProductName() == mpv; }, 30000))
      << modiTunes::ProductName().toStdString();
  EXPECT_EQ(modiTunes::PlayerBusName, QStringLiteral("org.mpris.MediaPlayer2.mpv"));
  EXPECT_EQ(modiTunes::PlayerDesktopEntry, QStringLiteral("mpv"));
  // About a minute of MPEG audio frames of silence (no coded data at all), as a player really plays it.
  namespace audio = testsupport::audio;
  const QByteArray silence = QByteArray(QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\0')).repeated(2300);
  const QString song =
      audio::WriteFile(dir_.path(), QStringLiteral("long.mp3"),
                       audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night Song"))}}, 32) + silence);
  PlayFile(modiTunes::PlayerBusName, song);
  EXPECT_TRUE(QTest::qWaitFor(
      [] {
        Poll();
        return modiTunes::Status && modiTunes::Status->Title == u"Night Song" && modiTunes::Status->LyricsAvailable;
      },
      20000))
      << (modiTunes::Status
              ? modiTunes::Status->Title.toStdString() + " / " + std::to_string(modiTunes::Status->PlayerStatus) +
                    " / " + modiTunes::Status->Url.toStdString()
              : std::string("no status"));
  modiTunes::Listen(false);
  platform::DesktopPlayers::OverrideDefaults(defaults);
}

// Started from its unchanged entry, a player that runs but never comes onto the bus is told once it has
// started, with what it lacks: mpv without mpv-mpris, Quod Libet with its MPRIS plugin off (as it comes).
// The program ends it.
TEST_F(RealPlayersTest, APlayerThatNeverComesOntoTheBusIsToldWithWhatItLacks) {
  const struct {
    const char* program;
    const char* entry;
    const char8_t* package;
    const char8_t* plugin;
  } rows[] = {
      {"mpv", "mpv", u8"パッケージ“mpv-mpris”をインストールしてください。", nullptr},
      {"quodlibet", "io.github.quodlibet.QuodLibet", nullptr,
       u8"のプラグイン“MPRIS D-Bus Support”を有効にしてください。"},
  };
  players_.Mpv(false);
  players_.UseAsOwnEnvironment(bus_.Address());
  int ran = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.program);
    if (!players_.Have({QString::fromLatin1(row.program)})) {
      std::printf("skipped %s: %s\n", row.program, qPrintable(players_.Missing()));
      continue;
    }
    ++ran;
    modiTunes::Reset();
    testsupport::ApplicationsFolder apps;
    ASSERT_TRUE(players_.CopyEntry(QString::fromLatin1(row.entry), apps.Path()));
    const QString player = players_.Title(QString::fromLatin1(row.entry));
    Start();
    dialogs_.Expect(player + U(u8"は起動していますが、MPRISに対応していないため連携できません。"));
    modiTunes::Listen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 40000));
    EXPECT_EQ(dialogs_.Shown().last().explanation,
              player + U(u8"をMPRISに対応させるには、") + (row.package ? U(row.package) : player + U(row.plugin)));
    EXPECT_FALSE(modiTunes::Launching());
    // Of no use, it is asked to end by the program that started it; mpv ends at once (Quod Libet's own
    // helpers, which carry the test's marker too, may outlive it).
    if (QLatin1String(row.program) == QLatin1String("mpv")) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !players_.AnyRunning(); }, 20000));
    }
    modiTunes::Listen(false);
    players_.EndAll();
  }
  if (ran == 0) GTEST_SKIP() << players_.Missing().toStdString();
}

// Real VLC as a user who ticked its D-Bus control holds its own name and one for its instance, on two
// connections of one process: the bridge takes them for one player, and while it steps through its
// tracks (each Next a moment of Stopped for one name before the other) it never changes the player it
// follows. Run as another user where the tests run as root (VLC refuses root).
TEST_F(RealPlayersTest, RealVlcsTwoNamesAreOnePlayerThroughItsTrackChanges) {
  if (!players_.Have({"vlc"})) GTEST_SKIP() << players_.Missing().toStdString();
  if (::getuid() == 0 && !players_.OtherUser()) GTEST_SKIP() << "no user other than root to run VLC as";
  const QString music = players_.Home() + QStringLiteral("/music");
  std::string why;
  ASSERT_TRUE(StartVlc({Silence(music, QStringLiteral("one.wav")), Silence(music, QStringLiteral("two.wav"))}, &why))
      << why;
  const QString name = QStringLiteral("org.mpris.MediaPlayer2.vlc");

  // The bus's own view: two connections, one process, one player.
  platform::DBusMprisClient client([this] { return bus_.Connection(); });
  std::optional<QList<platform::BusPlayer>> seen;
  client.Players([&](bool, const QList<platform::BusPlayer>& found) { seen = found; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.has_value(); }, 10000));
  ASSERT_EQ(seen->size(), 1);
  EXPECT_EQ(seen->first().names.size(), 2);
  EXPECT_GT(seen->first().pid, 0);
  const QString first = bus_.Connection().interface()->serviceOwner(name).value();
  const QString second = bus_.Connection().interface()->serviceOwner(seen->first().names.value(1)).value();
  EXPECT_NE(first, second);

  Start();
  modiTunes::Timings.surveyMs = 0;  // every poll asks the other names too
  modiTunes::Listen(true);
  ASSERT_TRUE(QTest::qWaitFor([] { return modiTunes::iTunesControllable; }, 10000));
  const QString owner = modiTunes::PlayerOwner;
  // Each Next sent as the player's own controls would, while the poll runs and every change the player
  // announces is asked about at once: the moment one name says Stopped is seen as it comes.
  QStringList followed;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (followed.isEmpty() || followed.last() != modiTunes::PlayerOwner) followed << modiTunes::PlayerOwner;
  });
  look.start(1);
  for (int next = 0; next < 30; ++next) {
    SendNext(name);
    QTest::qWait(250);
  }
  EXPECT_EQ(followed, QStringList{owner});
  EXPECT_FALSE(App::DebugEventBuffer.join(u'\n').contains(QStringLiteral("Following")))
      << App::DebugEventBuffer.join(u'\n').toStdString();
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("VLC media player"));
  modiTunes::Listen(false);
}

// Real VLC followed while another real player plays beside it (Audacious, mpv with mpv-mpris), as a user
// with background music in a second player: at each of its Nexts VLC says Stopped for a moment (about a
// tenth of a second on each of its names) and then Playing, and the program stays with it through all
// fifty, every change it announces asked about at once and every poll asking the other player too; the
// track followed is VLC's own.
TEST_F(RealPlayersTest, RealVlcIsKeptThroughItsNextsBesideAnotherPlayingPlayer) {
  if (!players_.Have({"vlc"})) GTEST_SKIP() << players_.Missing().toStdString();
  if (::getuid() == 0 && !players_.OtherUser()) GTEST_SKIP() << "no user other than root to run VLC as";
  const QString music = players_.Home() + QStringLiteral("/music");
  QStringList tracks;
  for (const char* name : {"one.wav", "two.wav", "three.wav", "four.wav"})
    tracks << Silence(music, QString::fromLatin1(name), 120);
  const QString background = Silence(music, QStringLiteral("background.wav"), 600);
  players_.Mpv(true);
  const struct {
    const char* program;
    QStringList arguments;
  } others[] = {
      {"audacious", {background}},
      {"mpv", {QStringLiteral("--loop"), QStringLiteral("--force-window=no"), background}},
  };
  int ran = 0;
  for (const auto& other : others) {
    SCOPED_TRACE(other.program);
    if (!players_.Have({QString::fromLatin1(other.program)})) {
      std::printf("skipped %s: %s\n", other.program, qPrintable(players_.Missing()));
      continue;
    }
    ++ran;
    modiTunes::Reset();
    App::DebugEventBuffer.clear();
    std::string why;
    ASSERT_TRUE(StartVlc(tracks, &why)) << why;
    const QString vlc = QStringLiteral("org.mpris.MediaPlayer2.vlc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlaybackStatus(vlc) == u"Playing"; }, 20000));
    Start();
    modiTunes::Timings.surveyMs = 0;  // every poll asks the other player too
    modiTunes::Listen(true);
    ASSERT_TRUE(QTest::qWaitFor([] { return modiTunes::iTunesControllable; }, 10000));
    ASSERT_EQ(modiTunes::PlayerBusName, vlc);
    const QString owner = modiTunes::PlayerOwner;

    // The other player plays beside it.
    QProcessEnvironment bus;
    bus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
    players_.Run(QString::fromLatin1(other.program), other.arguments, std::nullopt, bus);
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.") + QLatin1String(other.program);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlaybackStatus(name) == u"Playing"; }, 30000));

    int switches = 0;
    QString followed = owner;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (modiTunes::PlayerOwner != followed) {
        ++switches;
        followed = modiTunes::PlayerOwner;
      }
    });
    look.start(1);
    int lost = 0;  // Nexts after which another player was followed
    for (int next = 0; next < 50; ++next) {
      SendNext(vlc);
      QTest::qWait(400);
      if (modiTunes::PlayerOwner != owner) ++lost;
    }
    look.stop();
    std::printf("%s: %d switches in 50 Nexts, %d Nexts followed another player\n", other.program, switches, lost);
    EXPECT_EQ(switches, 0);
    EXPECT_FALSE(App::DebugEventBuffer.join(u'\n').contains(QStringLiteral("Following")));
    EXPECT_EQ(PlaybackStatus(name), QStringLiteral("Playing"));  // it played beside it all along
    // Polled once a second from here, so that the rounds of two busy real players leave a gap to read in.
    modiTunes::Timings.answeredMs = 1000;
    Poll();
    EXPECT_EQ(modiTunes::PlayerOwner, owner);
    ASSERT_TRUE(modiTunes::Status);
    EXPECT_TRUE(modiTunes::Status->Url.endsWith(QStringLiteral(".wav")) &&
                !modiTunes::Status->Url.endsWith(QStringLiteral("background.wav")))
        << modiTunes::Status->Url.toStdString();
    modiTunes::Listen(false);
    players_.EndAll();
  }
  if (ran == 0) GTEST_SKIP() << players_.Missing().toStdString();
}

// Real mpv (with mpv-mpris) started by the program from its unchanged entry: each of its ends is told
// once, by its entry's name and how it ended. Killed the moment it comes onto the bus, before it is
// followed: the box of a player that ended as it started, with the signal, never the nameless box of
// a player not running. Killed while followed: a crash, and cooperation waits for it; started again
// by the user it is followed again; not back within the time, cooperation ends saying why. Quit:
// told with its exit code.
TEST_F(RealPlayersTest, EveryEndOfAStartedMpvIsToldByNameAndHowAndACrashedOneIsFollowedAgainOnItsReturn) {
  if (!players_.Have({"mpv"})) GTEST_SKIP() << players_.Missing().toStdString();
  testsupport::ApplicationsFolder apps;
  ASSERT_TRUE(players_.CopyEntry("mpv", apps.Path()));
  players_.Mpv(true);
  players_.UseAsOwnEnvironment(bus_.Address());
  const auto defaults = platform::DesktopPlayers::OverrideDefaults(QStringList{"mpv"});
  const QString mpv = players_.Title("mpv");
  const QString name = QStringLiteral("org.mpris.MediaPlayer2.mpv");
  QStringList lines;
  modiTunes::SearchWindow.tell = [&](const QString& line) { lines << line; };
  modiTunes::Timings.launchLimitMs = modiTunes::Timings.launchLimitMaxMs = 60000;  // a busy machine's cold start
  bool refused = false;
  modiTunes::SearchWindow.launchRefused = [&] {
    refused = true;
    modiTunes::Listen(false);
  };
  Start();

  // Killed as the program logs that it came, before the program goes on to ask it anything: the debug
  // window's sink hears each line as it is logged, in the program's own turn of the event loop.
  dialogs_.Expect(mpv + U(u8"は起動してすぐに終了しました（シグナル 9）。"));
  pid_t pid = 0;
  bool killed = false;
  modPrefs::other_useDebugTools = true;
  App::DebugWindowSink = [&](const QString&, const QString& message) {
    if (pid != 0 || !message.startsWith(QStringLiteral("The player started came onto the bus"))) return;
    pid = PidOf(name);
    killed = pid > 0 && ::kill(pid, SIGKILL) == 0;
  };
  const auto unhook = [] {
    App::DebugWindowSink = nullptr;
    modPrefs::other_useDebugTools = false;
  };
  const auto unhooked = qScopeGuard(unhook);
  modiTunes::Listen(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pid != 0; }, 30000)) << App::DebugEventBuffer.join(u'\n').toStdString();
  ASSERT_TRUE(killed) << pid;
  unhook();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs_.Pending() == 0; }, 20000));
  EXPECT_EQ(dialogs_.Shown().size(), 1);
  EXPECT_EQ(dialogs_.Shown().value(0).title, mpv + U(u8"を起動できませんでした"));
  EXPECT_TRUE(refused);
  EXPECT_FALSE(modiTunes::Launching());

  // Followed, then killed: a crash, and its return is waited for.
  const auto follow = [&] {
    refused = false;
    Poll();  // the bus's latest listing is in, as a second after the last player went
    modiTunes::Listen(true);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          Poll();
          return modiTunes::iTunesControllable && modiTunes::PlayerBusName == name && modiTunes::ProductName() == mpv;
        },
        30000))
        << modiTunes::PlayerBusName.toStdString() << " " << modiTunes::ProductName().toStdString() << "\n"
        << App::DebugEventBuffer.join(u'\n').toStdString();
    return PidOf(name);
  };
  pid = follow();
  ASSERT_GT(pid, 0);
  lines.clear();
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(QTest::qWaitFor([] { return modiTunes::AwaitingReturn(); }, 10000));
  EXPECT_EQ(lines,
            QStringList{mpv + U(u8" が異常終了しました（シグナル 9）。30 秒以内に起動し直すと、連携を続けます")});
  Poll();
  EXPECT_FALSE(modiTunes::iTunesExecuted);
  // The user starts it again, from a terminal: the same player, followed again.
  QProcessEnvironment bus;
  bus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
  QProcess* again =
      players_.Run(QStringLiteral("mpv"), {QStringLiteral("--idle=yes"), QStringLiteral("--force-window=no")}, {}, bus);
  ASSERT_TRUE(QTest::qWaitFor([&] { return OnBus(name); }, 30000)) << again->readAll().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([] { return !modiTunes::AwaitingReturn(); }, 30000));
  EXPECT_EQ(lines.value(1), mpv + U(u8" が戻りました。連携を続けます"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        Poll();
        return modiTunes::iTunesControllable && modiTunes::PlayerBusName == name;
      },
      10000));
  EXPECT_NE(PidOf(name), pid);
  EXPECT_TRUE(modiTunes::Listening);
  EXPECT_FALSE(refused);
  modiTunes::Listen(false);
  players_.EndAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !OnBus(name); }, 10000));

  // Killed again, and not back in time: cooperation's end says so.
  modiTunes::Timings.returnMs = 1000;
  pid = follow();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(QTest::qWaitFor([] { return modiTunes::AwaitingReturn(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([] { return !modiTunes::AwaitingReturn(); }, 10000));
  Poll();
  EXPECT_FALSE(modiTunes::iTunesExecuted);
  EXPECT_EQ(modiTunes::TakeEndNote(), U(u8"異常終了（シグナル 9）の後、1 秒以内に戻りませんでした"));
  modiTunes::Listen(false);

  // Told to quit over MPRIS: an end with its exit code, no crash.
  pid = follow();
  ASSERT_GT(pid, 0);
  lines.clear();
  bus_.Connection().call(
      QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                     QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit")),
      QDBus::Block, 10000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lines.isEmpty(); }, 10000));
  EXPECT_EQ(lines, QStringList{mpv + U(u8" が終了しました（終了コード 0）")});
  EXPECT_FALSE(modiTunes::AwaitingReturn());
  EXPECT_EQ(modiTunes::TakeEndNote(), U(u8"終了コード 0 で終了しました"));
  modiTunes::Listen(false);
  platform::DesktopPlayers::OverrideDefaults(defaults);
}

}  // namespace
