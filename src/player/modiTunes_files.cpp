// The tracks' files as the poll sees them: read off the main thread, and a record that was waiting for
// its file's read brought up to date when the read ends. The write into a track's file runs off the
// main thread too; the lyrics write waits for both while the window stays the user's, and no longer than
// the file answers.

#include <errno.h>

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <atomic>
#include <utility>

#include "platform/QuitSignals.h"
#include "player/modiTunes.h"
#include "player/modiTunes_internal.h"
#include "trackfile/TrackFile.h"
#include "util/DebugLog.h"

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
  // Asked again when a read ends and now and then, never in a tight loop while the user's input flows.
  std::optional<trackfile::TrackFileLyrics> file = TrackFiles().Lookup(status->Url);
  bool ask = false;
  const QMetaObject::Connection read =
      QObject::connect(&TrackFiles(), &trackfile::TrackTagCache::Finished, [&ask] { ask = true; });
  QElapsedTimer waited;
  waited.start();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&ask] { ask = true; });
  tick.start(100);
  Await([&] {
    if (std::exchange(ask, false) && !file) file = TrackFiles().Lookup(status->Url);
    return file.has_value() || waited.elapsed() >= Timings.fileNoAnswerMs;
  });
  QObject::disconnect(read);
  if (!file) return status;
  auto settled = std::make_shared<iTunesStatus>(*status);
  TakeFile(*settled, file);
  if (Status == status) Status = settled;
  return settled;
}

bool detail::Await(const std::function<bool()>& done) {
  if (done()) return true;
  // The pointer says that work goes on; the user's input is served as any other event.
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (gui) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  while (!done() && !platform::QuitRequested) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (gui) QGuiApplication::restoreOverrideCursor();
  return done();
}

namespace {

// Writes whose wait ended without an answer from their file and that have not ended since.
int gStillWaiting = 0;

// A write that did not answer has ended after all: the log tells how.
void EndedLate(const QString& url, const trackfile::WriteResult& result) {
  if (result.Written()) {
    DebugLog::Event(QStringLiteral("Checkpoint"),
                    QStringLiteral("SetLyrics: the write that did not answer has ended; the lyrics are in ") + url);
    return;
  }
  DebugLog::Event(QStringLiteral("Error"),
                  QStringLiteral("SetLyrics: the write that did not answer has ended without the lyrics (") +
                      result.reason +
                      (result.unfinished ? QStringLiteral("; the next start settles the track): ")
                                         : QStringLiteral("; the track is as it was): ")) +
                      url);
}

}  // namespace

bool detail::WriteStillWaiting() {
  return gStillWaiting > 0;
}

detail::FileWrite detail::WriteTrackFile(const QString& url, const QString& lyrics,
                                         const trackfile::FileIdentity& expected, const std::function<void()>& slow,
                                         const std::function<void(const trackfile::WriteResult&)>& late) {
  struct Shared {
    bool done = false;
    bool detached = false;             // the caller went on without its end
    std::atomic<bool> givenUp{false};  // the file did not answer
    std::atomic<bool> begun{false};
    std::atomic<int> network{-1};  // not known yet
    trackfile::WriteResult result;
    QString url;
    std::function<void(const trackfile::WriteResult&)> late;
  };
  const auto shared = std::make_shared<Shared>();
  shared->url = url;
  shared->late = late;
  trackfile::TrackLyricsStore* store = &Files();
  const bool started = trackfile::RunWork(
      [shared, store, url, lyrics, expected] {
        // Given up on before it began (it waited behind work that hangs): it never begins.
        if (shared->givenUp) return;
        shared->begun = true;
        shared->network = store->OnNetwork(url) ? 1 : 0;
        shared->result = store->Write(url, lyrics, expected);
      },
      QCoreApplication::instance(),
      [shared] {
        shared->done = true;
        if (!shared->detached) return;
        --gStillWaiting;
        EndedLate(shared->url, shared->result);
        if (shared->late && !platform::QuitRequested) shared->late(shared->result);
      });
  if (!started) return {{trackfile::WriteFailure::System, EAGAIN, QStringLiteral("no thread for the write")}};
  // Looked at now and then while the write runs: whether its file is on another computer is known once
  // the write has begun, and whether it still moves by the work's heartbeat.
  QElapsedTimer running;
  running.start();
  QElapsedTimer still;
  still.start();
  quint64 beat = trackfile::WorkHeartbeat();
  bool slowTold = false;
  QTimer watch;
  watch.setInterval(100);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (const quint64 now = trackfile::WorkHeartbeat(); now != beat) {
      beat = now;
      still.restart();
    }
    if (still.elapsed() >= Timings.fileNoAnswerMs) shared->givenUp = true;
    if (!slowTold && shared->network == 1 && running.elapsed() >= Timings.slowNetworkWriteMs) {
      slowTold = true;
      if (slow) slow();
    }
  });
  watch.start();
  const bool ended = Await([&] { return shared->done || shared->givenUp; });
  const bool network = shared->network == 1;
  if (ended && !shared->done) {
    shared->detached = shared->begun;
    if (shared->detached) ++gStillWaiting;
    FileWrite write{{trackfile::WriteFailure::System, ETIMEDOUT, QStringLiteral("the track's file does not answer")},
                    network};
    write.noAnswer = true;
    write.begun = shared->begun;
    return write;
  }
  if (!ended)
    return {{trackfile::WriteFailure::System, ECANCELED, QStringLiteral("the program quit during the write")}, network};
  return {shared->result, network};
}

}  // namespace modiTunes
