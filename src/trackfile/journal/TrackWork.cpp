// The file work of writes into tracks, off the main thread: one lane for each file system, where the work
// runs one piece at a time and in the order it was asked for, so that a write never meets another, nor the
// settling of what a cut-off write left, on the same disk; and never waits behind the work of another disk,
// which may hang (a file server gone) for as long as it likes. The lane knows when its work last moved a
// piece (FileBytes::TellMovesTo) and what file it is about (TrackWork::WorkingOn).

#include "trackfile/journal/TrackWork.h"

#include <errno.h>
#include <sys/sysmacros.h>

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "trackfile/LocalTrack.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/InPlaceWrite.h"
#include "trackfile/journal/SpareThreads.h"

namespace trackfile {

namespace {

// A file system's queue: each work takes a ticket when it is asked for and runs when its ticket is served.
struct Lane {
  quint64 next = 0;
  quint64 serving = 0;
  QString file;                      // what the work served now is about
  std::atomic<qint64> lastMoved{0};  // when it last moved a piece (FileBytes::NowMs), or began
  bool Busy() const { return serving != next; }
};

std::mutex gMutex;
std::condition_variable gChanged;                    // a ticket served, a write begun or ended
std::map<FileSystem, std::unique_ptr<Lane>> gLanes;  // only lanes with work
std::atomic<int> gPending{0};
thread_local Lane* tLane = nullptr;

// The writes under way, for the quit: a quit gives up the writes that have not begun and waits for the
// others while they move.
bool gQuitting = false;
std::atomic<bool> gGaveUp{false};
std::multiset<FileSystem> gWriting;

// How long ago the lane's work last moved; nothing when the lane has no work.
std::optional<qint64> Still(FileSystem fs, QString* file) {
  const auto lane = gLanes.find(fs);
  if (lane == gLanes.end() || !lane->second->Busy()) return std::nullopt;
  if (file) *file = lane->second->file;
  return FileBytes::NowMs() - lane->second->lastMoved.load();
}

enum WriteState : int { kWaiting, kBegun, kGivenUp };

// One write, as its work and its caller share it. The state changes once, atomically: the work begins it
// or the caller gives it up, never both.
struct Write {
  std::atomic<int> state{kWaiting};
  std::atomic<bool> ended{false};  // its work is over: its end is on the way to the caller
  WriteResult result;
  FileSystem fs = 0;
  QString file;
  bool network = false;
  int stallMs = 0;
  // On the caller's thread only:
  bool answered = false;
  QPointer<QTimer> watch;
  std::function<void(const WriteAnswer&)> answer;
  std::function<void(const WriteResult&)> late;
};

// Begins the write unless it was given up or the program quits; counted for the quit while it runs.
bool Begin(Write& w) {
  const std::lock_guard<std::mutex> lock(gMutex);
  int waiting = kWaiting;
  if (gQuitting) {
    w.state.compare_exchange_strong(waiting, kGivenUp);
    return false;
  }
  if (!w.state.compare_exchange_strong(waiting, kBegun)) return false;
  gWriting.insert(w.fs);
  return true;
}

void End(const Write& w) {
  {
    const std::lock_guard<std::mutex> lock(gMutex);
    gWriting.erase(gWriting.find(w.fs));
  }
  gChanged.notify_all();
}

// Looked at when the write's file system may have stood still for its time: answers that nothing moves,
// or looks again when it could have.
void Watch(const std::shared_ptr<Write>& w) {
  if (w->answered || !w->watch) return;
  QString file;
  std::optional<qint64> still;
  {
    const std::lock_guard<std::mutex> lock(gMutex);
    still = Still(w->fs, &file);
  }
  // Work after it on its file system that stands still is none of its own.
  if (w->ended) still.reset();
  if (!still || *still < w->stallMs) {
    w->watch->start(int(std::max<qint64>(1, w->stallMs - still.value_or(0))));
    return;
  }
  int waiting = kWaiting;
  const bool givenUp = w->state.compare_exchange_strong(waiting, kGivenUp);
  w->answered = true;
  w->watch->deleteLater();
  WriteAnswer answer;
  answer.network = w->network;
  answer.begun = !givenUp;
  answer.hanging = file.isEmpty() ? w->file : file;
  if (const auto answered = std::exchange(w->answer, nullptr)) answered(answer);
}

}  // namespace

void TrackWork::WorkingOn(const QString& file) {
  if (!tLane) return;
  const std::lock_guard<std::mutex> lock(gMutex);
  tLane->file = file;
}

bool TrackWork::QuitGaveUp() {
  return gGaveUp;
}

bool TrackWork::Stands(FileSystem fs, int stallMs) {
  const std::lock_guard<std::mutex> lock(gMutex);
  const std::optional<qint64> still = Still(fs, nullptr);
  return still && *still >= stallMs;
}

bool RunWork(FileSystem on, const QString& file, std::function<void()> work, QObject* context,
             std::function<void()> done) {
  // The ticket is taken once the thread exists, in the order of the calls.
  auto ticket = std::make_shared<std::optional<quint64>>();
  // A disk of this computer has a block device's number; only the others are looked up in the mounts.
  const bool served = ::major(dev_t(on)) == 0 && ServedFileSystem(on);
  ++gPending;
  const bool started =
      SpareThreads::Run([on, served, file, ticket, work = std::move(work), context, done = std::move(done)] {
        Lane* lane = nullptr;
        {
          std::unique_lock<std::mutex> lock(gMutex);
          gChanged.wait(lock, [&] { return ticket->has_value() && gLanes.at(on)->serving == **ticket; });
          lane = gLanes.at(on).get();
          lane->file = file;
          lane->lastMoved = FileBytes::NowMs();
        }
        tLane = lane;
        FileBytes::TellMovesTo(&lane->lastMoved);
        CopyJournal::HoldEntriesOfThisThread(true);
        FileBytes::KeepCloses();
        // Work on a share runs where a call that its server does not answer holds no thread the program
        // needs to end.
        if (served)
          FileBytes::RunApart(work);
        else
          work();
        CopyJournal::HoldEntriesOfThisThread(false);
        // Posted before the work counts as ended: whoever sees it ended may take the context away.
        QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
        // What the last close of a replaced or removed file frees, after the answer, within the work.
        FileBytes::CloseKept();
        FileBytes::TellMovesTo(nullptr);
        tLane = nullptr;
        {
          const std::lock_guard<std::mutex> lock(gMutex);
          lane->file.clear();
          lane->lastMoved = FileBytes::NowMs();
          if (++lane->serving == lane->next) gLanes.erase(on);
        }
        gChanged.notify_all();
        --gPending;
      });
  if (!started) {
    --gPending;
    return false;
  }
  {
    const std::lock_guard<std::mutex> lock(gMutex);
    std::unique_ptr<Lane>& lane = gLanes[on];
    if (!lane) lane = std::make_unique<Lane>();
    *ticket = lane->next++;
  }
  gChanged.notify_all();
  return true;
}

bool WorkBusy() {
  return gPending.load() > 0;
}

// While a write runs the window stays the user's: modiTunes' WriteTrackFile starts it with WriteTrack, which
// answers once: done, or nothing of it, nor of the work it waits behind on its disk, moved for 10 s (the user
// is told, and the file that hangs named); the write then goes on by itself and ends as its steps say
// (ReplaceTrack.h), or, not begun, never begins. A write into a disk whose work hangs is refused at once
// (HangingWork).
std::optional<bool> WriteTrack(TrackLyricsStore& store, const QString& url, const QString& lyrics,
                               const FileIdentity& expected, int stallMs, QObject* context,
                               std::function<void(const WriteAnswer&)> answered,
                               std::function<void(const WriteResult&)> late) {
  auto w = std::make_shared<Write>();
  w->fs = FileSystemOf(url, expected);
  w->file = LocalTrack::PathOfUrl(url);
  w->network = store.OnNetwork(url, expected);
  w->stallMs = stallMs;
  w->answer = std::move(answered);
  w->late = std::move(late);
  TrackLyricsStore* writer = &store;
  const bool started = RunWork(
      w->fs, w->file,
      [w, writer, url, lyrics, expected] {
        if (Begin(*w)) {
          w->result = writer->Write(url, lyrics, expected);
          End(*w);
        }
        w->ended = true;
      },
      context,
      [w] {
        // What the caller handed in goes here, on its thread, whatever thread lets go of the write last.
        const auto answered = std::exchange(w->answer, nullptr);
        const auto late = std::exchange(w->late, nullptr);
        if (w->answered) {
          if (w->state == kBegun && late) late(w->result);
          return;
        }
        w->answered = true;
        if (w->watch) w->watch->deleteLater();
        WriteAnswer answer;
        answer.network = w->network;
        if (w->state == kBegun) {
          answer.done = true;
          answer.begun = true;
          answer.result = w->result;
        } else {
          // Given up by a quit before it began.
          answer.result = {WriteFailure::System, ECANCELED, QStringLiteral("the program quits")};
        }
        if (answered) answered(answer);
      });
  if (!started) return std::nullopt;
  w->watch = new QTimer(context);
  w->watch->setSingleShot(true);
  QObject::connect(w->watch, &QTimer::timeout, [w] { Watch(w); });
  w->watch->start(std::max(1, stallMs));
  return w->network;
}

QString HangingWork(const QString& url, const FileIdentity& identity, int stallMs) {
  if (LocalTrack::PathOfUrl(url).isEmpty()) return QString();
  const FileSystem fs = FileSystemOf(url, identity);
  QString file;
  const std::lock_guard<std::mutex> lock(gMutex);
  const std::optional<qint64> still = Still(fs, &file);
  return still && *still >= stallMs ? file : QString();
}

// The quit. Every quit (the menu, its key, the main window's close, a termination signal, the session's
// end) takes App::QuitWithoutAsking: QVXService::LetGo and the single-instance lock given back first,
// then the windows closed and the preferences written; after the event loop, _Main waits up to 0.5 s
// for the bus to confirm the name's release (QVXService::AwaitLetGo) and, while file work runs, calls
// SettleForQuit: InPlaceWrite::RequestStop has a write in place end at its nearer end (Change: Forward
// or Back), a new version being made stop (FileBytes::StopCopiesWhen in ReplaceTrack) and go with its
// record, and a write not begun never begin; SettleForQuit waits for the writes under way as long as a
// piece of one is read, written or synced at least every 4 s. A write that stops moving for longer (a file
// server gone) stays in the journal, and asks nothing more of its disk (TrackWork::QuitGaveUp); the process
// then ends at once, its open files left to a keeper (platform::ExitLeavingFilesToAKeeper). No look goes
// into a disk whose work stands still (TrackWork::Stands). A quit never leaves a track mixed while its file
// answers.
bool SettleForQuit(int stallMs) {
  // A track that changes in place finishes or undoes itself, a new version being made stops and goes, and
  // a write that has not begun never begins; what does not move for `stallMs` is left to the journal.
  InPlaceWrite::RequestStop();
  std::unique_lock<std::mutex> lock(gMutex);
  gQuitting = true;
  while (!gWriting.empty()) {
    qint64 still = stallMs;
    for (const FileSystem fs : gWriting) still = std::min(still, Still(fs, nullptr).value_or(0));
    if (still >= stallMs) {
      gGaveUp = true;
      break;
    }
    gChanged.wait_for(lock, std::chrono::milliseconds(stallMs - still));
  }
  lock.unlock();
  return !InPlaceWrite::Changing();
}

}  // namespace trackfile
