// The tracks' files as the poll sees them: read off the main thread, and a record that was waiting for
// its file's read brought up to date when the read ends. The write into a track's file runs off the
// main thread too; the lyrics write waits for both while the window stays the user's, and no longer than
// the file answers.

#include <errno.h>

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <memory>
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

bool detail::WriteTrackFile(const QString& url, const QString& lyrics, const trackfile::FileIdentity& expected,
                            const std::function<void(const FileWrite&)>& ended, const std::function<void()>& slow,
                            const std::function<void(const trackfile::WriteResult&)>& late) {
  // The track file answers once: the write done, or nothing of it (nor of the work it waits behind on its
  // disk) moved for the time the user is told of. The status line's word on a slow share is this side's.
  const QPointer<QTimer> slowTimer = new QTimer(QCoreApplication::instance());
  const std::optional<bool> network = trackfile::WriteTrack(
      Files(), url, lyrics, expected, int(Timings.fileNoAnswerMs), QCoreApplication::instance(),
      [ended, slowTimer](const trackfile::WriteAnswer& answer) {
        if (slowTimer) slowTimer->deleteLater();
        FileWrite write{answer.result, answer.network};
        if (!answer.done) {
          write.result = {trackfile::WriteFailure::System, ETIMEDOUT,
                          QStringLiteral("the track's file does not answer")};
          write.noAnswer = true;
          write.begun = answer.begun;
          write.hanging = answer.hanging;
        }
        ended(write);
      },
      [url, late](const trackfile::WriteResult& result) {
        EndedLate(url, result);
        if (late && !platform::QuitRequested) late(result);
      });
  if (!network) {
    delete slowTimer;
    ended({{trackfile::WriteFailure::System, EAGAIN, QStringLiteral("no thread for the write")}});
    return false;
  }
  if (*network && slow && slowTimer) {
    slowTimer->setSingleShot(true);
    QObject::connect(slowTimer, &QTimer::timeout, slow);
    slowTimer->start(int(Timings.slowNetworkWriteMs));
  }
  return true;
}

}  // namespace modiTunes
