// A disk that comes back (plugged in again, a share mounted again) brings back the tracks whose writes it
// cut off: the kernel marks the mount table when a file system is mounted or unmounted (poll's POLLPRI on
// /proc/self/mountinfo), and the journal is settled again then, on the thread of the file work.

#include <fcntl.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <memory>
#include <utility>

#include "trackfile/TrackFile.h"

namespace trackfile {

namespace {

// One settling at a time; mounts that change meanwhile have it run once more when it ends.
class MountWatch : public QObject {
 public:
  MountWatch(QObject* context, std::function<void(const Leftovers&)> settled)
      : QObject(context), settled_(std::move(settled)) {
    fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    auto* notifier = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { Changed(); });
  }
  ~MountWatch() override {
    if (fd_ >= 0) ::close(fd_);
  }
  MountWatch(const MountWatch&) = delete;
  MountWatch& operator=(const MountWatch&) = delete;

  void Tell(std::function<void(const Leftovers&)> settled) { settled_ = std::move(settled); }

 private:
  void Changed() {
    if (running_) {
      again_ = true;
      return;
    }
    running_ = true;
    const auto leftovers = std::make_shared<Leftovers>();
    const QPointer<MountWatch> self(this);
    const bool started = RunWork([leftovers] { *leftovers = RecoverLeftovers(true); }, this,
                                 [self, leftovers] {
                                   if (!self) return;
                                   self->running_ = false;
                                   if (self->settled_) self->settled_(*leftovers);
                                   if (self && std::exchange(self->again_, false)) self->Changed();
                                 });
    if (!started) running_ = false;
  }

  int fd_ = -1;
  bool running_ = false;
  bool again_ = false;
  std::function<void(const Leftovers&)> settled_;
};

QPointer<MountWatch> gWatch;

}  // namespace

void SettleWhenMountsChange(QObject* context, std::function<void(const Leftovers&)> settled) {
  if (gWatch)
    gWatch->Tell(std::move(settled));
  else
    gWatch = new MountWatch(context, std::move(settled));
}

}  // namespace trackfile
