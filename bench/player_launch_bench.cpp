// A player installed for D-Bus activation but not running, and a script run while the program is not
// running, measured from outside on the program as a user starts it, on a private bus with a service
// folder, each run in a home of its own:
//   - cooperation remembered from the last run: from the program's launch to the player's track shown;
//   - cooperation switched on over the bus once the program runs: from the call to the track shown;
//   - quavero-download.sh while the program is not running: from the script's start to the page fetched;
// the player taking its name at once, 0.25 s or 3 s after the bus started it. Three runs of each; the median
// with the lowest and highest. "-" where the player was not followed (or the page not fetched) in 30 s.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_BENCH=ON
//   cmake --build build-bench --target player_launch_bench quavero
//   QT_QPA_PLATFORM=offscreen build-bench/bench/player_launch_bench
//   QV_BENCH_PROGRAM replaces the program measured (default: this tree's build); its scripts are taken
//   from share/quavero beside it. With QV_BENCH_PROGRAM_B a second program is measured beside it, their
//   runs taking turns, so that both meet the same load.

#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "BenchFigures.h"
#include "support/AudioFixtures.h"
#include "support/HttpFixtureServer.h"
#include "support/LaunchablePlayer.h"
#include "support/PrivateBus.h"

namespace {

const QString kName = QStringLiteral("app.quavero.Quavero");
constexpr qint64 kGiveUpMs = 30000;

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Milliseconds from `clock`'s start until `done` holds, looked at every 20 ms; -1 when it did not in time.
double Until(const QElapsedTimer& clock, const std::function<bool()>& done) {
  while (clock.elapsed() < kGiveUpMs) {
    if (done()) return static_cast<double>(clock.elapsed());
    Spin(20);
  }
  return -1;
}

class Run {
 public:
  Run(const QString& program, bool remembered) : path_(program) {
    // A user past the agreement and the tutorial, whose cooperation shows the track and searches nothing.
    benchfigures::PrepareHome(home_.path(),
                              "system_iTunesSyncSearchEnable\tFalse\nitunes_disconnectBeforeQuitting\tFalse\n"
                              "system_iTunesSync\t" +
                                  (remembered ? QByteArray("True") : QByteArray("False")) + "\n");
    // A track the player names with a file of its own, so that the program shows it.
    namespace audio = testsupport::audio;
    const QString song =
        audio::WriteFile(home_.path(), QStringLiteral("Song.mp3"),
                         audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Song"))}}, 32) + audio::MpegAudio());
    track_.insert(QStringLiteral("xesam:title"), QStringLiteral("Song"));
    track_.insert(QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist")});
    track_.insert(QStringLiteral("mpris:trackid"), QStringLiteral("/bench/1"));
    track_.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(song).toString());
  }
  ~Run() {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(10000);
    }
    const QDBusReply<uint> pid = bus_.Connection().interface()->servicePid(kName);
    if (pid.isValid()) ::kill(static_cast<pid_t>(pid.value()), SIGKILL);
  }

  void Player(qint64 appearAfterMs) {
    player_ = std::make_unique<testsupport::LaunchablePlayer>(bus_, appearAfterMs, QStringLiteral("Playing"), track_);
  }

  QProcessEnvironment Environment() const { return benchfigures::ProgramEnvironment(home_.path(), bus_.Address()); }

  void StartProgram() {
    program_.setProcessEnvironment(Environment());
    program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program_.start(path_, {});
    if (!program_.waitForStarted(10000)) qFatal("the program did not start");
  }

  // The title of the lyrics on display; empty while none are ready or the program does not answer.
  QString ShownTitle() {
    QDBusMessage call = benchfigures::SuiteCall(QStringLiteral("GetLyricsText"));
    call.setArguments({true, false, false, false});
    call.setAutoStartService(false);
    const QDBusMessage reply = bus_.Connection().call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
  }
  bool Started() {
    QDBusMessage call = benchfigures::SuiteCall(QStringLiteral("GetVersion"));
    call.setAutoStartService(false);
    return bus_.Connection().call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
  }
  bool Followed() { return ShownTitle() == u"Song"; }

  double Remembered() {
    QElapsedTimer clock;
    clock.start();
    StartProgram();
    return Until(clock, [this] { return Followed(); });
  }

  double SwitchedOn() {
    StartProgram();
    QElapsedTimer wait;
    wait.start();
    if (Until(wait, [this] { return Started(); }) < 0) return -1;
    QElapsedTimer clock;
    clock.start();
    QDBusMessage on = benchfigures::SuiteCall(QStringLiteral("SetCooperation"));
    on.setArguments({true});
    bus_.Connection().call(on, QDBus::Block, 5000);
    return Until(clock, [this] { return Followed(); });
  }

  double Script() {
    testsupport::HttpFixtureServer site;
    site.Route("/song.html", testsupport::HttpReply::Page(
                                 "<html><head><title>Dawn</title></head><body>words of the dawn</body></html>"));
    const QProcessEnvironment env = Environment();
    QString command = QStringLiteral("exec env");
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"})
      command += u' ' + QString::fromLatin1(name) + u'=' + env.value(QString::fromLatin1(name));
    bus_.AddActivatableService(kName, command + u' ' + path_);
    const QString script =
        QFileInfo(path_).dir().filePath(QStringLiteral("share/quavero/Music Scripts/Quavero/quavero-download.sh"));
    QProcess run;
    run.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    run.start(script, {site.Url(QStringLiteral("/song.html"))});
    const double fetched = Until(clock, [&] {
      for (const testsupport::HttpRequest& r : site.Requests())
        if (r.Path() == "/song.html") return true;
      return false;
    });
    run.waitForFinished(kGiveUpMs);
    if (run.exitCode() != 0)
      std::fprintf(stderr, "  the script failed (%d): %s\n", run.exitCode(), run.readAllStandardError().constData());
    return fetched;
  }

 private:
  const QString path_;  // the program measured
  QTemporaryDir home_;
  testsupport::PrivateBus bus_;
  QVariantMap track_;
  std::unique_ptr<testsupport::LaunchablePlayer> player_;
  QProcess program_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  struct Case {
    const char* name;
    std::function<double(const QString& program)> measure;
  };
  const auto player = [](bool remembered, qint64 appearAfterMs) {
    return [remembered, appearAfterMs](const QString& program) {
      Run run(program, remembered);
      run.Player(appearAfterMs);
      return remembered ? run.Remembered() : run.SwitchedOn();
    };
  };
  const Case cases[] = {
      {"remembered, player at once", player(true, 0)},
      {"remembered, player after 0.25 s", player(true, 250)},
      {"remembered, player after 3 s", player(true, 3000)},
      {"switched on, player at once", player(false, 0)},
      {"switched on, player after 0.25 s", player(false, 250)},
      {"switched on, player after 3 s", player(false, 3000)},
      {"script starts the program", [](const QString& program) { return Run(program, false).Script(); }},
  };
  QStringList programs{qEnvironmentVariable("QV_BENCH_PROGRAM", QStringLiteral(QV_PROGRAM_PATH))};
  if (qEnvironmentVariableIsSet("QV_BENCH_PROGRAM_B")) programs << qEnvironmentVariable("QV_BENCH_PROGRAM_B");
  for (qsizetype p = 0; p < programs.size(); ++p)
    std::printf("program %c: %s\n", char('A' + p), qPrintable(programs[p]));
  std::printf("%-32s %-24s %s\n", "case", "A ms: median (low-high)", programs.size() > 1 ? "B ms" : "");
  constexpr int kRuns = 3;
  for (const Case& c : cases) {
    std::vector<std::vector<double>> figures(programs.size());
    for (int i = 0; i < kRuns; ++i)
      for (qsizetype p = 0; p < programs.size(); ++p) figures[p].push_back(c.measure(programs[p]));
    std::printf("%-32s", c.name);
    for (const std::vector<double>& f : figures) std::printf(" %-24s", qPrintable(benchfigures::Spread(f)));
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
