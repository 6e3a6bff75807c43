// The bridge with the machine's real players (mpv with and without mpv-mpris, VLC, Quod Libet), started
// from their unchanged desktop entries or their own command lines on the test's private bus and display,
// making no sound. A test whose player is not installed skips, naming it.

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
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
  // Two seconds of silence as a WAV file that `everyone` may read.
  static QString Silence(const QString& folder, const QString& name) {
    const qint32 rate = 8000, bytes = rate * 2 * 2;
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

  ASSERT_TRUE(
      QTest::qWaitFor([] { return modiTunes::iTunesControllable && modiTunes::ProductName() == u"mpv"; }, 30000));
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
// It is left running.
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
    EXPECT_TRUE(players_.AnyRunning());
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
  const std::optional<testsupport::RealPlayers::User> user = players_.OtherUser();
  if (::getuid() == 0 && !user) GTEST_SKIP() << "no user other than root to run VLC as";
  bus_.OpenToOtherUsers();
  players_.Vlc(user ? user->home : players_.Home());
  const QString music = players_.Home() + QStringLiteral("/music");
  const QString one = Silence(music, QStringLiteral("one.wav"));
  const QString two = Silence(music, QStringLiteral("two.wav"));
  QProcessEnvironment bus;
  bus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
  QProcess* vlc =
      players_.Run(QStringLiteral("vlc"),
                   {QStringLiteral("-I"), QStringLiteral("dummy"), QStringLiteral("--loop"), one, two}, user, bus);
  const QString name = QStringLiteral("org.mpris.MediaPlayer2.vlc");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const QString& n : bus_.Connection().interface()->registeredServiceNames().value())
          if (n.startsWith(name + QStringLiteral(".instance")) && OnBus(name)) return true;
        return false;
      },
      30000))
      << vlc->readAll().toStdString();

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
    bus_.Connection().send(QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                          QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                          QStringLiteral("Next")));
    QTest::qWait(250);
  }
  EXPECT_EQ(followed, QStringList{owner});
  EXPECT_FALSE(App::DebugEventBuffer.join(u'\n').contains(QStringLiteral("Following")))
      << App::DebugEventBuffer.join(u'\n').toStdString();
  EXPECT_EQ(modiTunes::ProductName(), QStringLiteral("VLC media player"));
  modiTunes::Listen(false);
}

}  // namespace
