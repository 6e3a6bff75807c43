// Bytes moved for a write into a track: a sync is work that moves as much as a read or a write, so that a
// quit waiting while the write moves does not give up inside one long sync on a slow disk (USB, SD).

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <thread>

#include "support/CloningDisk.h"
#include "support/FuseMount.h"
#include "support/SmallDisk.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileBytes.h"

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

  // The copy of a large range syncs as it goes, and each synced piece counts too (a copy a byte on, which
  // no disk clones).
  const int to =
      ::open(QFile::encodeName(dir.filePath(QStringLiteral("copy"))).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(to, 0);
  const quint64 copying = trackfile::FileBytes::Heartbeat();
  EXPECT_EQ(FileBytes::CopyRange(fd, 0, qint64(kPieces) * FileBytes::kChunk, to, 1, false), 0);
  EXPECT_GE(trackfile::FileBytes::Heartbeat() - copying, quint64(kPieces + 16));  // each piece copied, a window synced
  ::close(to);
  ::close(fd);
}

// The system call a thread of this process is in now (its number), -1 when it runs or cannot be told.
int CallOf(pid_t tid) {
  QFile call(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
  if (!call.open(QIODevice::ReadOnly)) return -1;
  bool number = false;
  const int which = call.readAll().split(' ').value(0).toInt(&number);
  return number ? which : -1;
}

// On a file system a process serves (FUSE), a sync is made in a process of its own that shares the file,
// with the same answer, the same pieces counted as moving, and the same errors; while its server does not
// answer, the thread that asked waits outside the file system, where a quit ends it.
TEST(FileBytesTest, ASyncOnAServedFileSystemIsMadeInAProcessOfItsOwn) {
  QTemporaryDir home(QDir::currentPath() + QStringLiteral("/served-XXXXXX"));
  ASSERT_TRUE(home.isValid());
  testsupport::FuseMount nas(home.filePath(QStringLiteral("data")), home.filePath(QStringLiteral("nas")));
  if (!nas.Mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs and the administrator)";
  const QString local = home.filePath(QStringLiteral("data"));
  const QString served = home.filePath(QStringLiteral("nas"));
  const QByteArray piece(FileBytes::kChunk, 'x');
  constexpr int kPieces = 8;
  for (const QString& folder : {local, served}) {
    SCOPED_TRACE(folder.toStdString());
    const int fd =
        ::open(QFile::encodeName(folder + QStringLiteral("/track")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < kPieces; ++i)
      ASSERT_EQ(::pwrite(fd, piece.constData(), piece.size(), off_t(i) * piece.size()), piece.size());
    const quint64 before = FileBytes::Heartbeat();
    EXPECT_EQ(FileBytes::Sync(fd), 0);
    EXPECT_GE(FileBytes::Heartbeat() - before, quint64(kPieces));
    EXPECT_EQ(FileBytes::SyncFileSystem(fd), 0);
    // A folder opened only to be reached through cannot be synced: the journal then opens it anew.
    const int path = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(path, 0);
    EXPECT_EQ(FileBytes::Sync(path), EBADF);
    ::close(path);
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(FileBytes::Sync(dir), 0);
    ::close(dir);
    ::close(fd);
  }

  const int fd = ::open(QFile::encodeName(served + QStringLiteral("/track")).constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  nas.Hang();
  std::atomic<pid_t> tid{0};
  std::atomic<int> answer{-1};
  std::thread syncing([&] {
    tid = ::gettid();
    answer = FileBytes::Sync(fd);
  });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return tid != 0 && CallOf(tid) >= 0; }, 10000));
  QTest::qWait(300);
  EXPECT_EQ(answer, -1);
  const int call = CallOf(tid);
  EXPECT_TRUE(call == SYS_poll || call == SYS_ppoll) << call;
  nas.Answer();
  syncing.join();
  EXPECT_EQ(answer, 0);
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

// On a disk that clones, a copy that starts at a block's edge in both files shares the source's blocks (its
// hole stays a hole) until a byte of it changes, which is then its own; a copy that does not start at a
// block's edge, and any copy on a disk that does not clone, shares none. What it holds is the source's
// in every case.
TEST(FileBytesTest, ACopyFromABlocksEdgeSharesItsBlocksOnADiskThatClones) {
  constexpr qint64 kBlock = 4096;
  QByteArray bytes(3 * FileBytes::kChunk + 1234, Qt::Uninitialized);
  for (qint64 i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) >> 5);
  const qint64 holeAt = FileBytes::kChunk, holeSize = 64 * kBlock;
  bytes.replace(holeAt, holeSize, QByteArray(holeSize, '\0'));
  if (::geteuid() != 0) GTEST_SKIP() << "disks of its own need the administrator";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const testsupport::SmallDisk plain(dir.filePath(QStringLiteral("tmpfs")), "16m");
  ASSERT_TRUE(plain.Mounted());
  testsupport::OnEachDisk(dir.filePath(QStringLiteral("tmpfs")), [&](const QString& folder, bool clones) {
    const auto file = [&](const char* name) {
      return ::open(QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(name))).constData(),
                    O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    };
    const int source = file("source");
    ASSERT_GE(source, 0);
    ASSERT_EQ(FileBytes::WriteAt(source, bytes.constData(), holeAt, 0), 0);
    ASSERT_EQ(FileBytes::WriteAt(source, bytes.constData() + holeAt + holeSize, bytes.size() - holeAt - holeSize,
                                 holeAt + holeSize),
              0);
    ASSERT_EQ(FileBytes::Sync(source), 0);
    ASSERT_TRUE(FileBytes::HasHoles(source));
    const struct {
      const char* name;
      qint64 at;  // where the copy of the whole source goes
    } rows[] = {{"from a block's edge", 0}, {"from another byte", 1}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const int copy = file("copy");
      ASSERT_GE(copy, 0);
      ASSERT_EQ(FileBytes::CopyRange(source, 0, bytes.size(), copy, row.at, false), 0);
      // Its sync waits piece by piece for the pages a copy wrote, and for none of a clone's, which leaves none.
      const quint64 syncing = FileBytes::Heartbeat();
      ASSERT_EQ(FileBytes::Sync(copy), 0);
      const quint64 pieces = FileBytes::Heartbeat() - syncing;
      if (clones && row.at == 0)
        EXPECT_LE(pieces, quint64(1));  // the sync itself
      else
        EXPECT_GE(pieces, quint64(bytes.size() / FileBytes::kChunk));
      QByteArray back(bytes.size(), Qt::Uninitialized);
      qint64 got = 0;
      ASSERT_EQ(FileBytes::ReadAt(copy, back.data(), back.size(), row.at, &got), 0);
      EXPECT_TRUE(back == bytes);
      const QList<FileBytes::Range> shared = FileBytes::SameBlocks(source, copy);
      if (!clones || row.at != 0) {
        EXPECT_TRUE(shared.isEmpty());
      } else {
        EXPECT_TRUE(FileBytes::HasHoles(copy));
        // Both sides of the hole, to the end of the last block.
        const qint64 end = (bytes.size() + kBlock - 1) / kBlock * kBlock;
        EXPECT_EQ(shared, (QList<FileBytes::Range>{{0, holeAt}, {holeAt + holeSize, end}}));
        const qint64 changed = 2 * FileBytes::kChunk + 10;
        ASSERT_EQ(FileBytes::WriteAt(copy, "x", 1, changed), 0);
        ASSERT_EQ(FileBytes::Sync(copy), 0);
        const qint64 block = changed / kBlock * kBlock;
        EXPECT_EQ(FileBytes::SameBlocks(source, copy),
                  (QList<FileBytes::Range>{{0, holeAt}, {holeAt + holeSize, block}, {block + kBlock, end}}));
      }
      ::close(copy);
    }
    ::close(source);
  });
}

}  // namespace
