#pragma once

// The mounts this process sees (/proc/self/mountinfo): whether a disk is mounted, which file system holds
// a path, and of what type it is, all told by the table alone, without asking a file system that may not
// answer.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace trackfile::MountTable {

// The table as it is now. It is read again only once the kernel has marked it changed (poll's POLLPRI on
// a descriptor of the table kept open): a look at the mounts that finds them as they were costs a poll,
// not a read of the whole table.
class Snapshot {
 public:
  Snapshot();
  // Whether a file system of this device number is mounted anywhere.
  bool Mounted(quint64 device) const;
  // The device number of the mount that holds `path` (absolute), found by its mount point alone; the
  // mount point itself counts as held by what is mounted there. 0 when the table is unreadable.
  quint64 DeviceAt(const QString& path) const;
  // The mount point of that mount; empty when the table is unreadable.
  QByteArray PointAt(const QString& path) const;
  // The type the table gives the mount that holds `path` ("fuse.sshfs", "nfs4"); empty when none is known.
  QString TypeAt(const QString& path) const;
  // The type of the mount of this device number; empty when it is not mounted.
  QString TypeOf(quint64 device) const;

 private:
  struct Mount {
    QByteArray point;
    quint64 device = 0;
    QString type;
  };
  const Mount* Holding(const QString& path) const;
  static QList<Mount> Read(int fd);
  QList<Mount> mounts_;
};

// The same, each from a table read for the one question.
bool Mounted(quint64 device);
QString TypeAt(const QString& path);

}  // namespace trackfile::MountTable
