/*
 * Waits for one child without blocking the event loop: a notifier on its process descriptor, or a
 * 20 ms timer where none could be opened, calls Reap, which collects the status and emits Ended.
 * pid_ is above zero only while the child is not reaped; Reap and Kill both zero it, so its end is
 * handled once.
 */
#include "platform/ChildReaper.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

namespace platform {

namespace {

// A kernel without process descriptors: how often the end is looked for.
constexpr int kPollMs = 20;

}  // namespace

ChildReaper::ChildReaper(pid_t pid, QObject* parent) : QObject(parent), pid_(pid) {
  if (pid_ <= 0) {
    pid_ = 0;
    return;
  }
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ >= 0) {
    end_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
    connect(end_, &QSocketNotifier::activated, this, &ChildReaper::Reap);
  } else {
    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, &ChildReaper::Reap);
    poll_->start(kPollMs);
  }
}

ChildReaper::~ChildReaper() {
  if (pidfd_ >= 0) ::close(pidfd_);
}

void ChildReaper::Reap() {
  if (pid_ <= 0) return;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  // Still running, or the wait was interrupted: the watch stays on for another try.
  if (done == 0 || (done < 0 && errno == EINTR)) return;
  pid_ = 0;
  StopWatching();
  const bool known = done > 0;
  // Last: whoever hears the end may delete this.
  Q_EMIT Ended(known && WIFEXITED(status) ? WEXITSTATUS(status) : 0,
               known && WIFSIGNALED(status) ? WTERMSIG(status) : 0, known);
}

void ChildReaper::Kill() {
  if (pid_ <= 0) return;
  const pid_t pid = pid_;
  pid_ = 0;
  StopWatching();
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void ChildReaper::StopWatching() {
  if (end_) {
    end_->setEnabled(false);
    // Not deleted at once, since Reap may be running from this object's own signal.
    end_->deleteLater();
    end_ = nullptr;
  }
  if (poll_) {
    poll_->stop();
    poll_->deleteLater();
    poll_ = nullptr;
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
}

}  // namespace platform
