// Bytes moved for a write into a track: a sync is work that moves as much as a read or a write, so that a
// quit waiting while the write moves does not give up inside one long sync on a slow disk (USB, SD).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "trackfile/FileBytes.h"
#include "trackfile/TrackFile.h"

namespace {

using namespace trackfile;

TEST(FileBytesTest, ASyncCountsAsWorkThatMovesAPieceAtATime) {
  QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/sync-XXXXXX"));  // a real disk where there is one
  ASSERT_TRUE(dir.isValid());
  const int fd =
      ::open(QFile::encodeName(dir.filePath(QStringLiteral("track"))).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const QByteArray piece(FileBytes::kChunk, 'x');
  constexpr int kPieces = 24;
  for (int i = 0; i < kPieces; ++i)
    ASSERT_EQ(::pwrite(fd, piece.constData(), piece.size(), off_t(i) * piece.size()), piece.size());
  const quint64 before = trackfile::FileBytes::Heartbeat();
  EXPECT_EQ(FileBytes::Sync(fd), 0);
  EXPECT_GE(trackfile::FileBytes::Heartbeat() - before, quint64(kPieces));

  // The copy of a large range syncs as it goes, and each synced piece counts too.
  const int to =
      ::open(QFile::encodeName(dir.filePath(QStringLiteral("copy"))).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(to, 0);
  const quint64 copying = trackfile::FileBytes::Heartbeat();
  EXPECT_EQ(FileBytes::CopyRange(fd, 0, qint64(kPieces) * FileBytes::kChunk, to, 0, false), 0);
  EXPECT_GE(trackfile::FileBytes::Heartbeat() - copying, quint64(kPieces + 16));  // each piece copied, a window synced
  ::close(to);
  ::close(fd);
}

int WriteFile(const QString& path, const QByteArray& bytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0 && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size()) return -1;
  return fd;
}

// The shared start and end of two versions, compared a chunk at a time and a block within it: a difference
// on either side of each edge, at the first and the last byte, none at all, and versions of other sizes.
TEST(FileBytesTest, CommonEndsFindTheFirstAndLastDifferenceWhereverTheyFall) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  constexpr qint64 kChunk = FileBytes::kChunk;
  QByteArray old(2 * kChunk + 5000, Qt::Uninitialized);
  for (qint64 i = 0; i < old.size(); ++i) old[i] = char((i * 7919) >> 3);
  const qint64 size = old.size();
  const auto changed = [&](std::initializer_list<qint64> at) {
    QByteArray b = old;
    for (const qint64 i : at) b[i] = char(~b.at(i));
    return b;
  };
  const struct {
    const char* name;
    QByteArray fresh;
  } cases[] = {
      {"the same", old},
      {"first byte", changed({0})},
      {"last byte", changed({size - 1})},
      {"before a block edge", changed({4095})},
      {"at a block edge", changed({4096})},
      {"before a chunk edge", changed({kChunk - 1})},
      {"at a chunk edge", changed({kChunk})},
      {"after a chunk edge", changed({kChunk + 1})},
      {"a chunk from the end", changed({size - kChunk})},
      {"before a chunk from the end", changed({size - kChunk - 1})},
      {"a block from the end", changed({size - 4096})},
      {"two differences", changed({10, size - 10})},
      {"grown in front", QByteArray("new head ") + old},
      {"grown a chunk in", old.left(kChunk) + QByteArray(3000, 'x') + old.mid(kChunk)},
      {"shrunk", old.left(100) + old.mid(4196)},
      {"longer at the end", old + QByteArray(10, 'y')},
      {"cut at the end", old.left(size - 1)},
      {"empty", QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray& fresh = c.fresh;
    const int a = WriteFile(dir.filePath(QStringLiteral("old")), old);
    const int b = WriteFile(dir.filePath(QStringLiteral("new")), fresh);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const qint64 limit = std::min(size, qint64(fresh.size()));
    const qint64 prefix = std::mismatch(old.cbegin(), old.cbegin() + limit, fresh.cbegin()).first - old.cbegin();
    const auto sameAtEnd = [&](qint64 within) -> qint64 {
      return std::mismatch(old.crbegin(), old.crbegin() + within, fresh.crbegin()).first - old.crbegin();
    };
    const qint64 suffix = sameAtEnd(limit - prefix);
    // Told nothing, and told of an end the caller compared: part of the shared one, all of it, and one that
    // runs into the shared start (never counted twice).
    for (const qint64 known : {qint64(0), suffix / 2, suffix, qint64(sameAtEnd(limit))}) {
      qint64 p = -1, s = -1;
      QByteArray head;
      ASSERT_EQ(FileBytes::CommonEnds(a, size, b, fresh.size(), &p, &s, known,
                                      [&](const char* data, qint64 n) { head.append(data, n); }),
                0);
      EXPECT_EQ(p, prefix);
      EXPECT_EQ(s, suffix) << "told " << known;
      EXPECT_EQ(head, old.left(prefix));
    }
    ::close(a);
    ::close(b);
  }
}

}  // namespace
