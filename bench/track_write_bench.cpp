// Writes into large tracks and into a track whose file hangs, measured from outside on the program as a
// user starts it, on a private bus, with a player that plays the track and a page that the program
// downloads and writes into it without a question:
//   - the longest gap between answers to calls made every 20 ms, from the page served to the write's end
//     (or over 20 s for a file that hangs), and how long the write took;
//   - the time a SIGTERM takes to end the program, sent 1 s after the page was served or 0, 0.1, 0.15 or
//     0.8 s into the write in place of a track with a second link (once the journal records it), whether the
//     preferences were written, and what the track is the moment the program has ended; the same for Ctrl+Q
//     typed into the real window (under Xvfb, with xdotool) 0.1 s into the write in place;
//   - for a track on a FUSE mount whose server stops answering (bindfs, stopped), 3 s into the write: how
//     long a menu takes to open (Alt+F in the window), and how long Ctrl+Q takes to give the bus name back
//     and to end the program;
//   - whether the track afterwards is the old one or the new one, whole (its audio compared byte for
//     byte), and keeps its second hard link;
//   - for a whole write, with a tag that grows (the audio moves) or fits its padding (the audio keeps its
//     place), its floor in the same round, made just before the write and again just after it, their mean
//     set beside it, so that a machine busy with other work weighs on both alike: the synced copies the
//     write makes of the track's size, done by hand (cp, then sync of the copy): one for a track with one
//     link (the new version, renamed over it) or whose tag fits (the new version; the undo file and the
//     write into the track hold only the tag), three for one with a second link whose tag grows (the new
//     version, the undo file, the new version over the track); and what the program read and wrote meanwhile
//     (/proc/PID/io: rchar and wchar, all that came through its reads, writes and kernel copies, and
//     read_bytes and write_bytes, what went to and from the disk), in multiples of the track;
//   - the same whole writes on file systems of their own that clone (XFS with reflinks and btrfs, on loop
//     devices, for the administrator), where cp clones too;
//   - each whole write also alone, in this process, as the program's file work runs it (the files it
//     frees kept until it has answered), between the same floors: the write without the download and the
//     look at its end from outside, which weigh on the short writes of a disk that clones.
// Each case runs QV_BENCH_ROUNDS times (3); medians with their spread, and the load average (1 minute) at
// the start of each round.
//
//   ./scripts/build --bench && QT_QPA_PLATFORM=offscreen build-bench/bench/track_write_bench
//   QV_BENCH_PROGRAM replaces the program measured (an older build, say); QV_BENCH_TRACK_MB the size of
//   the large track (2048); QV_BENCH_CASES measures only the cases whose name holds it ("SIGTERM"). The
//   Ctrl+Q and FUSE cases need Xvfb, xdotool, bindfs and the administrator, the cases on a disk that
//   clones the administrator, mkfs.xfs and mkfs.btrfs; without them they are left out.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "BenchFigures.h"
#include "support/AudioFixtures.h"
#include "support/FakeMprisPlayer.h"
#include "support/FuseMount.h"
#include "support/HttpFixtureServer.h"
#include "support/PrivateBus.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileBytes.h"

namespace {

namespace audio = testsupport::audio;
void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Spins until `ms` have passed or a folder `changes` watches changes: the end of a write (its record
// removed, its new version renamed) is seen as it comes, not at the next look of a fixed step.
void SpinOrChange(QFileSystemWatcher& changes, int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  QObject::connect(&changes, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
  loop.exec();
}

struct stat StatOf(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st;
}

// A track of about `megabytes` whose audio is frames of filler, with a tag whose padding the lyrics fit
// into (`padding`) or not; written once and copied per run.
QString MakeTrack(const QString& folder, qint64 megabytes, int padding) {
  const QString path = QDir(folder).filePath(QStringLiteral("master-%1.mp3").arg(padding));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the track");
  f.write(audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, padding));
  const QByteArray frames = audio::MpegAudio().repeated(400);  // 1 MB
  for (qint64 i = 0; i < megabytes; ++i) f.write(frames);
  return path;
}

// A file system of its own on a loop device, which clones files: XFS with reflinks or btrfs, in an image
// file of `megabytes` (sparse) in `folder`. Needs the administrator and the file system's tools.
class LoopDisk {
 public:
  LoopDisk(const QString& type, const QString& folder, qint64 megabytes)
      : image_(QDir(folder).filePath(type + QStringLiteral(".img"))),
        mount_(QDir(folder).filePath(type + QStringLiteral("-disk"))) {
    if (::geteuid() != 0) return;
    QFile image(image_);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(megabytes << 20)) return;
    image.close();
    const QStringList make =
        type == QStringLiteral("xfs")
            ? QStringList{QStringLiteral("mkfs.xfs"), QStringLiteral("-q"),        QStringLiteral("-f"),
                          QStringLiteral("-m"),       QStringLiteral("reflink=1"), image_}
            : QStringList{QStringLiteral("mkfs.btrfs"), QStringLiteral("-q"), QStringLiteral("-f"), image_};
    QDir().mkpath(mount_);
    mounted_ = Quietly(make) &&
               Quietly({QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("loop"), image_, mount_});
  }
  ~LoopDisk() {
    // The loop device goes with the mount.
    if (mounted_) Quietly({QStringLiteral("umount"), mount_});
    QFile::remove(image_);
  }
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const QString& Path() const { return mount_; }

 private:
  static bool Quietly(const QStringList& command) {
    QProcess p;
    p.start(command.first(), command.mid(1));
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  QString image_;
  QString mount_;
  bool mounted_ = false;
};

enum class Kind { Large, LargeLinked, Hanging, HangingMount };
enum class Door { Signal, CtrlQ };

// A display of the bench's own for the cases that type into the real window; empty without Xvfb.
QString gDisplay;

QString XDo(const QStringList& arguments) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), gDisplay);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("xdotool"), arguments);
  p.waitForFinished(10000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// What a process has read and written so far: all its reads and writes (rchar, wchar) and what of them
// came from or went to the disk (read_bytes, write_bytes).
struct Io {
  double read = 0;
  double readDisk = 0;
  double written = 0;
  double writtenDisk = 0;
};
Io IoSoFar(qint64 pid) {
  Io io;
  QFile f(pid > 0 ? QStringLiteral("/proc/%1/io").arg(pid) : QStringLiteral("/proc/self/io"));
  if (!f.open(QIODevice::ReadOnly)) return io;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
    if (line.startsWith("rchar:")) io.read = value.toDouble();
    if (line.startsWith("read_bytes:")) io.readDisk = value.toDouble();
    if (line.startsWith("wchar:")) io.written = value.toDouble();
    if (line.startsWith("write_bytes:")) io.writtenDisk = value.toDouble();
  }
  return io;
}

double LoadAverage() {
  double load = -1;
  return ::getloadavg(&load, 1) == 1 ? load : -1;
}

// Copies `from` to `to` with cp and syncs the copy, as a user would by hand; ms.
double CopyAndSync(const QString& from, const QString& to) {
  QElapsedTimer clock;
  clock.start();
  for (const QStringList& command :
       {QStringList{QStringLiteral("cp"), from, to}, QStringList{QStringLiteral("sync"), to}})
    if (QProcess::execute(command.first(), command.mid(1)) != 0) qFatal("the floor's copy failed");
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The synced copies a write makes, by hand, beside the track: the new version, and with `copies` 3 the
// undo file and the new version over the track too; removed again, the folder synced. ms.
double Floor(const QString& track, int copies) {
  const QString a = track + QStringLiteral(".floor-a"), b = track + QStringLiteral(".floor-b"),
                c = track + QStringLiteral(".floor-c");
  double ms = CopyAndSync(track, a);
  if (copies == 3) ms += CopyAndSync(track, b) + CopyAndSync(a, c);
  for (const QString& copy : {a, b, c}) QFile::remove(copy);
  if (QFile folder(QFileInfo(track).path()); folder.open(QIODevice::ReadOnly)) ::fsync(folder.handle());
  return ms;
}

// What one round of a write and its floor gave.
struct Whole {
  double writeMs = -1;
  double floorMs = -1;  // the mean of the floor before and after the write
  Io io;                // the write's, in tracks
  double load = -1;
};

// The write alone, in this process, into a fresh copy of `master` in `folder` (with a second link when
// `linked`), as the file work runs it: what it frees kept until it has answered. Its floor before and after.
Whole WriteAlone(const QString& master, const QString& folder, bool linked, int copies) {
  Whole w;
  w.load = LoadAverage();
  const QString track = QDir(folder).filePath(QStringLiteral("Alone.mp3"));
  QFile::remove(track);
  if (!QFile::copy(master, track)) qFatal("cannot copy the track");
  if (QFile synced(track); synced.open(QIODevice::ReadOnly)) ::fsync(synced.handle());
  const QString link = track + QStringLiteral(".link");
  if (linked) ::link(QFile::encodeName(track).constData(), QFile::encodeName(link).constData());
  const double size = static_cast<double>(QFileInfo(track).size());
  const double before = Floor(track, copies);
  const Io io = IoSoFar(0);
  QElapsedTimer clock;
  clock.start();
  trackfile::FileBytes::KeepCloses();
  const trackfile::WriteResult result =
      trackfile::TagLibLyricsStore().Write(QUrl::fromLocalFile(track).toString(), QStringLiteral("words of the night"));
  w.writeMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const Io after = IoSoFar(0);
  trackfile::FileBytes::CloseKept();
  if (!result.Written()) qFatal("the write alone failed: %s", qPrintable(result.reason));
  w.io = {(after.read - io.read) / size, (after.readDisk - io.readDisk) / size, (after.written - io.written) / size,
          (after.writtenDisk - io.writtenDisk) / size};
  w.floorMs = (before + Floor(track, copies)) / 2;
  QFile::remove(track);
  QFile::remove(link);
  return w;
}

struct Figures {
  double longestGapMs = -1;
  double writeMs = -1;
  double floorMs = -1;  // the write's own synced copies, by hand: the mean of before and after the write
  Io io;                // what the program read and wrote during the write, in tracks
  double load = -1;
  double sigtermMs = -1;
  double nameGoneMs = -1;  // the quit until the bus name was given back
  double menuMs = -1;      // Alt+F until a menu showed (a file that hangs)
  bool prefsWritten = false;
  QString atQuit;
  QString outcome;
};

class Run {
 public:
  // The track lies in `folder` (the home when empty); `copies` are the floor's for a whole write.
  Run(Kind kind, const QString& master, Door door = Door::Signal, const QString& folder = QString(), int copies = 1)
      : kind_(kind), door_(door), copies_(copies) {
    // A user whose downloads go into the playing track without a question.
    benchfigures::PrepareHome(home_.path(),
                              "itunes_autoExec\tTrue\nitunes_confirmBeforeApplying\tFalse\n"
                              "other_disableAutoExecOnUnknownSite\tFalse\n");
    prefsPath_ = home_.filePath(QStringLiteral(".config/Quavero/Quavero/preferences.quavero"));
    track_ = QDir(folder.isEmpty() ? home_.path() : folder).filePath(QStringLiteral("Night.mp3"));
    if (kind == Kind::HangingMount) {
      const QString served = home_.filePath(QStringLiteral("nas-data"));
      QDir().mkpath(served);
      audio::WriteFile(
          served, QStringLiteral("Night.mp3"),
          audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 64) + audio::MpegAudio().repeated(400));
      mount_ = std::make_unique<testsupport::FuseMount>(served, home_.filePath(QStringLiteral("nas")),
                                                        QStringLiteral("gvfsd-fuse"));
      track_ = home_.filePath(QStringLiteral("nas/Night.mp3"));
    } else if (kind == Kind::Hanging) {
      audio::WriteFile(home_.path(), QStringLiteral("Night.mp3"),
                       audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 64) + audio::MpegAudio());
    } else if (!QFile::copy(master, track_)) {
      qFatal("cannot copy the track");
    }
    // A user's track lies on the disk, not in gigabytes of dirty pages that the write would queue behind.
    if (QFile synced(track_); synced.open(QIODevice::ReadOnly)) ::fsync(synced.handle());
    if (kind == Kind::LargeLinked)
      ::link(QFile::encodeName(track_).constData(), QFile::encodeName(track_ + QStringLiteral(".link")).constData());
    before_ = StatOf(track_);

    site_.Route("/song.html", testsupport::HttpReply::Page(
                                  "<html><head><title>Night</title></head><body>words of the night</body></html>"));
    player_ = std::make_unique<testsupport::FakeMprisPlayer>(bus_);
    QVariantMap metadata;
    metadata.insert(QStringLiteral("xesam:title"), QStringLiteral("Night"));
    metadata.insert(QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist")});
    metadata.insert(QStringLiteral("mpris:trackid"), QStringLiteral("/bench/night"));
    metadata.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(track_).toString());
    player_->SetTrack(QStringLiteral("Playing"), metadata);
  }
  ~Run() {
    if (lease_ >= 0) ::close(lease_);
    // A track on a disk of its own goes with the round.
    QFile::remove(track_);
    QFile::remove(track_ + QStringLiteral(".link"));
  }

  // With `sigtermAfterMs` >= 0 the program is sent SIGTERM that long after the page was served, or with
  // `inPlace` that long after the journal recorded the write in place.
  Figures Measure(int sigtermAfterMs, bool inPlace) {
    Figures f;
    Start();
    QElapsedTimer clock;
    clock.start();
    qint64 lastAnswer = -1;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      auto* watcher = new QDBusPendingCallWatcher(
          bus_.Connection().asyncCall(benchfigures::SuiteCall(QStringLiteral("GetVersion")), 120000));
      QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&, watcher] {
        watcher->deleteLater();
        if (watcher->isError()) return;
        const qint64 now = clock.elapsed();
        if (lastAnswer >= 0) longest = std::max(longest, now - lastAnswer);
        lastAnswer = now;
      });
    });
    while (!Answers() && clock.elapsed() < 60000) Spin(20);
    if (!gDisplay.isEmpty())
      while ((window_ = XDo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral("^Quavero")})
                            .section(u'\n', 0, 0))
                 .isEmpty() &&
             clock.elapsed() < 60000)
        Spin(50);
    // The player's question about its track is answered before the address comes.
    Spin(1500);
    if (kind_ == Kind::HangingMount) {
      mount_->Hang();
      Spin(1500);  // what the kernel keeps of the file's attributes runs out
    }
    if (kind_ == Kind::Hanging) {
      lease_ = ::open(QFile::encodeName(track_).constData(), O_RDONLY);
      while (::fcntl(lease_, F_SETLEASE, F_WRLCK) != 0 && clock.elapsed() < 70000) Spin(20);
    }
    const bool whole = sigtermAfterMs < 0 && (kind_ == Kind::Large || kind_ == Kind::LargeLinked);
    f.load = LoadAverage();
    const double floorBefore = whole ? Floor(track_, copies_) : -1;
    if (whole) Spin(500);
    const Io ioBefore = IoSoFar(process_.processId());
    QDBusMessage queue = benchfigures::SuiteCall(QStringLiteral("QueueDownload"));
    queue.setArguments({site_.Url(QStringLiteral("/song.html"))});
    bus_.Connection().call(queue, QDBus::Block, 10000);
    // The clock starts within a millisecond of the page's request.
    while (site_.Requests().isEmpty()) Spin(1);
    clock.restart();
    lastAnswer = 0;
    ticker.start();
    const qint64 limit = kind_ == Kind::Hanging ? 20000 : kind_ == Kind::HangingMount ? 3000 : 600000;
    QFileSystemWatcher changes;
    if (kind_ == Kind::Large || kind_ == Kind::LargeLinked)
      changes.addPaths(
          {home_.filePath(QStringLiteral(".local/share/Quavero/Quavero/journal")), QFileInfo(track_).path()});
    qint64 inPlaceAt = -1;
    while (clock.elapsed() < limit) {
      if (inPlace && inPlaceAt < 0 && InPlaceRecorded()) inPlaceAt = clock.elapsed();
      if (sigtermAfterMs >= 0 && !inPlace && clock.elapsed() >= sigtermAfterMs) break;
      if (inPlaceAt >= 0 && clock.elapsed() >= inPlaceAt + sigtermAfterMs) break;
      if (kind_ != Kind::Hanging && kind_ != Kind::HangingMount && Written()) {
        f.writeMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const Io io = IoSoFar(process_.processId());
        const double track = static_cast<double>(before_.st_size);
        f.io = {(io.read - ioBefore.read) / track, (io.readDisk - ioBefore.readDisk) / track,
                (io.written - ioBefore.written) / track, (io.writtenDisk - ioBefore.writtenDisk) / track};
        break;
      }
      SpinOrChange(changes, 10);
    }
    // A write may go on after the lyrics read back (an old build moved the audio after writing the
    // tag): the gaps are watched until an answer comes a second after that.
    const qint64 ended = clock.elapsed();
    while (kind_ != Kind::Hanging && kind_ != Kind::HangingMount && sigtermAfterMs < 0 && lastAnswer < ended + 1000 &&
           clock.elapsed() < ended + 600000)
      Spin(10);
    ticker.stop();
    Spin(100);
    f.longestGapMs = static_cast<double>(longest);
    if (whole && f.writeMs >= 0) f.floorMs = (floorBefore + Floor(track_, copies_)) / 2;

    if (kind_ == Kind::HangingMount && !window_.isEmpty()) f.menuMs = MenuOpens();
    QFile::remove(prefsPath_);
    QElapsedTimer term;
    term.start();
    if (door_ == Door::CtrlQ && !window_.isEmpty()) {
      XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window_, QStringLiteral("key"),
           QStringLiteral("ctrl+q")});
    } else {
      ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    }
    // The bus name is watched while the program ends.
    const qint64 quitLimit = kind_ == Kind::HangingMount ? 20000 : 120000;
    while (process_.state() != QProcess::NotRunning && term.elapsed() < quitLimit) {
      if (f.nameGoneMs < 0 && !NameOnBus()) f.nameGoneMs = static_cast<double>(term.elapsed());
      process_.waitForFinished(5);
    }
    if (process_.state() == QProcess::NotRunning) f.sigtermMs = static_cast<double>(term.elapsed());
    if (f.nameGoneMs < 0 && !NameOnBus()) f.nameGoneMs = static_cast<double>(term.elapsed());
    if (mount_) mount_->Answer();
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(10000);
    }
    f.prefsWritten = QFile::exists(prefsPath_);
    f.atQuit = Outcome();
    if (lease_ >= 0) ::close(lease_);
    lease_ = -1;
    // What the next start makes of the track: what a killed or ended write left is settled first.
    Start();
    while (!Answers() && clock.elapsed() < 60000) Spin(20);
    QElapsedTimer settle;
    settle.start();
    while (!JournalEntries().isEmpty() && settle.elapsed() < 600000) Spin(50);
    f.outcome = Outcome();
    process_.kill();
    process_.waitForFinished(10000);
    return f;
  }

 private:
  bool NameOnBus() { return bus_.Connection().interface()->isServiceRegistered(QStringLiteral("app.quavero.Quavero")); }
  // Alt+F in the window until a menu shows (a window more of the program's), in ms; -1 when none did
  // within 20 s. The menu is closed again.
  double MenuOpens() {
    const QString pid = QString::number(process_.processId());
    const auto windows = [&] {
      return XDo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid})
          .split(u'\n', Qt::SkipEmptyParts)
          .size();
    };
    const qsizetype before = windows();
    QElapsedTimer menu;
    menu.start();
    XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window_, QStringLiteral("key"),
         QStringLiteral("alt+f")});
    while (windows() <= before && menu.elapsed() < 20000) Spin(5);
    const double ms = windows() > before ? static_cast<double>(menu.elapsed()) : -1;
    XDo({QStringLiteral("key"), QStringLiteral("Escape")});
    Spin(200);
    return ms;
  }
  void Start() {
    const QString program = qEnvironmentVariable("QV_BENCH_PROGRAM", QStringLiteral(QV_PROGRAM_PATH));
    QProcessEnvironment env = benchfigures::ProgramEnvironment(home_.path(), bus_.Address());
    if (!gDisplay.isEmpty()) {
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
      env.insert(QStringLiteral("DISPLAY"), gDisplay);
    }
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, {});
    if (!process_.waitForStarted(10000)) qFatal("the program did not start");
  }
  bool Answers() {
    return bus_.Connection().call(benchfigures::SuiteCall(QStringLiteral("GetVersion")), QDBus::Block, 1000).type() ==
           QDBusMessage::ReplyMessage;
  }
  // What the journal records (the runs' locks are no records).
  QStringList JournalEntries(const QString& pattern = QString()) const {
    const QDir journal(home_.filePath(QStringLiteral(".local/share/Quavero/Quavero/journal")));
    return journal.entryList(
        pattern.isEmpty() ? QStringList{QStringLiteral("*.copy"), QStringLiteral("*.inplace")} : QStringList{pattern},
        QDir::Files);
  }
  bool InPlaceRecorded() const { return !JournalEntries(QStringLiteral("*.inplace")).isEmpty(); }
  // The track holds the lyrics and nothing of the write is left about.
  bool Written() {
    return JournalEntries().isEmpty() &&
           QFileInfo(track_).dir().entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty() &&
           trackfile::TagLibLyricsStore().Read(QUrl::fromLocalFile(track_).toString()).lyrics.startsWith(u"words");
  }
  // "old" (as it was), "new" (the lyrics in, the audio the old one's byte for byte) or "damaged", and
  // whether the second link still names it.
  QString Outcome() {
    const struct stat st = StatOf(track_);
    QString linked;
    if (kind_ == Kind::LargeLinked)
      linked = StatOf(track_ + QStringLiteral(".link")).st_ino == st.st_ino ? QStringLiteral(", linked")
                                                                            : QStringLiteral(", link split");
    if (st.st_ino == before_.st_ino && st.st_size == before_.st_size && st.st_mtim.tv_sec == before_.st_mtim.tv_sec &&
        st.st_mtim.tv_nsec == before_.st_mtim.tv_nsec)
      return QStringLiteral("old") + linked;
    if (kind_ == Kind::Hanging || kind_ == Kind::HangingMount) return QStringLiteral("changed");
    return (AudioSame() ? QStringLiteral("new") : QStringLiteral("damaged")) + linked;
  }
  static qint64 TagSize(QFile& f) {
    const QByteArray head = f.read(10);
    if (!head.startsWith("ID3") || head.size() < 10) return 0;
    return 10 +
           ((head.at(6) & 0x7f) << 21 | (head.at(7) & 0x7f) << 14 | (head.at(8) & 0x7f) << 7 | (head.at(9) & 0x7f));
  }
  // The audio after the new tag is the audio after the old one, which the master holds.
  bool AudioSame() {
    QFile now(track_);
    QFile old(masterPath_);
    if (!now.open(QIODevice::ReadOnly) || !old.open(QIODevice::ReadOnly)) return false;
    const qint64 newTag = TagSize(now);
    const qint64 oldTag = TagSize(old);
    if (now.size() - newTag != old.size() - oldTag) return false;
    now.seek(newTag);
    old.seek(oldTag);
    while (!old.atEnd())
      if (now.read(1 << 20) != old.read(1 << 20)) return false;
    return true;
  }

 public:
  QString masterPath_;

 private:
  Kind kind_;
  Door door_;
  int copies_;
  QString window_;
  QTemporaryDir home_;
  std::unique_ptr<testsupport::FuseMount> mount_;
  QString prefsPath_;
  QString track_;
  struct stat before_ {};
  int lease_ = -1;
  testsupport::PrivateBus bus_;
  testsupport::HttpFixtureServer site_;
  std::unique_ptr<testsupport::FakeMprisPlayer> player_;
  QProcess process_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::signal(SIGIO, SIG_IGN);  // a lease broken by the program is not given up
  const int rounds =
      qEnvironmentVariableIntValue("QV_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("QV_BENCH_ROUNDS") : 3;
  const qint64 megabytes =
      qEnvironmentVariableIntValue("QV_BENCH_TRACK_MB") > 0 ? qEnvironmentVariableIntValue("QV_BENCH_TRACK_MB") : 2048;
  const QString only = qEnvironmentVariable("QV_BENCH_CASES");
  QTemporaryDir masters;
  // The lyrics grow the first tag and fit into the second's padding.
  const QString grows = MakeTrack(masters.path(), megabytes, 0);
  const QString fits = MakeTrack(masters.path(), megabytes, 8192);
  // The write alone keeps a journal of its own.
  if (trackfile::SetJournalFolder(masters.filePath(QStringLiteral("journal"))).state != trackfile::FolderState::Ready)
    qFatal("no journal for the write alone");
  // Disks that clone, for the cases on them, made for the first: room for the track, its copies and the
  // floor's.
  std::map<QString, std::unique_ptr<LoopDisk>> disks;
  const auto disk = [&](const char* type) -> LoopDisk* {
    std::unique_ptr<LoopDisk>& d = disks[QString::fromLatin1(type)];
    if (!d)
      d = std::make_unique<LoopDisk>(QString::fromLatin1(type), masters.path(), std::max<qint64>(megabytes * 5, 1024));
    return d->Mounted() ? d.get() : nullptr;
  };
  QProcess display;
  if (!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
      !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
    display.start(
        QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
         QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    if (display.waitForStarted(10000) && display.waitForReadyRead(30000))
      gDisplay = QStringLiteral(":") + QString::fromLatin1(display.readLine().trimmed());
  }
  const struct {
    const char* name;
    Kind kind;
    int sigtermAfterMs;
    bool inPlace;
    Door door = Door::Signal;
    bool fits = false;           // the lyrics fit into the tag's padding
    const char* disk = nullptr;  // the disk that clones where the track lies ("xfs", "btrfs"); else the home
  } cases[] = {
      {"large, one link, tag grows: whole write", Kind::Large, -1, false},
      {"large, one link, tag fits: whole write", Kind::Large, -1, false, Door::Signal, true},
      {"large, two links, tag grows: whole write", Kind::LargeLinked, -1, false},
      {"large, two links, tag fits: whole write", Kind::LargeLinked, -1, false, Door::Signal, true},
      {"XFS (reflink), one link, tag fits: whole write", Kind::Large, -1, false, Door::Signal, true, "xfs"},
      {"XFS (reflink), one link, tag grows: whole write", Kind::Large, -1, false, Door::Signal, false, "xfs"},
      {"btrfs, one link, tag fits: whole write", Kind::Large, -1, false, Door::Signal, true, "btrfs"},
      {"btrfs, one link, tag grows: whole write", Kind::Large, -1, false, Door::Signal, false, "btrfs"},
      {"large, one link: SIGTERM at 1 s", Kind::Large, 1000, false},
      {"large, two links: SIGTERM at 1 s", Kind::LargeLinked, 1000, false},
      {"large, two links: SIGTERM as it goes in place", Kind::LargeLinked, 0, true},
      {"large, two links: SIGTERM 0.1 s in place", Kind::LargeLinked, 100, true},
      {"large, two links: Ctrl+Q 0.1 s in place", Kind::LargeLinked, 100, true, Door::CtrlQ},
      {"large, two links: SIGTERM 0.15 s in place", Kind::LargeLinked, 150, true},
      {"large, two links: SIGTERM 0.8 s in place", Kind::LargeLinked, 800, true},
      {"file that hangs: 20 s, then SIGTERM", Kind::Hanging, -1, false},
      {"FUSE server stopped: 3 s, then Ctrl+Q", Kind::HangingMount, -1, false, Door::CtrlQ},
  };
  const auto fraction = [](const std::vector<double>& v) {
    if (v.empty()) return QStringLiteral("-");
    return QStringLiteral("%1 (%2-%3)")
        .arg(benchfigures::Median(v), 0, 'f', 2)
        .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 2)
        .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 2);
  };
  // What was read or written, in tracks: all of it (the median and spread) and what of it the disk took.
  const auto tracks = [&](const std::vector<Io>& v, bool written) {
    if (v.empty()) return QStringLiteral("-");
    std::vector<double> all, disk;
    for (const Io& io : v) {
      all.push_back(written ? io.written : io.read);
      disk.push_back(written ? io.writtenDisk : io.readDisk);
    }
    return QStringLiteral("%1 (%2)").arg(fraction(all)).arg(benchfigures::Median(disk), 0, 'f', 2);
  };
  const auto loads = [](const std::vector<double>& v) {
    if (v.empty()) return QStringLiteral("-");
    return QStringLiteral("%1-%2")
        .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 1)
        .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 1);
  };
  std::printf("track %lld MB, %d rounds; medians (min-max); load: the load average at the rounds' starts\n",
              static_cast<long long>(megabytes), rounds);
  std::printf("%-48s %-18s %-18s %-18s %-18s %-24s %-24s %-10s %-14s %-14s %-14s %-8s %s\n", "case", "longest gap ms",
              "write ms", "floor ms", "write/floor", "read x track (disk)", "written x track (disk)", "load", "quit ms",
              "name gone ms", "menu ms", "prefs", "track at the quit -> after the next start");
  struct Alone {
    QString name;
    std::vector<double> writes, floors, ratios, load;
    std::vector<Io> io;
  };
  std::vector<Alone> alone;
  for (const auto& c : cases) {
    if (!only.isEmpty() && !QString::fromUtf8(c.name).contains(only)) continue;
    if ((c.door == Door::CtrlQ || c.kind == Kind::HangingMount) && gDisplay.isEmpty()) continue;
    LoopDisk* on = c.disk ? disk(c.disk) : nullptr;
    if (c.disk && !on) continue;
    const QString master = c.fits ? fits : grows;
    const bool linked = c.kind == Kind::LargeLinked;
    // The floor: the copies of the track's size the write makes by design.
    const int copies = linked && !c.fits ? 3 : 1;
    const QString folder = on ? on->Path() : QString();
    std::vector<double> gaps, writes, floors, ratios, terms, names, menus, load;
    std::vector<Io> io;
    QStringList outcomes;
    bool prefs = true;
    const bool whole = c.sigtermAfterMs < 0 && (c.kind == Kind::Large || c.kind == Kind::LargeLinked);
    Alone a{QString::fromUtf8(c.name), {}, {}, {}, {}, {}};
    for (int round = 0; round < rounds; ++round) {
      {
        Run run(c.kind, master, c.door, folder, copies);
        run.masterPath_ = master;
        const Figures f = run.Measure(c.sigtermAfterMs, c.inPlace);
        gaps.push_back(f.longestGapMs);
        if (f.writeMs >= 0) writes.push_back(f.writeMs);
        if (f.floorMs > 0) floors.push_back(f.floorMs);
        if (f.floorMs > 0 && f.writeMs >= 0) ratios.push_back(f.writeMs / f.floorMs);
        if (whole && f.writeMs >= 0) io.push_back(f.io);
        load.push_back(f.load);
        terms.push_back(f.sigtermMs);
        names.push_back(f.nameGoneMs);
        if (c.kind == Kind::HangingMount) menus.push_back(f.menuMs);
        prefs = prefs && f.prefsWritten;
        outcomes << f.atQuit + QStringLiteral(" -> ") + f.outcome;
      }
      if (whole) {
        const Whole w = WriteAlone(master, folder.isEmpty() ? masters.path() : folder, linked, copies);
        a.writes.push_back(w.writeMs);
        a.floors.push_back(w.floorMs);
        a.ratios.push_back(w.writeMs / w.floorMs);
        a.io.push_back(w.io);
        a.load.push_back(w.load);
      }
    }
    if (whole) alone.push_back(a);
    std::printf("%-48s %-18s %-18s %-18s %-18s %-24s %-24s %-10s %-14s %-14s %-14s %-8s %s\n", c.name,
                qPrintable(benchfigures::Spread(gaps)), qPrintable(fraction(writes)), qPrintable(fraction(floors)),
                qPrintable(fraction(ratios)), qPrintable(tracks(io, false)), qPrintable(tracks(io, true)),
                qPrintable(loads(load)), qPrintable(benchfigures::Spread(terms)),
                qPrintable(benchfigures::Spread(names)), qPrintable(benchfigures::Spread(menus)),
                prefs ? "written" : "LOST", qPrintable(outcomes.join(QStringLiteral("; "))));
    std::fflush(stdout);
  }
  if (!alone.empty()) {
    std::printf("\nthe write alone, in this process\n%-48s %-22s %-22s %-18s %-24s %-24s %s\n", "case", "write ms",
                "floor ms", "write/floor", "read x track (disk)", "written x track (disk)", "load");
    for (const Alone& a : alone) {
      const auto ms = [&](const std::vector<double>& v) { return fraction(v); };
      std::printf("%-48s %-22s %-22s %-18s %-24s %-24s %s\n", qPrintable(a.name), qPrintable(ms(a.writes)),
                  qPrintable(ms(a.floors)), qPrintable(fraction(a.ratios)), qPrintable(tracks(a.io, false)),
                  qPrintable(tracks(a.io, true)), qPrintable(loads(a.load)));
    }
  }
  if (display.state() != QProcess::NotRunning) {
    display.kill();
    display.waitForFinished(10000);
  }
  return 0;
}
