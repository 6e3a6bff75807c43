#include "trackfile/journal/SpareThreads.h"

#include <pthread.h>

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

Spares* gSpares = nullptr;

// A child made by fork has none of its parent's threads: none is idle there, and no work waits for one.
void BeforeFork() {
  gSpares->mutex.lock();
}
void AfterForkInParent() {
  gSpares->mutex.unlock();
}
// The parent's are left as they are, with the waits of threads the child does not have.
void AfterForkInChild() {
  gSpares->mutex.unlock();
  gSpares = new Spares;
}

// Never destroyed: a thread may end as the process does.
Spares& TheSpares() {
  static const bool made = [] {
    gSpares = new Spares;
    ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    return true;
  }();
  (void)made;
  return *gSpares;
}

void Serve(std::function<void()> work) {
  for (;;) {
    work();
    work = nullptr;
    // Taken anew each time: a work that forked goes on in the child with the child's.
    Spares& spares = TheSpares();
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
