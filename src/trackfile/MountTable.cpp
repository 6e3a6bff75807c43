#include "trackfile/MountTable.h"

#include <sys/sysmacros.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

namespace trackfile::MountTable {

namespace {

// The table's lines split into fields; a mount table is a few hundred lines, and this bounds what a
// strange one could cost.
QList<QList<QByteArray>> Lines() {
  QList<QList<QByteArray>> lines;
  QFile table(QStringLiteral("/proc/self/mountinfo"));
  if (!table.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray& line : table.read(4 << 20).split('\n'))
    if (!line.isEmpty()) lines << line.split(' ');
  return lines;
}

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

bool Mounted(quint64 device) {
  // "36 35 0:52 / /mnt/share rw,relatime shared:1 - fuse.sshfs host:/ rw": the device is the third field.
  const QByteArray id = QByteArray::number(major(dev_t(device))) + ':' + QByteArray::number(minor(dev_t(device)));
  for (const QList<QByteArray>& fields : Lines())
    if (fields.size() > 2 && fields.at(2) == id) return true;
  return false;
}

QString TypeAt(const QString& path) {
  const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
  QByteArray best;
  QString type;
  for (const QList<QByteArray>& fields : Lines()) {
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size()) continue;
    const QByteArray point = Unescaped(fields.at(4));
    const bool holds = point == "/" || native == point || native.startsWith(QByteArray(point + '/'));
    // The last of equal mount points is the one on top.
    if (holds && point.size() >= best.size()) {
      best = point;
      type = QString::fromUtf8(fields.at(dash + 1));
    }
  }
  return type;
}

}  // namespace trackfile::MountTable
