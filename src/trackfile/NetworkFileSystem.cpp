// Whether a track's file lies on another computer: told by the type of its file system, and for FUSE,
// which serves local disks as well as remote ones, by the type the mount table gives that mount. The
// mount table alone tells it for a file: a share that does not answer is never asked.

#include "trackfile/LocalTrack.h"
#include "trackfile/MountTable.h"
#include "trackfile/TrackFile.h"

namespace trackfile {

namespace {

constexpr quint64 kFuse = 0x65735546;

// The same, told by the type the mount table names ("nfs4", "fuse.sshfs").
bool NetworkMountType(const QString& mounted) {
  if (mounted.startsWith(QStringLiteral("fuse"))) return NetworkFileSystem(kFuse, mounted);
  static const QStringList remote{QStringLiteral("nfs"),  QStringLiteral("nfs4"),  QStringLiteral("cifs"),
                                  QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("afs"),
                                  QStringLiteral("ceph"), QStringLiteral("9p"),    QStringLiteral("coda"),
                                  QStringLiteral("ncpfs")};
  return remote.contains(mounted);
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

namespace {

FileSystem FileSystemIn(const MountTable::Snapshot& table, const QString& url, const FileIdentity& identity) {
  if (identity.known && table.Mounted(identity.device)) return identity.device;
  const QString path = LocalTrack::PathOfUrl(url);
  return path.isEmpty() ? 0 : table.DeviceAt(path);
}

}  // namespace

FileSystem FileSystemOf(const QString& url, const FileIdentity& identity) {
  return FileSystemIn(MountTable::Snapshot(), url, identity);
}

bool OnNetworkFileSystem(const QString& url, const FileIdentity& identity) {
  if (LocalTrack::PathOfUrl(url).isEmpty()) return false;
  const MountTable::Snapshot table;
  return NetworkMountType(table.TypeOf(FileSystemIn(table, url, identity)));
}

bool ServedFileSystem(FileSystem fileSystem) {
  const QString type = MountTable::Snapshot().TypeOf(fileSystem);
  return type.startsWith(QStringLiteral("fuse")) || NetworkMountType(type);
}

}  // namespace trackfile
