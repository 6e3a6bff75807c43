#pragma once

// A disk of its own, this small, for as long as the object lives, so that a test can fill it;
// unusable without the administrator.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

class SmallDisk {
 public:
  SmallDisk(const QString& where, const char* size) : where_(where) {
    QDir().mkpath(where);
    mounted_ = ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0,
                       QByteArray(QByteArray("mode=0777,size=") + size).constData()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(QFile::encodeName(where_).constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Takes the disk's room but `keep` bytes.
  void Fill(qint64 keep = 0) {
    QFile filler(QDir(where_).filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    filler.resize(filler.size() - keep);
  }
  void Empty() { QFile::remove(QDir(where_).filePath(QStringLiteral("filler"))); }

 private:
  QString where_;
  bool mounted_ = false;
};

}  // namespace testsupport
