// The program as a user starts it: the time from its start to its first call answered on the session
// bus (the name is taken early and calls are held until the start-up has ended, so the name alone says
// little), its resident memory after start, and its peak after 50 downloads of loopback pages queued
// over the bus. Side by side with the floor, a bare Qt window with text linked with the program's
// libraries, taking a bus name and answering a call (bench/floor/bare_window.cpp), started
// in turn with it on the same private bus and temporary home; the figures are medians of rounds, and
// the ratio is the median of each round's ratio.
//
//   ./scripts/build --bench
//   QT_QPA_PLATFORM=offscreen build-bench/bench/startup_bench
//   QV_BENCH_BEFORE=/path/to/an/older/quavero adds that build to the comparison; QV_BENCH_PROGRAM
//   replaces the program measured (default: this tree's build); QV_BENCH_ROUNDS sets the rounds (15).
//
// The time to the first drawing is taken on an X display with no window manager, through the X server's
// Damage extension: the first change to the contents of a top-level window made after the start.
//   xvfb-run -s "-screen 0 1280x1024x24" build-bench/bench/startup_bench --benchmark_filter=Drawing

#include <benchmark/benchmark.h>
#include <signal.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#ifdef QV_HAVE_XCB_DAMAGE
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#endif

#include "BenchFigures.h"
#include "support/HttpFixtureServer.h"
#include "util/modVersion.h"

namespace {

using benchfigures::Median;
using benchfigures::StatusKb;

const QString kName = QStringLiteral("app.quavero.Quavero");
const QString kFloorName = QStringLiteral("app.quavero.BenchFloor");

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A session bus of the benchmark's own and a home where this version's agreement is accepted and the
// tutorial done, so the program starts straight to its windows.
class Stage {
 public:
  Stage() {
    QDir(home_.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home_.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(home_.path()).mkpath(QStringLiteral("bus"));
    const QString config = home_.filePath(QStringLiteral("bus.conf"));
    QFile c(config);
    if (!c.open(QIODevice::WriteOnly)) qFatal("cannot write the bus configuration");
    c.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                           "<allow own=\"*\"/></policy>"
                           "</busconfig>\n")
                .arg(home_.filePath(QStringLiteral("bus")))
                .toUtf8());
    c.close();
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000)) qFatal("dbus-daemon did not start");
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("bench")));
    if (!bus_->isConnected()) qFatal("cannot reach the private bus");
    modVersion::Initialize();
    const QString prefs = home_.filePath(QStringLiteral(".config/Quavero/Quavero/preferences.quavero"));
    QDir().mkpath(QFileInfo(prefs).path());
    QFile p(prefs);
    if (!p.open(QIODevice::WriteOnly)) qFatal("cannot write the preferences");
    p.write("# Quavero 2.0 Preferences File\n\nsystem_environment\tLinux\nsystem_licence\tTrue\nsystem_version\t" +
            QByteArray::number(modVersion::IVersion()) + "\nsystem_firstRun\tFalse\n");
  }
  ~Stage() {
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }

  QDBusConnection& Bus() { return *bus_; }

  // The contenders' platform plug-in: offscreen, unless a drawing on a display is measured.
  QString platform = QStringLiteral("offscreen");

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "http_proxy", "https_proxy",
                             "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "QUAVERO_SERVICES"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return env;
  }

  // Starts the command and waits for it to take `name`: the milliseconds it took, or -1. With
  // `answered`, then also waits for that to return, and sets it to the milliseconds since the start.
  double Start(QProcess& p, const QString& program, const QStringList& arguments, const QString& name,
               const std::function<double(const QElapsedTimer&)>& answered = nullptr, double* answeredMs = nullptr) {
    QDBusServiceWatcher watcher(name, *bus_, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QElapsedTimer clock;
    double ms = -1;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, [&] {
      ms = clock.nsecsElapsed() / 1e6;
      loop.quit();
    });
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    p.setProcessEnvironment(Environment());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    clock.start();
    p.start(program, arguments);
    loop.exec();
    if (ms >= 0 && answered) *answeredMs = answered(clock);
    return ms;
  }

  static void Stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    if (!p.waitForFinished(20000)) {
      p.kill();
      p.waitForFinished(5000);
    }
  }

 private:
  QTemporaryDir home_;
  QProcess daemon_;
  QString address_;
  std::unique_ptr<QDBusConnection> bus_;
};

struct Contender {
  QString label;
  QString program;
  QStringList arguments;
  QString name;
  // A call the contender answers from its event loop.
  QString path;
  QString interface;
  QString method;
};

// Calls the contender's method until one returns a valid answer: the milliseconds since `clock`
// started, or -1 when none came within a minute.
double Answered(QDBusConnection& bus, const Contender& c, const QElapsedTimer& clock) {
  while (clock.elapsed() < 60000) {
    QDBusPendingCall call = bus.asyncCall(QDBusMessage::createMethodCall(c.name, c.path, c.interface, c.method));
    call.waitForFinished();
    if (!call.isError()) return clock.nsecsElapsed() / 1e6;
    Spin(1);
  }
  return -1;
}

QList<Contender> Contenders(bool withFloor) {
  QList<Contender> list;
  const QString ours[] = {QStringLiteral("/app/quavero/Quavero"), QStringLiteral("app.quavero.Quavero1"),
                          QStringLiteral("GetVersion")};
  if (withFloor)
    list.append({QStringLiteral("floor"),
                 QStringLiteral(QV_FLOOR_PATH),
                 {kFloorName},
                 kFloorName,
                 QStringLiteral("/bench"),
                 kFloorName,
                 QStringLiteral("Ping")});
  const QString program = qEnvironmentVariable("QV_BENCH_PROGRAM", QStringLiteral(QV_PROGRAM_PATH));
  list.append({QStringLiteral("program"), program, {}, kName, ours[0], ours[1], ours[2]});
  const QString before = qEnvironmentVariable("QV_BENCH_BEFORE");
  if (!before.isEmpty()) list.append({QStringLiteral("before"), before, {}, kName, ours[0], ours[1], ours[2]});
  return list;
}

// Each contender started in turn, round after round, after one start each to warm the caches: the time
// to its first call answered (and to its bus name), and its resident memory a second later.
void BM_StartUpToFirstCallAnswered(benchmark::State& state) {
  Stage stage;
  const QList<Contender> contenders = Contenders(true);
  const int rounds =
      qEnvironmentVariableIntValue("QV_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("QV_BENCH_ROUNDS") : 15;
  std::map<QString, std::vector<double>> ms, answerMs, rss, ratio, answerRatio;
  for (auto _ : state) {
    for (int round = -1; round < rounds; ++round) {
      double floorMs = 0;
      double floorAnswer = 0;
      for (const Contender& c : contenders) {
        QProcess p;
        double answer = -1;
        const double t = stage.Start(
            p, c.program, c.arguments, c.name,
            [&](const QElapsedTimer& clock) { return Answered(stage.Bus(), c, clock); }, &answer);
        if (t < 0) qFatal("%s did not take its bus name", qPrintable(c.program));
        if (answer < 0) qFatal("%s did not answer on the bus", qPrintable(c.program));
        Spin(1000);
        const double kb = StatusKb(p.processId(), "VmRSS:");
        Stage::Stop(p);
        if (round < 0) continue;
        ms[c.label].push_back(t);
        answerMs[c.label].push_back(answer);
        rss[c.label].push_back(kb / 1024);
        if (c.label == u"floor") {
          floorMs = t;
          floorAnswer = answer;
        } else {
          ratio[c.label].push_back(t / floorMs);
          answerRatio[c.label].push_back(answer / floorAnswer);
        }
      }
    }
    state.SetIterationTime(Median(answerMs[QStringLiteral("program")]) / 1000);
  }
  for (const Contender& c : contenders) {
    const std::string label = c.label.toStdString();
    state.counters[label + "_name_ms"] = Median(ms[c.label]);
    state.counters[label + "_answered_ms"] = Median(answerMs[c.label]);
    state.counters[label + "_rss_MB"] = Median(rss[c.label]);
    if (c.label != u"floor") {
      state.counters[label + "_name_x_floor"] = Median(ratio[c.label]);
      state.counters[label + "_answered_x_floor"] = Median(answerRatio[c.label]);
    }
  }
}
BENCHMARK(BM_StartUpToFirstCallAnswered)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_XCB_DAMAGE
// Watches the display for the first drawing in a top-level window made since Arm.
class FirstDrawing {
 public:
  FirstDrawing() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) qFatal("cannot open the X display");
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (!damage || !damage->present) qFatal("the X server has no Damage extension");
    damageNotify_ = uint8_t(damage->first_event + XCB_DAMAGE_NOTIFY);
    free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }
  ~FirstDrawing() { xcb_disconnect(connection_); }

  // Forgets the windows seen so far and what they drew.
  void Arm() {
    xcb_aux_sync();
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) free(e);
    windows_.clear();
  }

  // The milliseconds since `clock` started at the first drawing in a window made since Arm, or -1 when
  // none came within a minute. Each new window is watched from its creation, before it can draw.
  double Wait(const QElapsedTimer& clock) {
    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (clock.elapsed() < 60000) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
          const xcb_window_t window = reinterpret_cast<xcb_create_notify_event_t*>(e)->window;
          windows_.insert(window);
          xcb_damage_create(connection_, xcb_generate_id(connection_), window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
          xcb_flush(connection_);
        } else if (type == damageNotify_ && windows_.count(reinterpret_cast<xcb_damage_notify_event_t*>(e)->drawable)) {
          free(e);
          return clock.nsecsElapsed() / 1e6;
        }
        free(e);
      }
      poll(&fd, 1, 50);
    }
    return -1;
  }

 private:
  void xcb_aux_sync() { free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  xcb_connection_t* connection_ = nullptr;
  uint8_t damageNotify_ = 0;
  std::set<xcb_window_t> windows_;
};
#endif

// The floor and the program started in turn on an X display, round after round after one start each to
// warm the caches: the time to the first drawing in one of their windows.
void BM_StartUpToFirstDrawing(benchmark::State& state) {
#ifndef QV_HAVE_XCB_DAMAGE
  state.SkipWithError("built without xcb-damage (libxcb-damage0-dev)");
  return;
#else
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("needs an X display with no window manager: run it under xvfb-run");
    return;
  }
  Stage stage;
  stage.platform = QStringLiteral("xcb");
  FirstDrawing drawing;
  const QList<Contender> contenders = Contenders(true);
  const int rounds =
      qEnvironmentVariableIntValue("QV_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("QV_BENCH_ROUNDS") : 15;
  std::map<QString, std::vector<double>> drawnMs, ratio;
  for (auto _ : state) {
    for (int round = -1; round < rounds; ++round) {
      double floorMs = 0;
      for (const Contender& c : contenders) {
        QProcess p;
        p.setProcessEnvironment(stage.Environment());
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        drawing.Arm();
        QElapsedTimer clock;
        clock.start();
        p.start(c.program, c.arguments);
        const double drawn = drawing.Wait(clock);
        if (drawn < 0) qFatal("%s drew nothing", qPrintable(c.program));
        // Its start-up ends before the next contender starts.
        if (Answered(stage.Bus(), c, clock) < 0) qFatal("%s did not answer on the bus", qPrintable(c.program));
        Spin(500);
        Stage::Stop(p);
        Spin(100);
        if (round < 0) continue;
        drawnMs[c.label].push_back(drawn);
        if (c.label == u"floor")
          floorMs = drawn;
        else
          ratio[c.label].push_back(drawn / floorMs);
      }
    }
    state.SetIterationTime(Median(drawnMs[QStringLiteral("program")]) / 1000);
  }
  for (const Contender& c : contenders) {
    const std::string label = c.label.toStdString();
    state.counters[label + "_drawn_ms"] = Median(drawnMs[c.label]);
    if (c.label != u"floor") state.counters[label + "_drawn_x_floor"] = Median(ratio[c.label]);
  }
#endif
}
BENCHMARK(BM_StartUpToFirstDrawing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 50 addresses of loopback pages queued over the bus, one after another as each is shown; the peak
// resident memory when the last one is in.
void BM_PeakAfterFiftyDownloads(benchmark::State& state) {
  constexpr int kDownloads = 50;
  Stage stage;
  testsupport::HttpFixtureServer site;
  for (int i = 1; i <= kDownloads; ++i)
    site.Route(QStringLiteral("/song%1.html").arg(i).toUtf8(),
               testsupport::HttpReply::Page(
                   QStringLiteral("<html><head><meta charset=\"utf-8\"><title>夜の歌 %1</title></head>"
                                  "<body>line one %1<br>line two %1</body></html>")
                       .arg(i)
                       .toUtf8()));
  for (auto _ : state) {
    for (const Contender& c : Contenders(false)) {
      QProcess p;
      if (stage.Start(p, c.program, c.arguments, c.name) < 0)
        qFatal("%s did not take its bus name", qPrintable(c.program));
      QElapsedTimer clock;
      clock.start();
      for (int i = 1; i <= kDownloads; ++i) {
        const QString marker = QStringLiteral("line one %1").arg(i);
        auto queue =
            QDBusMessage::createMethodCall(kName, QStringLiteral("/app/quavero/Quavero"),
                                           QStringLiteral("app.quavero.Quavero1"), QStringLiteral("QueueDownload"));
        queue << site.Url(QStringLiteral("/song%1.html").arg(i));
        QDBusPendingCall sent = stage.Bus().asyncCall(queue);
        for (;;) {
          Spin(20);
          auto text =
              QDBusMessage::createMethodCall(kName, QStringLiteral("/app/quavero/Quavero"),
                                             QStringLiteral("app.quavero.Quavero1"), QStringLiteral("GetLyricsText"));
          text << false << false << true << false;
          QDBusPendingReply<QString> reply = stage.Bus().asyncCall(text);
          while (!reply.isFinished()) Spin(5);
          if (reply.isValid() && reply.value().contains(marker)) break;
          if (clock.elapsed() > 600000) qFatal("the downloads did not end within 10 minutes");
        }
      }
      state.counters[c.label.toStdString() + "_peak_MB"] = StatusKb(p.processId(), "VmHWM:") / 1024;
      state.counters[c.label.toStdString() + "_s"] = clock.elapsed() / 1000.0;
      Stage::Stop(p);
    }
  }
}
BENCHMARK(BM_PeakAfterFiftyDownloads)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
