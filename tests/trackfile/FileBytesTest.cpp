// Bytes moved for a write into a track: a sync is work that moves as much as a read or a write, so that a
// quit waiting while the write moves does not give up inside one long sync on a slow disk (USB, SD).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "trackfile/FileBytes.h"
#include "trackfile/TrackFile.h"

namespace {

namespace bytes = trackfile::FileBytes;

TEST(FileBytesTest, ASyncCountsAsWorkThatMovesAPieceAtATime) {
  QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/sync-XXXXXX"));  // a real disk where there is one
  ASSERT_TRUE(dir.isValid());
  const int fd =
      ::open(QFile::encodeName(dir.filePath(QStringLiteral("track"))).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const QByteArray piece(bytes::kChunk, 'x');
  constexpr int kPieces = 24;
  for (int i = 0; i < kPieces; ++i)
    ASSERT_EQ(::pwrite(fd, piece.constData(), piece.size(), off_t(i) * piece.size()), piece.size());
  const quint64 before = trackfile::FileBytes::Heartbeat();
  EXPECT_EQ(bytes::Sync(fd), 0);
  EXPECT_GE(trackfile::FileBytes::Heartbeat() - before, quint64(kPieces));

  // The copy of a large range syncs as it goes, and each synced piece counts too.
  const int to =
      ::open(QFile::encodeName(dir.filePath(QStringLiteral("copy"))).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(to, 0);
  const quint64 copying = trackfile::FileBytes::Heartbeat();
  EXPECT_EQ(bytes::CopyRange(fd, 0, qint64(kPieces) * bytes::kChunk, to, 0, false), 0);
  EXPECT_GE(trackfile::FileBytes::Heartbeat() - copying, quint64(2 * kPieces + 16));  // read, written, a window synced
  ::close(to);
  ::close(fd);
}

}  // namespace
