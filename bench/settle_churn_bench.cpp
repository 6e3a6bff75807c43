// The CPU the program spends while disks come and go and the journal keeps a cut-off write whose track is
// not found, in a folder that holds copies of the song of a fitting size: each mount or unmount settles the
// journal again. Measured from outside on the program as a user starts it, on a private bus: its CPU time
// (the kernel's per-thread run time) over QV_BENCH_SECONDS (30) of QV_BENCH_BINDS (100) bind mounts made
// and then removed, again and again with QV_BENCH_CHURN_MS (0) between rounds, as a script that binds
// folders does, once the start-up's own settling has ended; beside it the same churn with an empty journal
// (the floor). QV_BENCH_BINDS=1 QV_BENCH_CHURN_MS=500 is a disk that comes and goes twice a second. Each case runs
// QV_BENCH_ROUNDS times (3); medians with their spread, and the CPU the start-up's own settling took.
//
//   ./scripts/build --bench && build-bench/bench/settle_churn_bench      (as the administrator: mounts)
//   QV_BENCH_PROGRAM replaces the program measured (an older build, say); QV_BENCH_TRACK_MB the size of the
//   track and of each copy (100), QV_BENCH_COPIES how many copies (40); QV_BENCH_LIBRARY a folder to keep
//   the copies in between runs (made when missing), else a temporary one.

#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchFigures.h"
#include "support/CutOffWrite.h"
#include "support/PrivateBus.h"
#include "trackfile/TrackFile.h"

namespace {

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

int Setting(const char* name, int fallback) {
  const int value = qEnvironmentVariableIntValue(name);
  return value > 0 ? value : fallback;
}

// A song of `megabytes`: a tag, then filler that differs from megabyte to megabyte.
QByteArray Song(qint64 megabytes, const QByteArray& tag) {
  QByteArray song = "ID3\x03" + QByteArray(6, '\0') + tag;
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (qint64 m = 0; m < megabytes; ++m) {
    for (qsizetype i = 0; i < block.size(); ++i) block[i] = char((i * 131 + m * 7) >> 3);
    song += block;
  }
  return song;
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) qFatal("cannot write");
}

// The library folder: `copies` copies of the old song (made once, so that they are old by the time the
// program reads them).
void MakeLibrary(const QString& folder, const QByteArray& old, int copies) {
  QDir().mkpath(folder);
  for (int i = 0; i < copies; ++i) {
    const QString copy = QDir(folder).filePath(QStringLiteral("copy %1.mp3").arg(i));
    if (QFileInfo(copy).size() != old.size()) Write(copy, old);
  }
}

// A write in place into the song at `folder`/Night.mp3 cut off by a kill, recorded in the journal of the
// home as an ended run's; then the track moved out of its folder: the entry is kept, and every settling
// looks through the folder for it.
void CutOffAndMoveAway(const QString& home, const QString& folder, const QByteArray& old, const QByteArray& fresh) {
  const QString track = QDir(folder).filePath(QStringLiteral("Night.mp3"));
  Write(track, old);
  const QString journal = home + QStringLiteral("/.local/share/Quavero/Quavero/journal");
  if (trackfile::SetJournalFolder(journal).state == trackfile::FolderState::Unusable) qFatal("no journal");
  if (!testsupport::CutOffWriteInPlace(track, fresh, old.size() / 2)) qFatal("the write was not cut off");
  trackfile::SetJournalFolder(QString());
  if (!QFile::rename(track, home + QStringLiteral("/Night (moved).mp3"))) qFatal("cannot move the track");
}

// What is left of a round in the library: the new version beside the track.
void ClearLibrary(const QString& folder) {
  for (const QString& name : QDir(folder).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden))
    QFile::remove(QDir(folder).filePath(name));
}

// The CPU time of the whole process so far, in ms, threads that have ended included (utime and stime of
// /proc/PID/stat, in clock ticks): the file work runs on threads that end when it does.
double ProcessCpuMs(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray stat = f.readAll();
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

struct Cpu {
  double start = 0;  // from the start to the end of its settling
  double churn = 0;  // over the mounts and unmounts
};

// The program's CPU time, in ms, through its start and over the churn.
Cpu Round(const QString& program, bool kept, const QString& library, const QByteArray& old, const QByteArray& fresh,
          int seconds, int binds, int churnMs) {
  QTemporaryDir home;
  benchfigures::PrepareHome(home.path(), QByteArray());
  if (kept) CutOffAndMoveAway(home.path(), library, old, fresh);
  testsupport::PrivateBus bus;
  if (!bus.IsUp()) qFatal("no bus");
  QProcess p;
  p.setProcessEnvironment(benchfigures::ProgramEnvironment(home.path(), bus.Address()));
  p.start(program, {});
  if (!p.waitForStarted(10000)) qFatal("the program did not start");
  QElapsedTimer started;
  started.start();
  while (!bus.Connection().interface()->isServiceRegistered(QStringLiteral("app.quavero.Quavero")) &&
         started.elapsed() < 60000)
    Spin(50);
  // The start-up's own settling has ended once the program rests for a second.
  for (double before = -1, now = ProcessCpuMs(p.processId()); now - before > 20;
       before = now, now = ProcessCpuMs(p.processId()))
    Spin(1000);
  const QByteArray bound = QFile::encodeName(home.filePath(QStringLiteral("bound")));
  QDir().mkpath(QFile::decodeName(bound));
  QList<QByteArray> points;
  for (int i = 0; i < binds; ++i) {
    points << QFile::encodeName(home.filePath(QStringLiteral("churn/%1").arg(i)));
    QDir().mkpath(QFile::decodeName(points.last()));
  }
  Cpu cpu;
  cpu.start = ProcessCpuMs(p.processId());
  QElapsedTimer churn;
  churn.start();
  while (churn.elapsed() < seconds * 1000) {
    for (const QByteArray& point : points) ::mount(bound.constData(), point.constData(), nullptr, MS_BIND, nullptr);
    Spin(churnMs / 2);
    for (const QByteArray& point : points) ::umount2(point.constData(), MNT_DETACH);
    Spin(std::max(1, churnMs / 2));
  }
  cpu.churn = ProcessCpuMs(p.processId()) - cpu.start;
  p.kill();
  p.waitForFinished(10000);
  if (kept) ClearLibrary(library);
  return cpu;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (::geteuid() != 0) {
    std::printf("mounts need the administrator\n");
    return 1;
  }
  const QString program = qEnvironmentVariableIsSet("QV_BENCH_PROGRAM") ? qEnvironmentVariable("QV_BENCH_PROGRAM")
                                                                        : QStringLiteral(QV_PROGRAM_PATH);
  const int rounds = Setting("QV_BENCH_ROUNDS", 3);
  const int seconds = Setting("QV_BENCH_SECONDS", 30);
  const int binds = Setting("QV_BENCH_BINDS", 100);
  const int churnMs =
      qEnvironmentVariableIsSet("QV_BENCH_CHURN_MS") ? qEnvironmentVariableIntValue("QV_BENCH_CHURN_MS") : 0;
  const int megabytes = Setting("QV_BENCH_TRACK_MB", 100);
  const int copies = Setting("QV_BENCH_COPIES", 40);
  QTemporaryDir scratch;
  const QString library = qEnvironmentVariableIsSet("QV_BENCH_LIBRARY") ? qEnvironmentVariable("QV_BENCH_LIBRARY")
                                                                        : scratch.filePath(QStringLiteral("library"));
  const QByteArray old = Song(megabytes, "TIT2 Night");
  const QByteArray fresh = Song(megabytes, "TIT2 Night USLT words of the night");
  MakeLibrary(library, old, copies);
  std::printf(
      "%s\n%d s of %d bind mounts made and removed, %d ms between rounds; %d copies of %d MB; %d rounds; CPU "
      "ms, median (min-max)\n",
      qPrintable(program), seconds, binds, churnMs, copies, megabytes, rounds);
  std::printf("%-44s %-22s %s\n", "", "start", "churn");
  const auto figure = [](std::vector<double> v) {
    return QString::asprintf("%.0f (%.0f-%.0f)", benchfigures::Median(v), *std::min_element(v.begin(), v.end()),
                             *std::max_element(v.begin(), v.end()));
  };
  for (const bool kept : {false, true}) {
    std::vector<double> start;
    std::vector<double> churn;
    for (int r = 0; r < rounds; ++r) {
      const Cpu cpu = Round(program, kept, library, old, fresh, seconds, binds, churnMs);
      start.push_back(cpu.start);
      churn.push_back(cpu.churn);
    }
    std::printf("%-44s %-22s %s\n", kept ? "a write kept, its folder with the copies" : "empty journal",
                qPrintable(figure(start)), qPrintable(figure(churn)));
    std::fflush(stdout);
  }
  return 0;
}
