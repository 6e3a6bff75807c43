// A look at a track's file made on a thread of its own (a spare one: SpareThreads): a file that hangs (its
// file server gone) holds that thread alone. The caller waits a moment at most, and not at all while an
// earlier look into the same file system still hangs: one thread is caught for each file system that
// hangs, however many of its files the player names. The look follows the path a folder at a time, so that
// the file system each step enters is known before the step touches it, links that lead into another
// included.

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "trackfile/LocalTrack.h"
#include "trackfile/MountTable.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/SpareThreads.h"
#include "trackfile/journal/TrackWork.h"

namespace trackfile {

namespace {

// How long the file work of a disk stands still before its disk is taken as not answering a look.
constexpr int kWorkStillMs = 2000;

struct Look {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool blocked = false;  // it came to a file system where another look hangs, and went no further
  FileSystem in = 0;     // the file system it touches now
  bool hanging = false;  // its caller stopped waiting: `marked` is taken as hanging until it ends
  FileSystem marked = 0;
  FileLook found;
};

// The file systems (by device) with a look that has not answered, and how many. Never destroyed: a look
// may end as the process does.
std::mutex gHangingMutex;
QHash<FileSystem, int>& Hanging() {
  static auto* hanging = new QHash<FileSystem, int>;
  return *hanging;
}

bool HangsIn(FileSystem fs) {
  const std::lock_guard<std::mutex> lock(gHangingMutex);
  return Hanging().value(fs) > 0;
}

// Goes through the path's parts as the kernel does, links followed, telling `look` each file system
// before it is touched; false at the first one where another look hangs. A part that cannot be looked
// at ends the walk: the look itself tells what that means.
bool Walk(const QString& path, const MountTable::Snapshot& table, Look* look) {
  QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  QString at = QStringLiteral("/");
  for (int links = 0; !parts.isEmpty();) {
    const QString part = parts.takeFirst();
    if (part == QStringLiteral(".")) continue;
    if (part == QStringLiteral("..")) {
      at = at.left(std::max<qsizetype>(1, at.lastIndexOf(u'/')));
      continue;
    }
    const QString next = (at == QStringLiteral("/") ? at : at + u'/') + part;
    const FileSystem fs = table.DeviceAt(next);
    if (HangsIn(fs)) return false;
    {
      const std::lock_guard<std::mutex> lock(look->mutex);
      look->in = fs;
    }
    // Only whether the part is a link: what the kernel knows of it does, without asking its file server
    // (a share's own folder, its attributes long expired, would wait for a server gone).
    struct statx st {};
    const QByteArray native = QFile::encodeName(next);
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE, &st) != 0)
      return true;
    if (!S_ISLNK(st.stx_mode)) {
      at = next;
      continue;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(native.constData(), target, sizeof target);
    if (length <= 0 || ++links > 40) return true;
    const QString to = QFile::decodeName(QByteArray(target, length));
    parts = to.split(u'/', Qt::SkipEmptyParts) + parts;
    if (to.startsWith(u'/')) at = QStringLiteral("/");
  }
  return true;
}

}  // namespace

void LookApart(const std::function<void()>& work) {
  FileBytes::RunApart(work);
}

std::optional<FileLook> LookAtFile(const QString& url, int waitMs) {
  // An address that names no local file is told apart by its text alone.
  const QString path = LocalTrack::PathOfUrl(url);
  if (path.isEmpty()) return FileLook{RefusedUnread(url), {}};
  // The mount that holds the path as it is written: no thread for a look that would wait behind another,
  // nor into a disk whose file work stands still (a write into it that does not answer). A thread caught
  // in a call that a file server has taken may hold the process at its end until the server answers.
  const MountTable::Snapshot table;
  const FileSystem fs = table.DeviceAt(path);
  if (HangsIn(fs) || TrackWork::Stands(fs, kWorkStillMs)) return std::nullopt;
  auto look = std::make_shared<Look>();
  const bool started = SpareThreads::Run([look, url, path, table] {
    FileLook found;
    bool walked = false;
    // In a process of its own: a look its file server does not answer holds no thread of the program.
    LookApart([&] {
      walked = Walk(path, table, look.get());
      if (walked) found = {RefusedUnread(url), IdentifyFile(url)};
    });
    bool hanging = false;
    FileSystem in = 0;
    {
      const std::lock_guard<std::mutex> lock(look->mutex);
      look->found = std::move(found);
      look->blocked = !walked;
      look->finished = true;
      hanging = look->hanging;
      in = look->marked;
    }
    look->done.notify_all();
    if (!hanging) return;
    const std::lock_guard<std::mutex> lock(gHangingMutex);
    if (--Hanging()[in] <= 0) Hanging().remove(in);
  });
  if (!started) return std::nullopt;
  {
    std::unique_lock<std::mutex> lock(look->mutex);
    if (look->done.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return look->finished; }))
      return look->blocked ? std::nullopt : std::optional<FileLook>(look->found);
  }
  // Its file system is marked hanging unless it ended just now; its end takes the mark away.
  const std::lock_guard<std::mutex> hangingLock(gHangingMutex);
  const std::lock_guard<std::mutex> lock(look->mutex);
  if (look->finished) return look->blocked ? std::nullopt : std::optional<FileLook>(look->found);
  look->hanging = true;
  look->marked = look->in;
  ++Hanging()[look->marked];
  return std::nullopt;
}

}  // namespace trackfile
