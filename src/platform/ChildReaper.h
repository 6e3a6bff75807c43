#pragma once

// The end of a child this process started (platform::Spawn), seen from the event loop: through a process
// descriptor, or now and then on a kernel without them. The child is reaped as it ends, so that none is
// left behind as a zombie.

#include <sys/types.h>

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace platform {

class ChildReaper : public QObject {
  Q_OBJECT
 public:
  // Watches `pid`, a child of this process not reaped yet.
  explicit ChildReaper(pid_t pid, QObject* parent = nullptr);
  ~ChildReaper() override;

  // The child's process while it is not reaped (its id is its own until then, so a signal sent to it
  // reaches no other); 0 once it is.
  pid_t Pid() const { return pid_; }
  // Kills the child and waits for it: a killed child ends at once. It is reaped here, and no Ended follows.
  void Kill();

 Q_SIGNALS:
  // The child ended and was reaped. signal: what ended it, or 0 when it exited with exitCode. `known`
  // false: it could not be waited for (another reaped it), and neither is known.
  void Ended(int exitCode, int signal, bool known);

 private:
  void Reap();
  void StopWatching();

  pid_t pid_ = 0;
  int pidfd_ = -1;
  QSocketNotifier* end_ = nullptr;
  QTimer* poll_ = nullptr;
};

}  // namespace platform
