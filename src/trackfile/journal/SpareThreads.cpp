#include "trackfile/journal/SpareThreads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace trackfile::SpareThreads {

namespace {

// How long a thread waits for more work before it ends: the poll looks at the playing track every second.
constexpr auto kKept = std::chrono::seconds(5);

struct Spares {
  std::mutex mutex;
  std::condition_variable came;
  std::deque<std::function<void()>> waiting;
  int idle = 0;
};

// Never destroyed: a thread may end as the process does.
Spares& TheSpares() {
  static auto* spares = new Spares;
  return *spares;
}

void Serve(std::function<void()> work) {
  Spares& spares = TheSpares();
  for (;;) {
    work();
    work = nullptr;
    std::unique_lock<std::mutex> lock(spares.mutex);
    ++spares.idle;
    const bool more = spares.came.wait_for(lock, kKept, [&] { return !spares.waiting.empty(); });
    --spares.idle;
    if (!more) return;
    work = std::move(spares.waiting.front());
    spares.waiting.pop_front();
  }
}

}  // namespace

bool Run(std::function<void()> work) {
  Spares& spares = TheSpares();
  {
    const std::lock_guard<std::mutex> lock(spares.mutex);
    if (spares.idle > int(spares.waiting.size())) {
      spares.waiting.push_back(std::move(work));
      spares.came.notify_one();
      return true;
    }
  }
  try {
    std::thread(Serve, std::move(work)).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace trackfile::SpareThreads
