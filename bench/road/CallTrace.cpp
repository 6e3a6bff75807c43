// The calls of the program's own functions, recorded for bench/road_crossings.py: linked only into a
// program built with QV_ROAD_TRACE, whose code under src/ is compiled with -finstrument-functions.
//
// QV_ROAD_TRACE names the file to write; QV_ROAD_FROM and QV_ROAD_TO name (as the linker spells them)
// the function whose first call starts the record and the one whose first return after that ends it.
// Every thread appends to one array, so the order of the events is the order they happened in; the
// file holds the program's load address, then each event as four 64-bit words: the function, the place
// it was called from, the thread, and 0 for a call or 1 for a return.

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Event {
  const void* fn;
  const void* site;
  std::uint64_t thread;
  std::uint64_t kind;
};

constexpr std::size_t kMaxEvents = std::size_t(1) << 25;
enum State { kOff, kArmed, kDone };

Event* gEvents = nullptr;
std::atomic<std::size_t> gNext{0};
std::atomic<int> gState{kOff};
const void* gFrom = nullptr;
const void* gTo = nullptr;
const char* gPath = nullptr;

__attribute__((no_instrument_function)) std::uint64_t ThreadId() {
  thread_local std::uint64_t id = static_cast<std::uint64_t>(::syscall(SYS_gettid));
  return id;
}

__attribute__((no_instrument_function)) void Record(const void* fn, const void* site, std::uint64_t kind) {
  const std::size_t at = gNext.fetch_add(1, std::memory_order_relaxed);
  if (at < kMaxEvents) gEvents[at] = Event{fn, site, ThreadId(), kind};
}

__attribute__((no_instrument_function)) void Write() {
  // The other threads finish the events they have begun.
  ::usleep(50 * 1000);
  std::FILE* out = std::fopen(gPath, "wb");
  if (!out) return;
  Dl_info info{};
  ::dladdr(reinterpret_cast<const void*>(&Write), &info);
  const std::uint64_t base = reinterpret_cast<std::uint64_t>(info.dli_fbase);
  std::fwrite(&base, sizeof base, 1, out);
  std::size_t count = gNext.load();
  if (count > kMaxEvents) count = kMaxEvents;
  std::fwrite(gEvents, sizeof(Event), count, out);
  std::fclose(out);
}

__attribute__((constructor, no_instrument_function)) void Arm() {
  gPath = std::getenv("QV_ROAD_TRACE");
  const char* from = std::getenv("QV_ROAD_FROM");
  const char* to = std::getenv("QV_ROAD_TO");
  if (!gPath || !from || !to) return;
  gFrom = ::dlsym(RTLD_DEFAULT, from);
  gTo = ::dlsym(RTLD_DEFAULT, to);
  if (!gFrom || !gTo) {
    std::fprintf(stderr, "road trace: %s or %s not found\n", from, to);
    return;
  }
  void* room = ::mmap(nullptr, kMaxEvents * sizeof(Event), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room != MAP_FAILED) gEvents = static_cast<Event*>(room);
}

}  // namespace

extern "C" {

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* fn, void* site) {
  if (!gEvents) return;
  int state = gState.load(std::memory_order_relaxed);
  if (state == kOff && fn == gFrom) {
    int off = kOff;
    if (gState.compare_exchange_strong(off, kArmed)) state = kArmed;
  }
  if (state == kArmed) Record(fn, site, 0);
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* fn, void* site) {
  if (!gEvents || gState.load(std::memory_order_relaxed) != kArmed) return;
  Record(fn, site, 1);
  if (fn != gTo) return;
  int armed = kArmed;
  if (gState.compare_exchange_strong(armed, kDone)) Write();
}

}  // extern "C"
