#include "trackfile/MountTable.h"

#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>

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

}  // namespace

Snapshot::Snapshot() {
  // "36 35 0:52 / /mnt/share rw,relatime shared:1 - fuse.sshfs host:/ rw": the device is the third field,
  // the mount point the fifth, the type the first after the lone "-". A mount table is a few hundred
  // lines; this bounds what a strange one could cost.
  QFile table(QStringLiteral("/proc/self/mountinfo"));
  if (!table.open(QIODevice::ReadOnly)) return;
  for (const QByteArray& line : table.read(4 << 20).split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size()) continue;
    const QList<QByteArray> numbers = fields.at(2).split(':');
    if (numbers.size() != 2) continue;
    const quint64 device = makedev(numbers.at(0).toUInt(), numbers.at(1).toUInt());
    mounts_.append({Unescaped(fields.at(4)), device, QString::fromUtf8(fields.at(dash + 1))});
  }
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
