#pragma once

// What a track's file holds, read off the main thread and once per file identity: the poll asks every
// second, and an unchanged file is not read again. A read runs on a thread of its own, which nothing
// waits for: a quit leaves a read still running behind.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "platform/TrackLyricsStore.h"

namespace platform {

class TrackTagCache : public QObject {
  Q_OBJECT
 public:
  // `read` reads one file; it runs on another thread and shares nothing with the caller's objects.
  using Reader = std::function<TrackFileLyrics(const QString& url)>;
  explicit TrackTagCache(Reader read, QObject* parent = nullptr);
  ~TrackTagCache() override;

  // At once: what the file the address names now holds, when it has been read in its present state
  // (or needs no reading); else nothing, and a read of it starts unless one runs.
  std::optional<TrackFileLyrics> Lookup(const QString& url);
  // Forgets what was read; reads still running are dropped when they end.
  void Clear();

 Q_SIGNALS:
  // A read of the file at this address ended; Lookup answers it while the file stays as it was.
  void Finished(const QString& url);

 private:
  struct Shared;
  std::optional<TrackFileLyrics> Known(const QString& url, const FileIdentity& identity);
  std::shared_ptr<Shared> shared_;
  Reader read_;
};

}  // namespace platform
