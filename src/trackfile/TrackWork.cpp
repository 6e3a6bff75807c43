// The file work of writes into tracks, off the main thread and one piece at a time: a write never meets
// another, nor the start's settling of what an ended run left behind.

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "trackfile/FileBytes.h"
#include "trackfile/InPlaceWrite.h"
#include "trackfile/TrackFile.h"

namespace trackfile {

namespace {

std::mutex gOneAtATime;
std::atomic<int> gPending{0};

}  // namespace

bool RunWork(std::function<void()> work, QObject* context, std::function<void()> done) {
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

bool WorkBusy() {
  return gPending.load() > 0;
}

quint64 WorkHeartbeat() {
  return FileBytes::Heartbeat();
}

bool SettleForQuit(int stallMs) {
  // A write still making its new version is left to the journal; one changing a track ends it first.
  if (!InPlaceWrite::RequestStop()) return true;
  return InPlaceWrite::WaitUntilNoneChanging(stallMs);
}

}  // namespace trackfile
