#pragma once

// The program itself, run as a user would start it: in a temporary home, under the offscreen platform,
// on a private session bus, with its preferences, the player's tracks and the bus calls a script makes.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <string>

#include "SuiteCalls.h"
#include "prefs/modPrefs.h"
#include "support/AudioFixtures.h"
#include "support/FakeMprisPlayer.h"
#include "support/HttpFixtureServer.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"
#include "support/QtWarnings.h"
#include "support/Wait.h"
#include "support/XDisplay.h"
#include "util/modVersion.h"

namespace apptest {

// An X display of a test's own (Xvfb), gone with the test whatever becomes of it, and xdotool to type
// into the program's real window there. Unusable without Xvfb and xdotool.
class OwnDisplay : public testsupport::XDisplay {
 public:
  bool Usable() const { return Up(); }
  // The program's main window, once it shows; empty when none did.
  QString MainWindow() const { return Window(QStringLiteral("^Quavero")); }
  // Ctrl+Q typed into the window.
  void Quit(const QString& window) const {
    Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    Tool({QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("ctrl+q")});
    Tool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
  }
};

// The opens and closes of one file, as the kernel tells a watch on its path (through a FUSE mount too: the
// calls pass through this computer's kernel): how a read of a track by the program shows outside it. The
// kernel folds an event into one just like it not yet read, so they tell that the file was opened and
// when it was last opened or closed, not how often.
class FileReads {
 public:
  explicit FileReads(const QString& path)
      : path_(QFileInfo(path).canonicalFilePath()), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileReads() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileReads(const FileReads&) = delete;
  FileReads& operator=(const FileReads&) = delete;

  // The file was opened since the watch began, nothing opened or closed it for a moment (a read that
  // opens it more than once is past its last open, not between two), and the process `pid` holds it no
  // longer.
  bool Ended(qint64 pid) {
    Take();
    return opened_ && quiet_.elapsed() >= 300 && !HeldBy(pid);
  }
  // What was seen, for a test's failure.
  std::string Seen(qint64 pid) {
    Take();
    if (!opened_) return "the file was never opened";
    return "the file was last opened or closed " + std::to_string(quiet_.elapsed()) + " ms ago" +
           (HeldBy(pid) ? ", and the program holds it" : "");
  }

 private:
  void Take() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n = 0; fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (const char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        opened_ = opened_ || (event->mask & IN_OPEN) != 0;
        at += sizeof(inotify_event) + event->len;
      }
      quiet_.start();
    }
  }
  bool HeldBy(qint64 pid) const {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
      char target[4096];
      const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target);
      if (n > 0 && QFile::decodeName(QByteArray(target, n)) == path_) return true;
    }
    return false;
  }
  QString path_;
  int fd_;
  bool opened_ = false;
  QElapsedTimer quiet_;  // since the last event
};

// Someone waits for the lease on the file at `path` to be given up. /proc/locks names each file by its
// device and inode, and holds the leases of every other test on the machine too.
inline bool LeaseBreaking(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino)) + ' ';
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : locks.readAll().split('\n'))
    if (line.contains("BREAKING") && line.contains(inode)) return true;
  return false;
}

inline const QString kName = QStringLiteral("app.quavero.Quavero");
inline constexpr int kStartUpMs = 60000;  // the sanitizer build starts slowly

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid() && bus_.IsUp());
    QDir(home_.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home_.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A user who has accepted this version's agreement and done the tutorial.
    modVersion::Initialize();
    WritePrefs(true, modVersion::IVersion(), false);
  }

  void WritePrefs(bool licence, qint64 version, bool firstRun) {
    QDir().mkpath(QFileInfo(PrefsFile()).path());
    QFile f(PrefsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const auto flag = [](bool on) { return on ? QByteArrayLiteral("True") : QByteArrayLiteral("False"); };
    f.write("# Quavero 2.0 Preferences File\n\nsystem_environment\tLinux\nsystem_licence\t" + flag(licence) +
            "\nsystem_version\t" + QByteArray::number(version) + "\nsystem_firstRun\t" + flag(firstRun) + "\n");
  }
  // A user who has accepted this version's agreement and done the tutorial, with `set` applied to the
  // preferences' defaults.
  void WriteUserPrefs(const std::function<void()>& set) {
    modPrefs::ResetToStaticDefaults();
    set();
    modPrefs::system_environment = QStringLiteral("Linux");
    modPrefs::system_licence = true;
    modPrefs::system_version = modVersion::IVersion();
    modPrefs::system_firstRun = false;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(PrefsFile()).path()));
    testsupport::audio::WriteFile(QFileInfo(PrefsFile()).path(), QFileInfo(PrefsFile()).fileName(),
                                  modPrefs::GeneratePrefsData().toUtf8());
    modPrefs::ResetToStaticDefaults();
  }
  // A user whose downloads go into the playing track without a question, and `site` serving the page
  // of lyrics those tests fetch ("Night", words of the night).
  void WritingDownloadsIntoTracks(testsupport::HttpFixtureServer& site) {
    WriteUserPrefs([] {
      modPrefs::itunes_autoExec = true;
      modPrefs::itunes_confirmBeforeApplying = false;
      modPrefs::other_disableAutoExecOnUnknownSite = false;
    });
    ServeTheNightPage(site);
  }
  static void ServeTheNightPage(testsupport::HttpFixtureServer& site) {
    site.Route("/song.html", testsupport::HttpReply::Page(
                                 "<html><head><title>Night</title></head><body>words of the night</body></html>"));
  }
  // Queues that page through the bus, as a script does, and waits until the site is asked for it.
  void QueueTheNightPage(testsupport::HttpFixtureServer& site) {
    const qsizetype before = site.Requests().size();
    ASSERT_EQ(
        Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/song.html"))})
            .exitCode,
        0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return site.Requests().size() > before; }, 30000));
  }
  // A user whose cooperation searches the playing track and writes the lyrics found without asking (and,
  // `continuous`, then moves the player on; `overLyrics`, searches a track that has lyrics too and replaces
  // them), with the anime-song engine served by `site`.
  void CooperationSearchingThrough(const testsupport::HttpFixtureServer& site, bool continuous = false,
                                   bool overLyrics = false) {
    WriteUserPrefs([continuous, overLyrics] {
      modPrefs::itunes_autoExecSync = true;
      modPrefs::itunes_confirmBeforeApplying = false;
      if (overLyrics) {
        modPrefs::itunes_skipSongsWithLyrics = false;
        modPrefs::itunes_overwrite = 1;
      }
      modPrefs::other_disableAutoExecOnUnknownSite = false;
      modPrefs::search_useMirel = true;  // the anime-song engine is the fixture server
      modPrefs::search_useExtraEngine = false;
      modPrefs::system_iTunesSyncSearchEnable = true;
      modPrefs::system_iTunesSyncAutoSkipMode = continuous;
    });
    servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
    testsupport::audio::WriteFile(home_.path(), QStringLiteral("services.ini"),
                                  "[maker]\nanime_song_search=" + site.Url(QString()).toUtf8() + "\n");
  }
  // A song's MP3 file in the home folder and the metadata the player gives for it.
  struct Track {
    QString path;
    QVariantMap metadata;
  };
  Track SongFile(const QString& title, const QString& artist = QStringLiteral("Artist")) {
    namespace audio = testsupport::audio;
    const QString path = audio::WriteFile(home_.path(), title + QStringLiteral(".mp3"),
                                          audio::Id3Tag(3, {{"TIT2", audio::Id3Text(title)}}, 32) + audio::MpegAudio());
    return Track{path, Metadata(path, title, artist)};
  }
  // What the player says of the track whose file is at `path`.
  static QVariantMap Metadata(const QString& path, const QString& title,
                              const QString& artist = QStringLiteral("Artist")) {
    QVariantMap metadata;
    metadata.insert(QStringLiteral("xesam:title"), title);
    metadata.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    metadata.insert(QStringLiteral("mpris:trackid"), QString(QStringLiteral("/fake/") + title));
    metadata.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString());
    return metadata;
  }
  // The title of the lyrics on display; empty while none are ready.
  QString ShownTitle() {
    return Send(QStringLiteral("GetLyricsText"), {QStringLiteral("boolean:true"), QStringLiteral("boolean:false"),
                                                  QStringLiteral("boolean:false"), QStringLiteral("boolean:false")})
        .out;
  }
  QByteArray PrefsBytes() const {
    QFile f(PrefsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void TearDown() override {
    for (QProcess* p : {&program_, &second_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished(10000);
    }
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "http_proxy",
                             "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home_.path());
    // The players installed on the machine are not the program's to start here: only the entries a
    // test puts into the home's applications folder are there.
    env.insert(QStringLiteral("XDG_DATA_DIRS"), home_.filePath(QStringLiteral("system-data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QLatin1String(testsupport::kProgramMessagePattern));
    env.remove(QStringLiteral("QUAVERO_SERVICES"));
    if (!servicesFile_.isEmpty()) env.insert(QStringLiteral("QUAVERO_SERVICES"), servicesFile_);
    for (auto it = desktop_.cbegin(); it != desktop_.cend(); ++it) env.insert(it.key(), it.value());
    return env;
  }
  QString PrefsFile() const { return home_.filePath(QStringLiteral(".config/Quavero/Quavero/preferences.quavero")); }
  bool NameOnBus() const { return bus_.Connection().interface()->isServiceRegistered(kName); }
  // The player announces a new track and answers the program's question about it before the test goes
  // on, as a player of its own process would: this one answers only while the test waits. The answer
  // then has a moment to reach the program, which shows nothing of it outside.
  static void Play(testsupport::FakeMprisPlayer& player, const QVariantMap& metadata) {
    const qsizetype asked = player.Calls().size();
    player.SetTrack(QStringLiteral("Playing"), metadata);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return player.Calls().size() > asked; }, 10000));
    QTest::qWait(100);
  }
  // The start-up has ended: the suite answers a call instead of refusing it as not started.
  bool Started() const {
    const QDBusMessage reply = bus_.Connection().call(
        QDBusMessage::createMethodCall(kName, QStringLiteral("/app/quavero/Quavero"),
                                       QStringLiteral("app.quavero.Quavero1"), QStringLiteral("GetVersion")),
        QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
  }

  void Start(QProcess& p, const QStringList& arguments = {}) { StartIn(p, Environment(), arguments); }
  void StartIn(QProcess& p, const QProcessEnvironment& env, const QStringList& arguments = {}) {
    p.setProcessEnvironment(env);
    WatchWarnings(p);
    p.start(QStringLiteral(QV_PROGRAM_PATH), arguments);
    ASSERT_TRUE(p.waitForStarted(10000));
  }
  // The program started as on a user's desktop, its windows on `display`: its main window once the
  // start-up has ended; empty (the failure told) where it did not come.
  QString StartOn(const OwnDisplay& display) {
    StartIn(program_, display.On(Environment()));
    if (program_.state() == QProcess::NotRunning) return QString();
    if (!testsupport::WaitUntil([&] { return Started(); }, kStartUpMs)) {
      ADD_FAILURE() << "the program's start-up did not end";
      return QString();
    }
    const QString window = display.MainWindow();
    if (window.isEmpty()) ADD_FAILURE() << "no main window showed";
    return window;
  }
  // What the program writes on its terminal passes on to the test's; a Qt warning among it fails the test,
  // as one in the test's own process does.
  static void WatchWarnings(QProcess& p) {
    p.setProcessChannelMode(QProcess::SeparateChannels);
    if (p.property("warningsWatched").toBool()) return;  // a program started again in the same test
    p.setProperty("warningsWatched", true);
    auto* partial = new QByteArray;
    QObject::connect(&p, &QObject::destroyed, [partial] { delete partial; });
    QObject::connect(&p, &QProcess::readyReadStandardError, &p, [&p, partial] {
      const QByteArray bytes = p.readAllStandardError();
      fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
      *partial += bytes;
      for (qsizetype end = partial->indexOf('\n'); end >= 0; end = partial->indexOf('\n')) {
        const QString line = QString::fromUtf8(partial->left(end));
        partial->remove(0, end + 1);
        for (const char* kind : {"qt-warning: ", "qt-critical: ", "qt-fatal: "}) {
          if (!line.startsWith(QLatin1String(kind))) continue;
          const QString message = line.mid(qsizetype(strlen(kind)));
          if (!testsupport::FromTheTestMachine(message) && !testsupport::ExpectedWarning::Takes(message))
            ADD_FAILURE() << "the program's Qt warning: " << message.toStdString();
        }
      }
    });
  }

  // Runs a command to its end while this test's event loop goes on serving (the fixture server).
  Result Run(const QString& program, const QStringList& arguments) {
    return apptest::RunToEnd(program, arguments, Environment());
  }
  Result Send(const QString& method, const QStringList& arguments = {}) {
    return Run(QStringLiteral("dbus-send"), apptest::DbusSendArguments(method, arguments));
  }

  QTemporaryDir home_;
  QString servicesFile_;            // the program's service settings; empty: the built-in ones
  QMap<QString, QString> desktop_;  // what the user's desktop sets in the environment beside
  testsupport::PrivateBus bus_;
  QProcess program_;
  QProcess second_;
};

}  // namespace apptest
