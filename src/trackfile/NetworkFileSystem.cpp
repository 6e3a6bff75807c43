// Whether a track's file lies on another computer: told by the type of its file system, and for FUSE,
// which serves local disks as well as remote ones, by the type the mount table gives that mount.

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "trackfile/MountTable.h"
#include "trackfile/TrackFile.h"

namespace trackfile {

namespace {

constexpr quint64 kFuse = 0x65735546;

// The mount's type as /proc/self/mountinfo gives it ("fuse.sshfs"), found by the device number.
QString MountType(dev_t device) {
  QFile table(QStringLiteral("/proc/self/mountinfo"));
  if (!table.open(QIODevice::ReadOnly)) return QString();
  const QByteArray id = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
  // A mount table is a few hundred lines; this bounds what a strange one could cost.
  for (const QByteArray& line : table.read(4 << 20).split('\n')) {
    // "36 35 0:52 / /mnt/share rw,relatime shared:1 - fuse.sshfs host:/ rw,...": the device is the
    // third field, the type the first after the lone "-".
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 3 || fields[2] != id) continue;
    const qsizetype dash = fields.indexOf("-");
    if (dash >= 0 && dash + 1 < fields.size()) return QString::fromUtf8(fields[dash + 1]);
  }
  return QString();
}

}  // namespace

bool NetworkFileSystem(quint64 type, const QString& mountType) {
  switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2/3
    case 0x5346414F:  // AFS (OpenAFS)
    case 0x6B414653:  // AFS (kAFS)
    case 0x00C36400:  // Ceph
    case 0x01021997:  // 9p
    case 0x73757245:  // Coda
    case 0x564C:      // NCP
      return true;
    case kFuse: {
      // gvfsd-fuse and kio-fuse are where a desktop's file manager mounts a NAS (SMB, SFTP, WebDAV...).
      static const QStringList remote{QStringLiteral("sshfs"),      QStringLiteral("rclone"),
                                      QStringLiteral("s3fs"),       QStringLiteral("gcsfuse"),
                                      QStringLiteral("curlftpfs"),  QStringLiteral("smbnetfs"),
                                      QStringLiteral("glusterfs"),  QStringLiteral("ceph-fuse"),
                                      QStringLiteral("gvfsd-fuse"), QStringLiteral("kio-fuse")};
      const QString sub = mountType.startsWith(QStringLiteral("fuse.")) ? mountType.mid(5) : mountType;
      return remote.contains(sub);
    }
    default: return false;
  }
}

bool OnNetworkFileSystem(const QString& url) {
  const QUrl address(url);
  if (!address.isLocalFile()) return false;
  const QString path = address.toLocalFile();
  // The file, or its folder when the file is not there (yet, or any more).
  for (const QString& where : {path, QFileInfo(path).path()}) {
    const QByteArray native = QFile::encodeName(where);
    struct statfs fs {};
    struct stat st {};
    if (::statfs(native.constData(), &fs) != 0 || ::stat(native.constData(), &st) != 0) continue;
    const quint64 type = quint64(quint32(fs.f_type));
    return NetworkFileSystem(type, type == kFuse ? MountType(st.st_dev) : QString());
  }
  // Neither answers (a share whose server or connection is gone): the mount table tells what it is.
  const QString mounted = MountTable::TypeAt(path);
  if (mounted.startsWith(QStringLiteral("fuse"))) return NetworkFileSystem(kFuse, mounted);
  static const QStringList remote{QStringLiteral("nfs"),  QStringLiteral("nfs4"),  QStringLiteral("cifs"),
                                  QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("afs"),
                                  QStringLiteral("ceph"), QStringLiteral("9p"),    QStringLiteral("coda")};
  return remote.contains(mounted);
}

}  // namespace trackfile
