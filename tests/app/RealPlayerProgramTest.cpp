// The program itself with the machine's real players, started from their unchanged desktop entries on the
// program's private bus and an X display of the test's own, making no sound: the user's own application for
// audio is started (VLC, started as root, quits at once, and mpv is started in its place; Audacious), the
// player followed is remembered for the next run, and nothing a player writes reaches the program's terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QUrlQuery>
#include <cstdio>

#include "ProgramFixture.h"
#include "support/MisbehavingProxy.h"
#include "support/RealPlayers.h"
#include "trackfile/TrackFile.h"

namespace {

using apptest::kStartUpMs;
using apptest::ProgramTest;

class RealPlayerProgramTest : public ProgramTest {
 protected:
  // The user's own application for MP3 and for FLAC, as the desktop keeps it.
  void Defaults(const QString& mp3, const QString& flac) {
    QDir().mkpath(home_.filePath(QStringLiteral(".config")));
    testsupport::audio::WriteFile(home_.filePath(QStringLiteral(".config")), QStringLiteral("mimeapps.list"),
                                  "[Default Applications]\naudio/mpeg=" + mp3.toUtf8() +
                                      ".desktop;\naudio/flac=" + flac.toUtf8() + ".desktop;\n");
  }
  void StartWith(testsupport::RealPlayers& players, const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = Environment();
    env.insert(extra);
    // The machine's players, and the display and the marker they are to get.
    env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
    const QProcessEnvironment theirs = players.Environment();
    for (const char* name : {"DISPLAY", "QV_TEST_PLAYERS"})
      env.insert(QString::fromLatin1(name), theirs.value(QString::fromLatin1(name)));
    // The program on that display too, so that its boxes can be seen there. The keyboard library of the X
    // connection reads a name past its end, which strict string checks take for the program's fault.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS"))
                   .replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0")));
    display_ = theirs.value(QStringLiteral("DISPLAY"));
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::MergedChannels);
    program_.start(QStringLiteral(QV_PROGRAM_PATH), {});
    ASSERT_TRUE(program_.waitForStarted(10000));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  }
  bool OnBus(const QString& player) const {
    return bus_.Connection().interface()->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.") + player);
  }
  // mpv plays the file, as the user asks it in its window (over MPRIS here); a pause and a play after the
  // file is opened make mpv-mpris say that it plays.
  void PlayInMpv(const QString& path) {
    for (const char* method : {"OpenUri", "Pause", "Play"}) {
      QDBusMessage call = QDBusMessage::createMethodCall(
          QStringLiteral("org.mpris.MediaPlayer2.mpv"), QStringLiteral("/org/mpris/MediaPlayer2"),
          QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(method));
      if (call.member() == u"OpenUri") call.setArguments({QUrl::fromLocalFile(path).toString()});
      EXPECT_EQ(bus_.Connection().call(call, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage) << method;
      QTest::qWait(300);
    }
  }
  // Whether a window of that title is shown on the display (its names compared here: xdotool's own
  // search does not match every language's letters).
  bool Shown(const QString& title) const { return Windows().contains(title); }
  QStringList Windows() const {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("sh"),
               {QStringLiteral("-c"), QStringLiteral("for w in $(xdotool search --onlyvisible --name .); do "
                                                     "xdotool getwindowname $w; done")});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  }
  // The user presses Return in the box of that title, as they close a box they have read.
  void Close(const QString& title) const {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QV_TITLE"), title);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("sh"),
               {QStringLiteral("-c"),
                QStringLiteral("for w in $(xdotool search --onlyvisible --name .); do "
                               "[ \"$(xdotool getwindowname $w)\" = \"$QV_TITLE\" ] && "
                               "xdotool windowfocus --sync $w key --clearmodifiers Return; done; true")});
    tool.waitForFinished(10000);
  }
  QByteArray StopProgram() {
    program_.terminate();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
    return program_.readAll();
  }
  // A minute of silent MPEG audio frames with `title` in its tag, in `folder`, readable by everyone.
  static QString SilentSong(const QString& folder, const QString& title) {
    namespace audio = testsupport::audio;
    const QString path =
        audio::WriteFile(folder, title + QStringLiteral(".mp3"),
                         audio::Id3Tag(3, {{"TIT2", audio::Id3Text(title)}}, 32) +
                             QByteArray(QByteArray("\xff\xfb\x90\x64", 4) + QByteArray(413, '\0')).repeated(2300));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return path;
  }
  // The main window's status line as the desktop's accessibility tools read it: the line's whole text is
  // its tooltip, which they give as the description of its widget. With an AccessibilityBus, the program finds
  // the desktop's accessibility bus where it looks for it and is told that it is the test's own bus,
  // where its widgets then show; the first description that begins as a status line of `kind` ("検索: ")
  // is the line.
  class AccessibilityBus : public QDBusVirtualObject {
   public:
    explicit AccessibilityBus(testsupport::PrivateBus& bus) : bus_(bus) {
      QDBusConnection c = bus_.Connection();
      c.registerVirtualObject(QStringLiteral("/org/a11y/bus"), this);
      c.registerService(QStringLiteral("org.a11y.Bus"));
    }
    ~AccessibilityBus() override {
      bus_.Connection().unregisterService(QStringLiteral("org.a11y.Bus"));
      bus_.Connection().unregisterObject(QStringLiteral("/org/a11y/bus"));
    }
    // The program turns its accessibility on only for a screen reader, or where told always to.
    static QProcessEnvironment Environment() {
      QProcessEnvironment env;
      env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
      return env;
    }
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
      connection.send(message.member() == u"GetAddress"
                          ? message.createReply(bus_.Address())
                          : message.createErrorReply(QDBusError::UnknownMethod, message.member()));
      return true;
    }

   private:
    testsupport::PrivateBus& bus_;
  };
  QString StatusLine(const QString& kind) const {
    const QDBusConnection bus = bus_.Connection();
    const auto call = [&](const QString& service, const QString& path, const QString& interface, const QString& method,
                          const QVariantList& arguments = {}) {
      QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
      m.setArguments(arguments);
      return bus.call(m, QDBus::Block, 5000);
    };
    for (const QString& service : bus.interface()->registeredServiceNames().value()) {
      if (!service.startsWith(u':') || bus.interface()->servicePid(service).value() != program_.processId()) continue;
      QStringList paths{QStringLiteral("/org/a11y/atspi/accessible/root")};
      for (qsizetype i = 0; i < paths.size() && i < 5000; ++i) {
        const QDBusMessage description =
            call(service, paths[i], QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Description")});
        const QString text = description.arguments().value(0).value<QDBusVariant>().variant().toString();
        if (text.startsWith(kind)) return text;
        const QDBusMessage children =
            call(service, paths[i], QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        if (children.type() != QDBusMessage::ReplyMessage) break;  // no widgets behind that name
        const QDBusArgument list = children.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
          QString owner;
          QDBusObjectPath path;
          list.beginStructure();
          list >> owner >> path;
          list.endStructure();
          paths << path.path();
        }
        list.endArray();
      }
    }
    return QString();
  }
  QString display_;
};

TEST_F(RealPlayerProgramTest, TheUsersOwnPlayerIsStartedItsFailureToldAndThePlayerFollowedRemembered) {
  testsupport::RealPlayers players;
  const bool root = ::getuid() == 0;  // only then does VLC refuse to run
  if (!players.Have(root ? QStringList{"mpv", "vlc", "xdotool"} : QStringList{"mpv"}))
    GTEST_SKIP() << players.Missing().toStdString();
  WriteUserPrefs([] {
    modPrefs::itunes_disconnectBeforeQuitting = false;
    modPrefs::system_iTunesSyncSearchEnable = false;  // the cooperation shows the track, searches nothing
  });
  QDir().mkpath(home_.filePath(QStringLiteral(".config/mpv")));
  testsupport::audio::WriteFile(home_.filePath(QStringLiteral(".config/mpv")), QStringLiteral("mpv.conf"), "ao=null\n");
  const QString song = SilentSong(home_.path(), QStringLiteral("Night Song"));
  Defaults(root ? QStringLiteral("vlc") : QStringLiteral("mpv"), QStringLiteral("mpv"));

  StartWith(players);
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  // VLC was started first, and its end is told in a box; once the user has read it, mpv is started in its
  // place, so that mpv's window does not open over the box.
  if (root) {
    const QString box = testsupport::RealPlayers::Title(QStringLiteral("vlc")) + U(u8"を起動できませんでした");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Shown(box); }, 30000));
    QTest::qWait(2000);
    EXPECT_FALSE(OnBus(QStringLiteral("mpv")));
    Close(box);
  }
  ASSERT_TRUE(testsupport::WaitUntil([&] { return OnBus(QStringLiteral("mpv")); }, 60000));
  PlayInMpv(song);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Night Song"; }, 30000))
      << ShownTitle().toStdString() << " / " << program_.readAll().toStdString();
  // Neither the players ranked before by name nor any other was started.
  for (const char* other : {"audacious", "vlc", "quodlibet"}) EXPECT_FALSE(OnBus(QString::fromLatin1(other))) << other;
  const QByteArray terminal = StopProgram();
  // What VLC said is for the user's box, not for the terminal the program was started from.
  EXPECT_FALSE(terminal.contains("VLC is not supposed")) << terminal.constData();
  EXPECT_FALSE(terminal.contains("mpv")) << terminal.constData();
  QFile state(home_.filePath(QStringLiteral(".local/state/Quavero/Quavero/state")));
  // Remembered when it was the first choice; started in VLC's place, it is not, so that the next run
  // tries VLC again.
  const QByteArray remembered = state.open(QIODevice::ReadOnly) ? state.readAll() : QByteArray();
  EXPECT_EQ(remembered.contains("player_desktop_entry\tmpv\n"), !root) << remembered.constData();
  state.close();

  // The next run, with Audacious the user's own application now: mpv, followed last, comes first.
  if (!root) {
    players.EndAll();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !OnBus(QStringLiteral("mpv")); }, 10000));
    Defaults(QStringLiteral("audacious"), QStringLiteral("audacious"));
    StartWith(players);
    ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return OnBus(QStringLiteral("mpv")); }, 60000));
    QTest::qWait(1000);
    EXPECT_FALSE(OnBus(QStringLiteral("audacious")));
    StopProgram();
  }

  // A run with nothing remembered: Audacious, the user's own, is started and followed, and the sound
  // system's complaints it writes as it starts without a sound card stay off the program's terminal.
  if (!players.Have({"audacious"})) return;
  players.EndAll();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !OnBus(QStringLiteral("mpv")); }, 10000));
  QFile::remove(state.fileName());
  Defaults(QStringLiteral("audacious"), QStringLiteral("audacious"));
  StartWith(players);
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return OnBus(QStringLiteral("audacious")); }, 60000));
  QTest::qWait(2000);
  EXPECT_FALSE(OnBus(QStringLiteral("mpv")));
  const QByteArray quiet = StopProgram();
  EXPECT_FALSE(quiet.contains("ALSA") || quiet.contains("audacious")) << quiet.constData();
  ASSERT_TRUE(state.open(QIODevice::ReadOnly));
  EXPECT_TRUE(state.readAll().contains("player_desktop_entry\taudacious\n"));
}

// In cooperation, the track mpv plays is searched at two sites that fail for two causes (the anime-song
// engine answers 503, the web search's host refuses the connection): the status line names both, every
// site with its cause and explanation, and no box waits for the user.
TEST_F(RealPlayerProgramTest, ACooperationSearchFailingForTwoCausesNamesBothOnTheStatusLineWithNoBox) {
  testsupport::RealPlayers players;
  if (!players.Have({"mpv", "xdotool"})) GTEST_SKIP() << players.Missing().toStdString();
  testsupport::HttpFixtureServer engine;
  engine.Route("/quavero/2.3/search", testsupport::HttpReply::Status(503));
  WriteUserPrefs([] {
    modPrefs::itunes_disconnectBeforeQuitting = false;
    modPrefs::search_useMirel = true;  // beside the web search, on by default
    modPrefs::system_iTunesSyncSearchEnable = true;
  });
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  testsupport::audio::WriteFile(home_.path(), QStringLiteral("services.ini"),
                                "[maker]\nanime_song_search=" + engine.Url(QString()).toUtf8() +
                                    "\n[lyrics_web]\nhost=127.0.0.1:" + QByteArray::number(testsupport::ClosedPort()) +
                                    "\n");
  QDir().mkpath(home_.filePath(QStringLiteral(".config/mpv")));
  testsupport::audio::WriteFile(home_.filePath(QStringLiteral(".config/mpv")), QStringLiteral("mpv.conf"), "ao=null\n");
  const QString song = SilentSong(home_.path(), QStringLiteral("Night Song"));
  Defaults(QStringLiteral("mpv"), QStringLiteral("mpv"));

  const AccessibilityBus accessibility(bus_);
  StartWith(players, AccessibilityBus::Environment());
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return OnBus(QStringLiteral("mpv")); }, 60000));
  // The program's windows, mpv's own set aside (its title follows its track).
  const auto programs = [&] {
    QStringList windows = Windows();
    windows.removeIf([](const QString& name) { return name.endsWith(QStringLiteral("mpv")); });
    return windows;
  };
  const QStringList before = programs();
  PlayInMpv(song);
  const QString failed = U("検索: 失敗しました（2 サイトを検索できませんでした）：");
  QString line;
  EXPECT_TRUE(testsupport::WaitUntil([&] { return (line = StatusLine(U("検索: "))).startsWith(failed); }, 60000))
      << line.toStdString() << " / " << program_.readAll().toStdString();
  EXPECT_TRUE(line.contains(U("Mirelune の検索中に HTTP 503 エラーが発生しました。"))) << line.toStdString();
  EXPECT_TRUE(line.contains(U("Quavero (Web) の接続中にソケットエラー（"))) << line.toStdString();
  // A box would have come once the search ended.
  EXPECT_FALSE(testsupport::WaitUntil([&] { return programs() != before; }, 3000))
      << programs().join(u'|').toStdString();
  StopProgram();
}

}  // namespace

// Real VLC followed by the program, with Audacious playing beside it as a user's background music: each
// of VLC's Nexts (a moment of Stopped on its names) brings VLC's next track to the main window, never
// Audacious's. VLC runs as another user where the tests run as root (VLC refuses root).
TEST_F(RealPlayerProgramTest, VlcsNextTracksAreFollowedWhileAudaciousPlaysBeside) {
  testsupport::RealPlayers players;
  if (!players.Have({"vlc", "audacious"})) GTEST_SKIP() << players.Missing().toStdString();
  const std::optional<testsupport::RealPlayers::User> user = players.OtherUser();
  if (::getuid() == 0 && !user) GTEST_SKIP() << "no user other than root to run VLC as";
  WriteUserPrefs([] {
    modPrefs::itunes_disconnectBeforeQuitting = false;
    modPrefs::system_iTunesSyncSearchEnable = false;  // the cooperation shows the track, searches nothing
  });
  const QString music = players.Home() + QStringLiteral("/music");
  QDir().mkpath(music);
  const QStringList titles{"VLC One", "VLC Two", "VLC Three"};
  QStringList files;
  for (const QString& title : titles) files << SilentSong(music, title);
  bus_.OpenToOtherUsers();
  players.Vlc(user ? user->home : players.Home());
  QProcessEnvironment bus;
  bus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
  players.Run(QStringLiteral("vlc"),
              QStringList{QStringLiteral("-I"), QStringLiteral("dummy"), QStringLiteral("--loop")} + files, user, bus);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return OnBus(QStringLiteral("vlc")); }, 30000));

  StartWith(players);
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == titles[0]; }, 30000)) << ShownTitle().toStdString();
  players.Run(QStringLiteral("audacious"), {SilentSong(music, QStringLiteral("Background"))}, std::nullopt, bus);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return OnBus(QStringLiteral("audacious")); }, 30000));
  QTest::qWait(3000);  // Audacious plays, and has announced it
  EXPECT_EQ(ShownTitle(), titles[0]);

  const QDBusMessage next = QDBusMessage::createMethodCall(
      QStringLiteral("org.mpris.MediaPlayer2.vlc"), QStringLiteral("/org/mpris/MediaPlayer2"),
      QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Next"));
  for (int step = 1; step <= 50; ++step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(bus_.Connection().call(next, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    const QString expected = titles[step % titles.size()];
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == expected; }, 20000)) << ShownTitle().toStdString();
  }
  StopProgram();
}

// Real mpv followed by the program, which searches each track and writes its lyrics: mpv moves on while
// the site holds the page found for its track (QV_LEFT_PAGE_HOLD_MS, 5 s unless told), and on again once
// that page is on its way. The track mpv plays gets its lyrics at once, not behind the held page; no box
// opens; the track left is not written; the next track is searched once.
TEST_F(RealPlayerProgramTest, ThePlayingTracksLyricsNeverWaitBehindAPageHeldForATrackMpvLeft) {
  testsupport::RealPlayers players;
  if (!players.Have({"mpv", "xdotool"})) GTEST_SKIP() << players.Missing().toStdString();
  bool told = false;
  const int hold = qEnvironmentVariableIntValue("QV_LEFT_PAGE_HOLD_MS", &told);
  testsupport::HttpFixtureServer site;
  CooperationSearchingThrough(site);
  QStringList searched;
  site.Route("/quavero/2.3/search", [&](const testsupport::HttpRequest& request) {
    const QByteArray title = QUrlQuery(QUrl(QString::fromUtf8(request.Path()))).queryItemValue("title").toUtf8();
    searched << QString::fromUtf8(title);
    return testsupport::HttpReply::Page(
        "<TITLE>" + title + "</TITLE><ARTIST>" + U("歌：").toUtf8() + "ABC</ARTIST><URL>" +
        site.Url(u'/' + QString::fromUtf8(title) + ".html").toUtf8() + "</URL><!-- Result -->");
  });
  const auto page = [&](const QByteArray& title, int delayMs) {
    testsupport::HttpReply reply =
        testsupport::HttpReply::Page("<html><head><title>" + title + "</title></head><body><div>words of " + title +
                                     "<br>second</div></body></html>");
    if (delayMs > 0) reply.Delay(delayMs);
    site.Route("/" + title + ".html", reply);
  };
  page("Rain", 0);
  page("Held", told ? hold : 5000);
  page("Snow", 0);
  const QString music = players.Home() + QStringLiteral("/music");
  QDir().mkpath(music);
  QStringList files;
  for (const QString& title : {QStringLiteral("Rain"), QStringLiteral("Held"), QStringLiteral("Snow")})
    files << SilentSong(music, title);
  const auto lyricsOf = [](const QString& path) {
    return trackfile::TagLibLyricsStore().Read(QUrl::fromLocalFile(path).toString()).lyrics;
  };
  const auto requested = [&](const QByteArray& path) {
    for (const testsupport::HttpRequest& r : site.Requests())
      if (r.Path() == path) return true;
    return false;
  };
  players.Mpv(true);
  QProcessEnvironment bus;
  bus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
  players.Run(QStringLiteral("mpv"),
              QStringList{QStringLiteral("--idle=yes"), QStringLiteral("--force-window=no")} + files, std::nullopt,
              bus);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return OnBus(QStringLiteral("mpv")); }, 30000));
  const auto call = [&](const char* method) {
    EXPECT_EQ(bus_.Connection()
                  .call(QDBusMessage::createMethodCall(
                            QStringLiteral("org.mpris.MediaPlayer2.mpv"), QStringLiteral("/org/mpris/MediaPlayer2"),
                            QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(method)),
                        QDBus::Block, 10000)
                  .type(),
              QDBusMessage::ReplyMessage)
        << method;
  };
  call("Pause");  // mpv-mpris tells what mpv does once its pause has changed
  QTest::qWait(300);
  call("Play");

  StartWith(players);
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return lyricsOf(files[0]).startsWith(QStringLiteral("words of Rain")); }, 60000))
      << program_.readAll().toStdString();
  call("Next");
  // QV_SECOND_NEXT_MS: the second Next that long after the first, whatever has come of it by then.
  bool gapTold = false;
  const int gap = qEnvironmentVariableIntValue("QV_SECOND_NEXT_MS", &gapTold);
  if (gapTold)
    QTest::qWait(gap);
  else
    ASSERT_TRUE(testsupport::WaitUntil([&] { return requested("/Held.html"); }, 30000));
  QElapsedTimer sinceNext;
  sinceNext.start();
  call("Next");
  EXPECT_TRUE(
      testsupport::WaitUntil([&] { return lyricsOf(files[2]).startsWith(QStringLiteral("words of Snow")); }, 90000));
  const qint64 took = sinceNext.elapsed();
  std::printf("from Next to lyrics written, the left page held %d ms: %lld ms; searched %s\n", told ? hold : 5000,
              static_cast<long long>(took), qPrintable(searched.join(u',')));
  EXPECT_LT(took, 15000);
  EXPECT_FALSE(Shown(QStringLiteral("Error")) || Shown(U("エラー")));
  EXPECT_TRUE(lyricsOf(files[1]).isEmpty());
  EXPECT_EQ(searched.count(QStringLiteral("Snow")), 1) << searched.join(u',').toStdString();
  StopProgram();
}
