// What cut-off writes left is settled one file system at a time, each on its own lane of the file work:
// at the start what ended runs left, and again after disks are mounted or unmounted (the kernel marks the
// mount table then: poll's POLLPRI on /proc/self/mountinfo), once for each burst of such changes, with this
// run's own, so that a track whose disk comes back is mended while the program runs; while the journal
// keeps nothing, a change costs nothing more. A disk that hangs holds its own settling, and no other.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "trackfile/MountTable.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "trackfile/settle/LeftoversByFileSystem.h"
#include "trackfile/settle/ReadBack.h"

namespace trackfile {

namespace {

// One settling of a file system at a time; one asked for meanwhile runs once more when it ends.
class Settler : public QObject {
 public:
  Settler(QObject* context, std::function<void(const Leftovers&)> settled)
      : QObject(context), settled_(std::move(settled)) {
    fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &Settler::Changed);
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, &Settler::Quiet);
  }
  ~Settler() override {
    if (fd_ >= 0) ::close(fd_);
  }
  Settler(const Settler&) = delete;
  Settler& operator=(const Settler&) = delete;

  void Tell(std::function<void(const Leftovers&)> settled) { settled_ = std::move(settled); }

  // Each file system the journal names is settled on its own lane; at a start, the journal's own too,
  // where what ended runs left of themselves goes.
  void Settle(bool thisRun) {
    // Nothing is looked at again while the journal's folder stays as it was when it was found to keep
    // nothing, and no write waits to be read back.
    const std::optional<JournalStamp> stamp = StampOfJournal();
    if (thisRun && stamp && emptyAt_ == stamp && ReadBack::FileSystems().isEmpty()) return;
    const QList<CopyJournal::Entry> entries = CopyJournal::EndedRunsEntries(thisRun);
    emptyAt_ = entries.isEmpty() ? stamp : std::nullopt;
    // Listed here, in order, so that the settling takes its lane before any write asked for later.
    QList<std::pair<FileSystem, QString>> lanes = LeftoversByFileSystem::FileSystems(entries);
    const QString journal = JournalFolder();
    const FileSystem own = MountTable::Snapshot().DeviceAt(journal);
    const auto named = [&](FileSystem fs) {
      return std::any_of(lanes.cbegin(), lanes.cend(), [&](const auto& lane) { return lane.first == fs; });
    };
    if (!thisRun && !named(own)) lanes.prepend({own, journal});
    for (const auto& lane : ReadBack::FileSystems())
      if (!named(lane.first)) lanes << lane;
    for (const auto& [fs, file] : lanes) Run(fs, file, thisRun);
  }

 private:
  // The mounts change in bursts (a disk's partitions, a script's bind mounts): the table is not watched
  // while one goes on, and the journal is settled again once it has been quiet for kQuietMs, or kLongestMs
  // after its first change while it goes on: one look for each burst, however many changes it makes.
  static constexpr int kQuietMs = 500;
  static constexpr int kLongestMs = 5000;
  void Changed() {
    notifier_->setEnabled(false);
    if (!burst_.isValid()) burst_.start();
    quiet_.start(kQuietMs);
  }
  void Quiet() {
    // A change since the table was last looked at is told by the same mark the notifier waits for.
    pollfd mark{fd_, POLLPRI, 0};
    const bool changed = ::poll(&mark, 1, 0) > 0 && (mark.revents & (POLLPRI | POLLERR));
    if (changed && burst_.elapsed() < kLongestMs) {
      quiet_.start(kQuietMs);
      return;
    }
    burst_.invalidate();
    notifier_->setEnabled(true);
    Settle(true);
  }

  // What tells that the journal's folder has not changed: an entry added or removed changes its times.
  struct JournalStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 changedNs = 0;
    qint64 modifiedNs = 0;
    bool operator==(const JournalStamp&) const = default;
  };
  static std::optional<JournalStamp> StampOfJournal() {
    struct stat st {};
    const QString folder = JournalFolder();
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &st) != 0) return std::nullopt;
    return JournalStamp{quint64(st.st_dev), quint64(st.st_ino),
                        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }

  struct State {
    bool running = false;
    bool again = false;
    bool againAtStart = false;  // the settling asked for meanwhile is a start's: what ended runs left
  };

  void Run(FileSystem fs, const QString& file, bool thisRun) {
    State& state = states_[fs];
    if (state.running) {
      state.again = true;
      state.againAtStart = state.againAtStart || !thisRun;
      return;
    }
    state.running = true;
    const auto leftovers = std::make_shared<Leftovers>();
    const QPointer<Settler> self(this);
    const bool started = RunWork(
        fs, file, [leftovers, fs, thisRun] { *leftovers = RecoverLeftovers(thisRun, fs); }, this,
        [self, leftovers, fs, file] {
          if (!self) return;
          State& ended = self->states_[fs];
          ended.running = false;
          const bool again = std::exchange(ended.again, false);
          const bool atStart = std::exchange(ended.againAtStart, false);
          if (self->settled_) self->settled_(*leftovers);
          if (self && again) self->Run(fs, file, !atStart);
        });
    if (!started) state.running = false;
  }

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QTimer quiet_;
  QElapsedTimer burst_;
  std::optional<JournalStamp> emptyAt_;  // the folder as it was when it was found to keep nothing
  QHash<FileSystem, State> states_;
  std::function<void(const Leftovers&)> settled_;
};

QPointer<Settler> gSettler;

}  // namespace

void SettleLeftovers(QObject* context, std::function<void(const Leftovers&)> settled) {
  if (gSettler)
    gSettler->Tell(std::move(settled));
  else
    gSettler = new Settler(context, std::move(settled));
  gSettler->Settle(false);
}

}  // namespace trackfile
