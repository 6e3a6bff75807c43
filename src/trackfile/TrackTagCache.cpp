#include <QList>
#include <mutex>
#include <system_error>
#include <thread>

#include "trackfile/TrackFile.h"

namespace trackfile {

namespace {

// Files remembered: the tracks played lately.
constexpr qsizetype kKept = 32;
// Reads at one time; a player skipping through tracks waits for the next poll beyond these.
constexpr qsizetype kRunning = 4;

struct Entry {
  QString url;
  FileIdentity identity;
  TrackFileLyrics lyrics;
};

}  // namespace

// What the cache and its reading threads share; it outlives the cache while a read runs.
struct TrackTagCache::Shared {
  std::mutex mutex;
  TrackTagCache* owner = nullptr;  // cleared when the cache goes
  quint64 generation = 0;          // a read begun before a Clear is dropped
  QList<Entry> done;               // the newest last
  QList<Entry> running;            // the lyrics unset

  void Keep(const Entry& entry) {
    done.removeIf([&](const Entry& e) { return e.url == entry.url; });
    done.append(entry);
    if (done.size() > kKept) done.removeFirst();
  }
};

TrackTagCache::TrackTagCache(Reader read, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), read_(std::move(read)) {
  shared_->owner = this;
}

TrackTagCache::~TrackTagCache() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->owner = nullptr;
}

std::optional<TrackFileLyrics> TrackTagCache::Known(const QString& url, const FileIdentity& identity) {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  for (const Entry& e : shared_->done)
    if (e.url == url && e.identity == identity) return e.lyrics;
  return std::nullopt;
}

std::optional<TrackFileLyrics> TrackTagCache::LastRead(const QString& url) {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  for (auto e = shared_->done.crbegin(); e != shared_->done.crend(); ++e)
    if (e->url == url) return e->lyrics;
  return std::nullopt;
}

std::optional<TrackFileLyrics> TrackTagCache::Lookup(const QString& url) {
  // The file is looked at on another thread: one that does not answer (its file server gone) answers what
  // was read of it last, and holds neither the poll nor the window.
  const std::optional<FileLook> look = LookAtFile(url);
  if (!look) return LastRead(url);
  if (look->refused) return look->refused;
  const FileIdentity& identity = look->identity;
  if (std::optional<TrackFileLyrics> known = Known(url, identity)) return known;

  const std::lock_guard<std::mutex> lock(shared_->mutex);
  for (const Entry& e : shared_->running)
    if (e.url == url && e.identity == identity) return std::nullopt;
  if (shared_->running.size() >= kRunning) return std::nullopt;
  shared_->running.append({url, identity, {}});
  const auto worker = [shared = shared_, read = read_, url, identity, generation = shared_->generation] {
    // In a process of its own: a file its server does not answer holds no thread of the program.
    TrackFileLyrics lyrics;
    LookApart([&] { lyrics = read(url); });
    const std::lock_guard<std::mutex> lock(shared->mutex);
    shared->running.removeIf([&](const Entry& e) { return e.url == url && e.identity == identity; });
    if (generation != shared->generation) return;
    shared->Keep({url, identity, lyrics});
    if (TrackTagCache* owner = shared->owner)
      QMetaObject::invokeMethod(
          owner, [owner, url] { Q_EMIT owner->Finished(url); }, Qt::QueuedConnection);
  };
  try {
    std::thread(worker).detach();
  } catch (const std::system_error&) {
    shared_->running.removeLast();  // no thread now: the next poll tries again
  }
  return std::nullopt;
}

void TrackTagCache::Clear() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->done.clear();
  ++shared_->generation;
}

}  // namespace trackfile
