// The road of one download as a script sends it: the program started as a user starts it, on a private
// bus, with a player playing a song whose file lies in the home, and a user whose downloads go into the
// playing track without a question. QueueDownload hands the program a page; the figure is the time from
// the call to the lyrics in the track's file, and whether they arrived.
//
// bench/road_crossings.py runs it on a program built with QV_ROAD_TRACE, which records its own calls on
// that road (the variables QV_BENCH_ROAD_TRACE, _FROM and _TO are handed to the program as QV_ROAD_*).
//
//   QT_QPA_PLATFORM=offscreen build-bench/bench/road_bench
//   QV_BENCH_PROGRAM replaces the program measured.

#include <benchmark/benchmark.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "BenchFigures.h"
#include "support/AudioFixtures.h"
#include "support/FakeMprisPlayer.h"
#include "support/HttpFixtureServer.h"
#include "support/PrivateBus.h"
#include "trackfile/TrackFile.h"

namespace {

namespace audio = testsupport::audio;

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void BM_QueueDownloadIntoTrack(benchmark::State& state) {
  QTemporaryDir home;
  benchfigures::PrepareHome(home.path(),
                            "itunes_autoExec\tTrue\nitunes_confirmBeforeApplying\tFalse\n"
                            "other_disableAutoExecOnUnknownSite\tFalse\n");
  const QString track =
      audio::WriteFile(home.path(), QStringLiteral("Night.mp3"),
                       audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 64) + audio::MpegAudio());
  const QString url = QUrl::fromLocalFile(track).toString();
  testsupport::HttpFixtureServer site;
  site.Route("/song.html", testsupport::HttpReply::Page(
                               "<html><head><title>Night</title></head><body>words of the night</body></html>"));
  testsupport::PrivateBus bus;
  testsupport::FakeMprisPlayer player(bus);
  player.SetTrack(QStringLiteral("Playing"), {{QStringLiteral("xesam:title"), QStringLiteral("Night")},
                                              {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist")}},
                                              {QStringLiteral("mpris:trackid"), QStringLiteral("/bench/night")},
                                              {QStringLiteral("xesam:url"), url}});

  QProcessEnvironment env = benchfigures::ProgramEnvironment(home.path(), bus.Address());
  for (const char* name : {"TRACE", "FROM", "TO"}) {
    const QString from = QStringLiteral("QV_BENCH_ROAD_") + QLatin1String(name);
    if (qEnvironmentVariableIsSet(from.toLatin1().constData()))
      env.insert(QStringLiteral("QV_ROAD_") + QLatin1String(name), qEnvironmentVariable(from.toLatin1().constData()));
  }
  const auto written = [&] { return trackfile::TagLibLyricsStore().Read(url).lyrics.contains(u"words of the night"); };

  for (auto _ : state) {
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(qEnvironmentVariable("QV_BENCH_PROGRAM", QStringLiteral(QV_PROGRAM_PATH)), {});
    if (!program.waitForStarted(10000)) qFatal("the program did not start");
    QElapsedTimer clock;
    clock.start();
    while (bus.Connection().call(benchfigures::SuiteCall(QStringLiteral("GetVersion")), QDBus::Block, 1000).type() !=
           QDBusMessage::ReplyMessage) {
      if (clock.elapsed() > 120000) qFatal("the program did not answer");
      Spin(20);
    }
    // The player's answer about its track is in and the start-up's warm-up has run.
    Spin(3000);
    QDBusMessage queue = benchfigures::SuiteCall(QStringLiteral("QueueDownload"));
    queue.setArguments({site.Url(QStringLiteral("/song.html"))});
    clock.restart();
    bus.Connection().call(queue, QDBus::Block, 10000);
    while (!written() && clock.elapsed() < 120000) Spin(2);
    const double ms = clock.nsecsElapsed() / 1e6;
    state.SetIterationTime(ms / 1000);
    state.counters["written"] = written();
    state.counters["queue_to_track_ms"] = ms;
    // The record of the calls is written once the write has returned.
    const QString trace = env.value(QStringLiteral("QV_ROAD_TRACE"));
    while (!trace.isEmpty() && !QFile::exists(trace) && clock.elapsed() < 120000) Spin(20);
    Spin(500);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(30000)) program.kill();
  }
}
BENCHMARK(BM_QueueDownloadIntoTrack)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
