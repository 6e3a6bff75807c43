#include "platform/TrackFileWork.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::trackwork {

namespace {

std::mutex gOneAtATime;
std::atomic<int> gPending{0};

}  // namespace

bool Run(std::function<void()> work, QObject* context, std::function<void()> done) {
  ++gPending;
  try {
    std::thread([work = std::move(work), context, done = std::move(done)] {
      {
        const std::lock_guard<std::mutex> lock(gOneAtATime);
        work();
      }
      // Posted before the work counts as ended: whoever sees it ended may take the context away.
      QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
      --gPending;
    }).detach();
  } catch (const std::system_error&) {
    --gPending;
    return false;
  }
  return true;
}

bool Busy() {
  return gPending.load() > 0;
}

}  // namespace platform::trackwork
