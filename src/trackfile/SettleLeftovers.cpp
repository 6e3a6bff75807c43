// What cut-off writes left is settled one file system at a time, each on its own lane of the file work:
// at the start what ended runs left, and again each time a disk is mounted or unmounted (the kernel marks
// the mount table then: poll's POLLPRI on /proc/self/mountinfo), with this run's own, so that a track whose
// disk comes back is mended while the program runs. A disk that hangs holds its own settling, and no other.

#include <fcntl.h>
#include <unistd.h>

#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <memory>
#include <utility>

#include "trackfile/CopyJournal.h"
#include "trackfile/LeftoversByFileSystem.h"
#include "trackfile/MountTable.h"
#include "trackfile/TrackFile.h"

namespace trackfile {

namespace {

// One settling of a file system at a time; one asked for meanwhile runs once more when it ends.
class Settler : public QObject {
 public:
  Settler(QObject* context, std::function<void(const Leftovers&)> settled)
      : QObject(context), settled_(std::move(settled)) {
    fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    auto* notifier = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { Settle(true); });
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
    // Listed here, in order, so that the settling takes its lane before any write asked for later.
    QList<std::pair<FileSystem, QString>> lanes =
        LeftoversByFileSystem::FileSystems(CopyJournal::EndedRunsEntries(thisRun));
    const QString journal = JournalFolder();
    const FileSystem own = MountTable::Snapshot().DeviceAt(journal);
    if (!thisRun && std::none_of(lanes.cbegin(), lanes.cend(), [&](const auto& lane) { return lane.first == own; }))
      lanes.prepend({own, journal});
    for (const auto& [fs, file] : lanes) Run(fs, file, thisRun);
  }

 private:
  struct State {
    bool running = false;
    bool again = false;
  };

  void Run(FileSystem fs, const QString& file, bool thisRun) {
    State& state = states_[fs];
    if (state.running) {
      state.again = true;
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
          if (self->settled_) self->settled_(*leftovers);
          if (self && again) self->Run(fs, file, true);
        });
    if (!started) state.running = false;
  }

  int fd_ = -1;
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
