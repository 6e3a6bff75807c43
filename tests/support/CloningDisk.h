#pragma once

// A small file system of its own that clones files (shares a copy's blocks with its source until either
// changes): XFS with reflinks or btrfs, in a sparse image file on a loop device, mounted at a folder, for
// the administrator with the file system's tools (scripts/setup installs them). Gone with the object; the
// tests of a program share one of each (Shared), made when first asked for, so that its mounts come and
// go once (a mount is seen by every program on the machine).

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class CloningDisk {
 public:
  enum class Type { Xfs, Btrfs };

  explicit CloningDisk(Type type) : type_(type) {
    if (::geteuid() != 0 || !images_.isValid()) return;
    const QString image = images_.filePath(QStringLiteral("disk.img"));
    mount_ = images_.filePath(QStringLiteral("disk"));
    QFile file(image);
    // The least XFS takes.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(320) << 20)) return;
    file.close();
    const QStringList make = type == Type::Xfs ? QStringList{QStringLiteral("mkfs.xfs"), QStringLiteral("-q"),
                                                             QStringLiteral("-m"), QStringLiteral("reflink=1"), image}
                                               : QStringList{QStringLiteral("mkfs.btrfs"), QStringLiteral("-q"), image};
    QDir().mkpath(mount_);
    // The loop device goes with the mount.
    mounted_ = Run(make) && Run({QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("loop"), image, mount_});
  }
  ~CloningDisk() {
    if (mounted_) ::umount2(QFile::encodeName(mount_).constData(), MNT_DETACH);
  }
  CloningDisk(const CloningDisk&) = delete;
  CloningDisk& operator=(const CloningDisk&) = delete;

  static const CloningDisk& Shared(Type type) {
    static CloningDisk xfs(Type::Xfs);
    static CloningDisk btrfs(Type::Btrfs);
    return type == Type::Xfs ? xfs : btrfs;
  }

  bool Mounted() const { return mounted_; }
  const QString& Path() const { return mount_; }
  const char* Name() const { return type_ == Type::Xfs ? "XFS" : "btrfs"; }

 private:
  static bool Run(const QStringList& command) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  Type type_;
  QTemporaryDir images_;
  QString mount_;
  bool mounted_ = false;
};

// Runs `test(folder, clones)` in `plain`, a folder on a disk that does not clone (the caller's), then on
// each disk that clones, each under the disk's name; a disk that could not be made fails the test.
template <typename Test>
void OnEachDisk(const QString& plain, const Test& test) {
  {
    SCOPED_TRACE("a disk that does not clone");
    test(plain, false);
  }
  for (const CloningDisk::Type type : {CloningDisk::Type::Xfs, CloningDisk::Type::Btrfs}) {
    const CloningDisk& disk = CloningDisk::Shared(type);
    SCOPED_TRACE(disk.Name());
    if (!disk.Mounted()) {
      ADD_FAILURE() << disk.Name() << ": scripts/setup installs its tools";
      continue;
    }
    test(disk.Path(), true);
  }
}

}  // namespace testsupport
