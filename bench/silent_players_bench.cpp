// Players that never answer, measured from outside on the program as a user starts it, on a private
// bus: the time from launch to the first call answered with 0, 3 and 100 player names whose owners
// never reply (plus one player that plays); the longest gap between answers to calls made every 20 ms
// while cooperation follows a player whose track has a 10 MB title; and the time a SIGTERM takes to
// end the program in each run.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_BENCH=ON
//   cmake --build build-bench --target silent_players_bench quavero
//   QT_QPA_PLATFORM=offscreen build-bench/bench/silent_players_bench
//   QV_BENCH_PROGRAM replaces the program measured (default: this tree's build).

#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchFigures.h"
#include "support/FakeBusService.h"
#include "support/FakeMprisPlayer.h"
#include "support/PrivateBus.h"
#include "util/modVersion.h"

namespace {

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Figures {
  double firstAnswerMs = -1;
  double longestGapMs = -1;
  double sigtermMs = -1;
};

class Run {
 public:
  Run(int silentNames, qsizetype titleBytes) {
    // A user past the agreement and the tutorial; cooperation follows the player and searches nothing.
    benchfigures::PrepareHome(home_.path(), "system_iTunesSyncSearchEnable\tFalse\n");

    for (int i = 0; i < silentNames; ++i)
      silent_.push_back(std::make_unique<testsupport::FakeBusService>(
          bus_, QStringLiteral("org.mpris.MediaPlayer2.hung%1").arg(i, 3, 10, QLatin1Char('0')),
          QStringLiteral("/org/mpris/MediaPlayer2"), testsupport::FakeBusService::Silent(),
          testsupport::FakeBusService::Process::OwnProcess));
    player_ = std::make_unique<testsupport::FakeMprisPlayer>(bus_, QStringLiteral("org.mpris.MediaPlayer2.zz"));
    QVariantMap track;
    track.insert(QStringLiteral("xesam:title"),
                 titleBytes > 0 ? QString(titleBytes, QLatin1Char('t')) : QStringLiteral("Song"));
    track.insert(QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist")});
    track.insert(QStringLiteral("mpris:trackid"), QStringLiteral("/bench/1"));
    player_->SetTrack(QStringLiteral("Playing"), track);
  }

  Figures Measure(int watchMs) {
    Figures f;
    const QString program = qEnvironmentVariable("QV_BENCH_PROGRAM", QStringLiteral(QV_PROGRAM_PATH));
    process_.setProcessEnvironment(benchfigures::ProgramEnvironment(home_.path(), bus_.Address()));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process_.start(program, {});
    if (!process_.waitForStarted(10000)) qFatal("the program did not start");

    // Calls every 20 ms; the first answer ends the start-up, then the gaps between answers count.
    qint64 lastAnswer = -1;
    qint64 longest = 0;
    bool cooperating = false;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      auto* watcher = new QDBusPendingCallWatcher(
          bus_.Connection().asyncCall(benchfigures::SuiteCall(QStringLiteral("GetVersion")), 60000));
      QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&, watcher] {
        watcher->deleteLater();
        if (watcher->isError()) return;
        const qint64 now = clock.elapsed();
        if (lastAnswer < 0) f.firstAnswerMs = static_cast<double>(now);
        if (lastAnswer >= 0) longest = std::max(longest, now - lastAnswer);
        lastAnswer = now;
        if (!cooperating) {
          cooperating = true;
          QDBusMessage on = benchfigures::SuiteCall(QStringLiteral("SetCooperation"));
          on.setArguments({true});
          bus_.Connection().asyncCall(on, 60000);
        }
      });
    });
    ticker.start();
    while (lastAnswer < 0 && clock.elapsed() < 120000 && process_.state() == QProcess::Running) Spin(5);
    if (lastAnswer < 0) std::fprintf(stderr, "no answer: state %d\n", static_cast<int>(process_.state()));
    const qint64 until = clock.elapsed() + watchMs;
    while (clock.elapsed() < until) Spin(20);
    ticker.stop();
    f.longestGapMs = static_cast<double>(longest);

    QElapsedTimer term;
    term.start();
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (process_.waitForFinished(60000)) f.sigtermMs = static_cast<double>(term.elapsed());
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(10000);
    }
    return f;
  }

 private:
  QTemporaryDir home_;
  testsupport::PrivateBus bus_;
  std::vector<std::unique_ptr<testsupport::FakeBusService>> silent_;
  std::unique_ptr<testsupport::FakeMprisPlayer> player_;
  QProcess process_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  struct Case {
    const char* name;
    int silent;
    qsizetype title;
  } cases[] = {{"0 silent players", 0, 0},
               {"3 silent players", 3, 0},
               {"100 silent players", 100, 0},
               {"10 MB title", 0, 10 * 1024 * 1024}};
  std::printf("%-20s %16s %22s %12s\n", "case", "first answer ms", "longest gap ms (8 s)", "SIGTERM ms");
  for (const Case& c : cases) {
    Run run(c.silent, c.title);
    const Figures f = run.Measure(8000);
    std::printf("%-20s %16.0f %22.0f %12.0f\n", c.name, f.firstAnswerMs, f.longestGapMs, f.sigtermMs);
    std::fflush(stdout);
  }
  return 0;
}
