// What a share whose server stopped answering costs the rest of the program, measured from outside on
// the program as a user starts it, on a private bus, with a player and a page that the program downloads
// and writes into the playing track without a question:
//   - a local track's time to "set" (the page served to the lyrics in the track's file), with nothing
//     hanging (the floor), and while a share hangs on which an earlier run's write in place was cut off,
//     so that the start's settling waits on it;
//   - the program's threads and CPU time over a hang of QV_BENCH_HANG_S seconds (120) while the player
//     names another song of the share every second, as a user skipping through an album does.
// Each case runs QV_BENCH_ROUNDS times (3); medians with their spread. Needs bindfs, FUSE and the
// administrator.
//
//   ./scripts/build --bench && QT_QPA_PLATFORM=offscreen build-bench/bench/hanging_share_bench
//   QV_BENCH_PROGRAM replaces the program measured (an older build, say); QV_BENCH_CASES measures only the
//   cases whose name holds it.

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchFigures.h"
#include "support/AudioFixtures.h"
#include "support/CutOffWrite.h"
#include "support/FakeMprisPlayer.h"
#include "support/FuseMount.h"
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

QByteArray Song(const QString& title) {
  return audio::Id3Tag(3, {{"TIT2", audio::Id3Text(title)}}, 64) + audio::MpegAudio().repeated(400);  // 1 MB
}

int Threads(qint64 pid) {
  return int(QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

enum class Kind { LocalAlone, LocalBesideAHang, SkippingThroughAHang };

struct Figures {
  double setMs = -1;  // -1: never within the limit
  double threadsBefore = 0;
  double threadsAfter = 0;
  double cpuMs = 0;
};

class Run {
 public:
  explicit Run(Kind kind) : kind_(kind) {
    benchfigures::PrepareHome(home_.path(),
                              "itunes_autoExec\tTrue\nitunes_confirmBeforeApplying\tFalse\n"
                              "other_disableAutoExecOnUnknownSite\tFalse\n");
    site_.Route("/song.html", testsupport::HttpReply::Page(
                                  "<html><head><title>Night</title></head><body>words of the night</body></html>"));
    QDir().mkpath(home_.filePath(QStringLiteral("music")));
    local_ = audio::WriteFile(home_.filePath(QStringLiteral("music")), QStringLiteral("Night.mp3"), Song("Night"));
    served_ = home_.filePath(QStringLiteral("nas-data"));
    QDir().mkpath(served_);
    for (int i = 0; i < 200; ++i)
      audio::WriteFile(served_, QStringLiteral("Song%1.mp3").arg(i), Song(QStringLiteral("Song%1").arg(i)));
    nas_ = std::make_unique<testsupport::FuseMount>(served_, home_.filePath(QStringLiteral("nas")));
    if (!nas_->Mounted()) qFatal("no FUSE mount here (bindfs and the administrator)");
    if (kind == Kind::LocalBesideAHang) {
      // An earlier run's write in place into a song of the share, cut off.
      const QString journal = home_.filePath(QStringLiteral(".local/share/Quavero/Quavero/journal"));
      trackfile::SetJournalFolder(journal);
      if (!testsupport::CutOffWriteInPlace(Shared(0), Song("Song0 with lyrics"), 64 * 1024))
        qFatal("the write was not cut off");
      trackfile::SetJournalFolder(QString());
    }
    player_ = std::make_unique<testsupport::FakeMprisPlayer>(bus_);
  }
  ~Run() {
    if (nas_) nas_->Answer();
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(30000);
    }
  }

  Figures Measure(int hangSeconds) {
    Figures f;
    if (kind_ == Kind::LocalBesideAHang) nas_->Hang();
    Start();
    QElapsedTimer clock;
    clock.start();
    while (!Answers() && clock.elapsed() < 60000) Spin(20);
    if (kind_ == Kind::SkippingThroughAHang) {
      // The program follows the player.
      QDBusMessage follow = benchfigures::SuiteCall(QStringLiteral("SetCooperation"));
      follow.setArguments({true});
      bus_.Connection().call(follow, QDBus::Block, 10000);
      Play(Shared(0), QStringLiteral("Song0"));
      Spin(1500);
      nas_->Hang();
      Spin(1500);  // what the kernel keeps of the files' attributes runs out
      Play(Shared(1), QStringLiteral("Song1"));
      Spin(1000);
      f.threadsBefore = Threads(process_.processId());
      const double cpu = benchfigures::CpuMs(process_.processId());
      for (int i = 2; i < hangSeconds + 2; ++i) {
        Play(Shared(i % 200), QStringLiteral("Song%1").arg(i % 200));
        Spin(1000);
      }
      f.threadsAfter = Threads(process_.processId());
      f.cpuMs = benchfigures::CpuMs(process_.processId()) - cpu;
      return f;
    }
    Play(local_, QStringLiteral("Night"));
    Spin(1500);
    QDBusMessage queue = benchfigures::SuiteCall(QStringLiteral("QueueDownload"));
    queue.setArguments({site_.Url(QStringLiteral("/song.html"))});
    bus_.Connection().call(queue, QDBus::Block, 10000);
    while (site_.Requests().isEmpty() && clock.elapsed() < 120000) Spin(2);
    QElapsedTimer set;
    set.start();
    while (set.elapsed() < 30000) {
      if (trackfile::TagLibLyricsStore().Read(QUrl::fromLocalFile(local_).toString()).lyrics.startsWith(u"words")) {
        f.setMs = static_cast<double>(set.elapsed());
        break;
      }
      Spin(5);
    }
    return f;
  }

 private:
  QString Shared(int i) const { return home_.filePath(QStringLiteral("nas/Song%1.mp3").arg(i)); }
  void Play(const QString& path, const QString& title) {
    QVariantMap metadata;
    metadata.insert(QStringLiteral("xesam:title"), title);
    metadata.insert(QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist")});
    metadata.insert(QStringLiteral("mpris:trackid"), QString(QStringLiteral("/bench/") + QString::number(++played_)));
    metadata.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString());
    player_->SetTrack(QStringLiteral("Playing"), metadata);
  }
  void Start() {
    const QString program = qEnvironmentVariable("QV_BENCH_PROGRAM", QStringLiteral(QV_PROGRAM_PATH));
    process_.setProcessEnvironment(benchfigures::ProgramEnvironment(home_.path(), bus_.Address()));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, {});
    if (!process_.waitForStarted(10000)) qFatal("the program did not start");
  }
  bool Answers() {
    return bus_.Connection().call(benchfigures::SuiteCall(QStringLiteral("GetVersion")), QDBus::Block, 1000).type() ==
           QDBusMessage::ReplyMessage;
  }

  Kind kind_;
  QTemporaryDir home_;
  QString local_;
  QString served_;
  int played_ = 0;
  std::unique_ptr<testsupport::FuseMount> nas_;
  testsupport::PrivateBus bus_;
  testsupport::HttpFixtureServer site_;
  std::unique_ptr<testsupport::FakeMprisPlayer> player_;
  QProcess process_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds =
      qEnvironmentVariableIntValue("QV_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("QV_BENCH_ROUNDS") : 3;
  const int hang =
      qEnvironmentVariableIntValue("QV_BENCH_HANG_S") > 0 ? qEnvironmentVariableIntValue("QV_BENCH_HANG_S") : 120;
  const QString only = qEnvironmentVariable("QV_BENCH_CASES");
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {
      {"local write, nothing hangs", Kind::LocalAlone},
      {"local write, a share hangs with a cut-off write", Kind::LocalBesideAHang},
      {"a share hangs, a new song of it named each second", Kind::SkippingThroughAHang},
  };
  std::printf("%d rounds, a hang of %d s; medians (min-max)\n", rounds, hang);
  std::printf("%-52s %-22s %-22s %-22s %s\n", "case", "to set, ms", "threads before", "threads after",
              "CPU over the hang, ms");
  for (const auto& c : cases) {
    if (!only.isEmpty() && !QString::fromUtf8(c.name).contains(only)) continue;
    std::vector<double> set, before, after, cpu;
    for (int round = 0; round < rounds; ++round) {
      Run run(c.kind);
      const Figures f = run.Measure(hang);
      if (c.kind == Kind::SkippingThroughAHang) {
        before.push_back(f.threadsBefore);
        after.push_back(f.threadsAfter);
        cpu.push_back(f.cpuMs);
      } else {
        set.push_back(f.setMs);
      }
    }
    std::printf("%-52s %-22s %-22s %-22s %s\n", c.name,
                qPrintable(benchfigures::Spread(set, QStringLiteral("never (30 s)"))),
                qPrintable(benchfigures::Spread(before)), qPrintable(benchfigures::Spread(after)),
                qPrintable(benchfigures::Spread(cpu)));
    std::fflush(stdout);
  }
  return 0;
}
