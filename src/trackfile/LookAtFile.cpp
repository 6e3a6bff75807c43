// A look at a track's file made on a thread of its own: a file that hangs (its file server gone) holds
// that thread alone. The caller waits a moment at most, and not at all while an earlier look at the same
// file still hangs.

#include <QSet>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "trackfile/LocalTrack.h"
#include "trackfile/TrackFile.h"

namespace trackfile {

namespace {

struct Look {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool hanging = false;  // its caller stopped waiting
  FileLook found;
};

// The files (by address) whose look has not answered. Never destroyed: a look may end as the process does.
std::mutex gHangingMutex;
QSet<QString>& Hanging() {
  static auto* hanging = new QSet<QString>;
  return *hanging;
}

}  // namespace

std::optional<FileLook> LookAtFile(const QString& url, int waitMs) {
  // An address that names no local file is told apart by its text alone.
  if (LocalTrack::PathOfUrl(url).isEmpty()) return FileLook{RefusedUnread(url), {}};
  {
    const std::lock_guard<std::mutex> lock(gHangingMutex);
    if (Hanging().contains(url)) return std::nullopt;
  }
  auto look = std::make_shared<Look>();
  try {
    std::thread([look, url] {
      FileLook found{RefusedUnread(url), IdentifyFile(url)};
      bool hanging = false;
      {
        const std::lock_guard<std::mutex> lock(look->mutex);
        look->found = std::move(found);
        look->finished = true;
        hanging = look->hanging;
      }
      look->done.notify_all();
      if (!hanging) return;
      const std::lock_guard<std::mutex> lock(gHangingMutex);
      Hanging().remove(url);
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  {
    std::unique_lock<std::mutex> lock(look->mutex);
    if (look->done.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return look->finished; }))
      return look->found;
  }
  // Marked hanging unless it ended just now; its end takes the mark away.
  const std::lock_guard<std::mutex> hangingLock(gHangingMutex);
  const std::lock_guard<std::mutex> lock(look->mutex);
  if (look->finished) return look->found;
  look->hanging = true;
  Hanging().insert(url);
  return std::nullopt;
}

}  // namespace trackfile
