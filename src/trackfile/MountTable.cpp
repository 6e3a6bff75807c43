#include "trackfile/MountTable.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <mutex>

namespace trackfile::MountTable {

namespace {

// A mount point as the table writes it: blanks, tabs, newlines and backslashes as octal escapes.
QByteArray Unescaped(const QByteArray& field) {
  QByteArray out;
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field.at(i) == '\\' && i + 3 < field.size()) {
      bool ok = false;
      const int c = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out += char(c);
        i += 3;
        continue;
      }
    }
    out += field.at(i);
  }
  return out;
}

// The program's own process, taken as it loads: a look made in a process of its own (LookApart) that opens
// the table first opens the program's, which outlives it.
const pid_t gProgram = ::getpid();

}  // namespace

QList<Snapshot::Mount> Snapshot::Read(int fd) {
  // "36 35 0:52 / /mnt/share rw,relatime shared:1 - fuse.sshfs host:/ rw": the device is the third field,
  // the mount point the fifth, the type the first after the lone "-". A mount table is a few hundred
  // lines; this bounds what a strange one could cost.
  QList<Mount> mounts;
  if (::lseek(fd, 0, SEEK_SET) != 0) return mounts;
  constexpr qsizetype kMost = 4 << 20;
  QByteArray text;
  for (qsizetype got = 0; text.size() < kMost;) {
    text.resize(std::min(kMost, text.size() + 65536));
    const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      text.resize(got);
      break;
    }
    got += n;
    text.resize(got);
  }
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size()) continue;
    const QList<QByteArray> numbers = fields.at(2).split(':');
    if (numbers.size() != 2) continue;
    const quint64 device = makedev(numbers.at(0).toUInt(), numbers.at(1).toUInt());
    mounts.append({Unescaped(fields.at(4)), device, QString::fromUtf8(fields.at(dash + 1))});
  }
  return mounts;
}

Snapshot::Snapshot() {
  // The table's descriptor stays open for the whole run: the kernel marks on it each change of the mounts
  // since it was last polled, and the table read after the mark holds that change. Never destroyed: a
  // look may end as the process does.
  static std::mutex mutex;
  static int fd = -1;
  static auto* kept = new QList<Mount>;
  const std::lock_guard<std::mutex> lock(mutex);
  if (fd < 0)
    fd = ::open(QByteArray("/proc/" + QByteArray::number(gProgram) + "/mountinfo").constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  pollfd changed{fd, POLLPRI, 0};
  while (::poll(&changed, 1, 0) < 0 && errno == EINTR) {
  }
  // A table that could not be read is read again at the next look.
  if (kept->isEmpty() || (changed.revents & (POLLPRI | POLLERR))) *kept = Read(fd);
  mounts_ = *kept;
}

bool Snapshot::Mounted(quint64 device) const {
  for (const Mount& mount : mounts_)
    if (mount.device == device) return true;
  return false;
}

const Snapshot::Mount* Snapshot::Holding(const QString& path) const {
  const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
  const Mount* best = nullptr;
  for (const Mount& mount : mounts_) {
    const bool holds = mount.point == "/" || native == mount.point || native.startsWith(QByteArray(mount.point + '/'));
    // The last of equal mount points is the one on top.
    if (holds && (!best || mount.point.size() >= best->point.size())) best = &mount;
  }
  return best;
}

quint64 Snapshot::DeviceAt(const QString& path) const {
  const Mount* mount = Holding(path);
  return mount ? mount->device : 0;
}

QByteArray Snapshot::PointAt(const QString& path) const {
  const Mount* mount = Holding(path);
  return mount ? mount->point : QByteArray();
}

QString Snapshot::TypeAt(const QString& path) const {
  const Mount* mount = Holding(path);
  return mount ? mount->type : QString();
}

QString Snapshot::TypeOf(quint64 device) const {
  for (const Mount& mount : mounts_)
    if (mount.device == device) return mount.type;
  return QString();
}

bool Mounted(quint64 device) {
  return Snapshot().Mounted(device);
}

QString TypeAt(const QString& path) {
  return Snapshot().TypeAt(path);
}

}  // namespace trackfile::MountTable
