// The tracks' files as the poll sees them: read off the main thread, and a record that was waiting for
// its file's read brought up to date when the read ends. The write into a track's file runs off the
// main thread too; the lyrics write waits for both as it waits for a box.

#include <errno.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <atomic>

#include "platform/QuitSignals.h"
#include "player/modiTunes.h"
#include "player/modiTunes_internal.h"
#include "trackfile/TrackFile.h"

namespace modiTunes {

namespace {

// A read ended: the record of the playing track that waited for it takes what was read, so the next look
// at the track need not wait for the next poll.
void FileRead(const QString& url) {
  const std::shared_ptr<iTunesStatus> seen = Status;
  if (!seen || seen->Url != url || seen->CannotCarryBecause != trackfile::NoLyricsBecause::Reading) return;
  const std::optional<trackfile::TrackFileLyrics> file = detail::TrackFiles().Lookup(url);
  if (!file) return;  // changed again since: another read runs
  auto settled = std::make_shared<iTunesStatus>(*seen);
  detail::TakeFile(*settled, file);
  Status = settled;
}

}  // namespace

trackfile::TrackTagCache& detail::TrackFiles() {
  static trackfile::TrackTagCache cache([](const QString& url) { return trackfile::TagLibLyricsStore().Read(url); });
  static const bool connected = QObject::connect(&cache, &trackfile::TrackTagCache::Finished, &cache, &FileRead);
  Q_UNUSED(connected);
  return cache;
}

std::shared_ptr<iTunesStatus> detail::Settled(const std::shared_ptr<iTunesStatus>& status) {
  if (!status || status->CannotCarryBecause != trackfile::NoLyricsBecause::Reading) return status;
  std::optional<trackfile::TrackFileLyrics> file;
  if (!Await([&] { return (file = TrackFiles().Lookup(status->Url)).has_value(); })) return status;
  auto settled = std::make_shared<iTunesStatus>(*status);
  TakeFile(*settled, file);
  if (Status == status) Status = settled;
  return settled;
}

bool detail::Await(const std::function<bool()>& done) {
  if (done()) return true;
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (gui) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  while (!done() && !platform::QuitRequested)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
  if (gui) QGuiApplication::restoreOverrideCursor();
  return done();
}

detail::FileWrite detail::WriteTrackFile(const QString& url, const QString& lyrics,
                                         const trackfile::FileIdentity& expected, const std::function<void()>& slow) {
  struct Shared {
    bool done = false;
    std::atomic<int> network{-1};  // not known yet
    trackfile::WriteResult result;
  };
  const auto shared = std::make_shared<Shared>();
  trackfile::TrackLyricsStore* store = &Files();
  const bool started = trackfile::RunWork(
      [shared, store, url, lyrics, expected] {
        shared->network = store->OnNetwork(url) ? 1 : 0;
        shared->result = store->Write(url, lyrics, expected);
      },
      QCoreApplication::instance(), [shared] { shared->done = true; });
  if (!started) return {{trackfile::WriteFailure::System, EAGAIN, QStringLiteral("no thread for the write")}};
  // Looked at now and then while the write runs: whether its file is on another computer is known once
  // the write has begun.
  QTimer watch;
  watch.setInterval(static_cast<int>(Timings.slowNetworkWriteMs));
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (shared->network < 0) return;
    watch.stop();
    if (shared->network == 1 && slow) slow();
  });
  watch.start();
  if (!Await([&] { return shared->done; }))
    return {{trackfile::WriteFailure::System, ECANCELED, QStringLiteral("the program quit during the write")},
            shared->network == 1};
  return {shared->result, shared->network == 1};
}

}  // namespace modiTunes
