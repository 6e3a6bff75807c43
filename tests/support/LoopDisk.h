#pragma once

// A disk of its own, an image file on a loop device made into a file system of a given type (ext4, xfs,
// btrfs), mounted at a path for as long as the object lives. Its power can be cut: the file system is shut
// down at once without writing what it had not yet sent to the disk (FS_IOC_SHUTDOWN, no log flush), so
// that the image holds what a disk holds after a power cut. It then comes back from that image through
// another loop device: another device number, as a stick plugged into another port. Unusable without the
// administrator, loop devices and the file system's own tools (Why says what is missing).

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdint>

#ifndef FS_IOC_SHUTDOWN
#define FS_IOC_SHUTDOWN _IOR('X', 125, uint32_t)
#endif

namespace testsupport {

class LoopDisk {
 public:
  LoopDisk(const QString& image, const QString& where, const QString& type, qint64 megabytes = 320)
      : image_(image), where_(where) {
    if (::geteuid() != 0) {
      why_ = QStringLiteral("a disk of its own needs the administrator");
      return;
    }
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.") + type);
    if (mkfs.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("losetup")).isEmpty()) {
      why_ = QStringLiteral("no mkfs.%1 or losetup here").arg(type);
      return;
    }
    QDir().mkpath(where);
    QFile file(image);
    // xfs takes 300 MB at least; the image is sparse.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(megabytes << 20)) {
      why_ = QStringLiteral("no room for the disk's image");
      return;
    }
    file.close();
    if (Command(mkfs, {QStringLiteral("-q"),
                       type == QStringLiteral("ext4") ? QStringLiteral("-F") : QStringLiteral("-f"), image}) != 0) {
      why_ = QStringLiteral("mkfs.%1 failed").arg(type);
      return;
    }
    if (!Attach() || !Mount()) why_ = QStringLiteral("no loop device could be mounted here");
  }
  ~LoopDisk() {
    if (mounted_) ::umount2(QFile::encodeName(where_).constData(), MNT_DETACH);
    Detach();
  }
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;

  bool Mounted() const { return mounted_; }
  QString Why() const { return why_; }
  // The power is cut: nothing the file system had not sent to the disk reaches it; the mount goes.
  void CutPower() {
    if (!mounted_) return;
    const int fd = ::open(QFile::encodeName(where_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    uint32_t flags = 2;  // FS_SHUTDOWN_FLAGS_NOLOGFLUSH
    if (fd >= 0) {
      ::ioctl(fd, FS_IOC_SHUTDOWN, &flags);
      ::close(fd);
    }
    ::umount2(QFile::encodeName(where_).constData(), MNT_DETACH);
    mounted_ = false;
  }
  // Plugged in again: mounted at the same path from what the image holds, through another loop device.
  bool Back() {
    const QString was = device_;
    if (!Attach()) return false;
    Command(QStringLiteral("losetup"), {QStringLiteral("-d"), was});
    return Mount();
  }

 private:
  static int Command(const QString& program, const QStringList& arguments, QByteArray* out = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    if (out) *out = p.readAllStandardOutput().trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  bool Attach() {
    QByteArray device;
    if (Command(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image_}, &device) != 0)
      return false;
    device_ = QString::fromLocal8Bit(device);
    return !device_.isEmpty();
  }
  void Detach() {
    if (!device_.isEmpty()) Command(QStringLiteral("losetup"), {QStringLiteral("-d"), device_});
    device_.clear();
  }
  bool Mount() {
    mounted_ = Command(QStringLiteral("mount"), {device_, where_}) == 0;
    return mounted_;
  }

  QString image_;
  QString where_;
  QString device_;
  QString why_;
  bool mounted_ = false;
};

}  // namespace testsupport
