// A write into a track on real files leaves it either exactly as it was or whole with the lyrics,
// whatever cuts it off: a full disk, a change of the track during the write; and the written track keeps
// what it carries besides its bytes. Some cases need the administrator (a small disk of its own, files
// of other users) and run a part of the test as an ordinary user in a child process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <functional>

#include "support/AudioFixtures.h"
#include "support/QtGTest.h"
#include "support/SmallDisk.h"
#include "support/TrackWriteFixture.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/FileAttributes.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/ReplaceTrack.h"

namespace {

using namespace testsupport::audio;
using namespace testsupport::trackwrite;
using testsupport::SmallDisk;
using trackfile::WriteFailure;

class TrackWriteSafetyTest : public TrackWriteFixture {};

QByteArray BigFlac(int kilobytes) {
  return Flac({{"TITLE", "Song"}}) + QByteArray(kilobytes * 1024, '\x5a');
}

// A disk with no room for what the write needs: nothing is touched, the failure says the disk is full,
// and nothing is left behind. With room again the same write succeeds.
TEST_F(TrackWriteSafetyTest, AFullDiskLeavesTheTrackAsItWasAndSaysSo) {
  if (!Administrator()) GTEST_SKIP() << "a small disk of its own needs the administrator";
  const struct {
    const char* name;
    const char* file;
    QByteArray bytes;
    bool secondLink;  // written in place
  } rows[] = {
      {"mp3", "a.mp3", Mp3(800), false},
      {"mp3 with a second link", "b.mp3", Mp3(800), true},
      {"flac with a second link", "c.flac", BigFlac(2000), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString disk = Folder(QStringLiteral("disk-") + QString::fromLatin1(row.file));
    SmallDisk small(disk, "6m");
    ASSERT_TRUE(small.Mounted());
    const QString path = WriteFile(disk, QString::fromLatin1(row.file), row.bytes);
    if (row.secondLink) {
      ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".link").constData()), 0);
    }
    small.Fill(64 * 1024);
    const trackfile::WriteResult result = store_.Write(UrlOf(path), kLongLyrics);
    EXPECT_EQ(result.failure, WriteFailure::DiskFull) << result.reason.toStdString();
    EXPECT_FALSE(result.unfinished);
    EXPECT_TRUE(ReadFile(path) == row.bytes);
    EXPECT_TRUE(Left(disk).isEmpty()) << Left(disk).join(u' ').toStdString();

    small.Empty();
    const trackfile::WriteResult again = store_.Write(UrlOf(path), kLongLyrics);
    EXPECT_TRUE(again.Written()) << again.reason.toStdString();
    EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kLongLyrics);
    if (row.secondLink) {
      EXPECT_EQ(Stat(path).st_ino, Stat(path + ".link").st_ino);
    }
  }
}

// Written in place by an ordinary user (a folder it may not write): the whole new version waits in the
// journal's folder, and a disk with room for the version but not for the track's growth refuses the
// write before the track is touched.
TEST_F(TrackWriteSafetyTest, InAFolderTheUserMayNotWriteAFullDiskTouchesNothing) {
  if (!Administrator()) GTEST_SKIP() << "a small disk of its own needs the administrator";
  const QString disk = Folder(QStringLiteral("disk"));
  SmallDisk small(disk, "4m");
  ASSERT_TRUE(small.Mounted());
  const QString locked = disk + QStringLiteral("/locked");
  ASSERT_TRUE(QDir().mkpath(locked));
  const QByteArray bytes = Mp3(800);
  const QString path = WriteFile(locked, QStringLiteral("a.mp3"), bytes);
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOrdinaryUser, kOrdinaryGroup), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
  small.Fill(16 * 1024);
  const QString journalFolder = Folder(QStringLiteral("user-state"));
  const auto write = [&] {
    return InChild(
        [&] {
          trackfile::SetJournalFolder(journalFolder + QStringLiteral("/journal"));
          const trackfile::WriteResult result = store_.Write(UrlOf(path), kLongLyrics);
          return result.Written() ? 0 : 10 + int(result.failure);
        },
        true);
  };
  EXPECT_EQ(write(), 10 + int(WriteFailure::DiskFull));
  EXPECT_TRUE(ReadFile(path) == bytes);
  EXPECT_TRUE(JournalFiles(journalFolder + QStringLiteral("/journal")).isEmpty());

  small.Empty();
  const ino_t inode = Stat(path).st_ino;
  EXPECT_EQ(write(), 0);
  EXPECT_EQ(Stat(path).st_ino, inode);
  EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kLongLyrics);
}

// What the track carries besides its bytes stays: extended attributes (a file manager's rating, tags and
// comment), the access list that lets another user read it, owner, group and mode, and its holes.
TEST_F(TrackWriteSafetyTest, TheWrittenTrackKeepsItsAttributesAccessListOwnerAndHoles) {
  const QString music = Folder(QStringLiteral("music"));
  const QString path = WriteFile(music, QStringLiteral("song.mp3"), Mp3(40));
  // 200 MB of nothing after the audio.
  const qint64 sparseSize = QFile(path).size() + (qint64(200) << 20);
  ASSERT_TRUE(QFile::resize(path, sparseSize));
  const QByteArray native = QFile::encodeName(path);
  for (const auto& [name, value] : {std::pair{"user.baloo.rating", "8"}, std::pair{"user.xdg.tags", "favourite,night"},
                                    std::pair{"user.xdg.comment", "from the old record"}})
    ASSERT_EQ(::setxattr(native.constData(), name, value, std::strlen(value), 0), 0) << name;
  // user::rw-, user:65534:r--, group::r--, mask::r--, other::---
  const unsigned char acl[] = {2, 0,    0,    0,    1,    0,    6,    0, 0xff, 0xff, 0xff, 0xff, 2,    0,    4,
                               0, 0xfe, 0xff, 0,    0,    4,    0,    4, 0,    0xff, 0xff, 0xff, 0xff, 0x10, 0,
                               4, 0,    0xff, 0xff, 0xff, 0xff, 0x20, 0, 0,    0,    0xff, 0xff, 0xff, 0xff};
  ASSERT_EQ(::setxattr(native.constData(), "system.posix_acl_access", acl, sizeof acl, 0), 0);
  const int before = ::open(native.constData(), O_RDONLY);
  trackfile::FileAttributes was;
  ASSERT_EQ(trackfile::ReadAttributes(before, &was), 0);
  ::close(before);
  ASSERT_EQ(was.extended.size(), 4);
  const blkcnt_t blocks = Stat(path).st_blocks;

  const trackfile::WriteResult result = store_.Write(UrlOf(path), kLongLyrics);
  ASSERT_TRUE(result.Written()) << result.reason.toStdString();
  const int after = ::open(native.constData(), O_RDONLY);
  trackfile::FileAttributes now;
  ASSERT_EQ(trackfile::ReadAttributes(after, &now), 0);
  ::close(after);
  EXPECT_TRUE(now == was);
  EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kLongLyrics);
  EXPECT_LT(Stat(path).st_blocks, blocks + 1024);  // the 200 MB stay a hole
  EXPECT_GT(Stat(path).st_size, sparseSize);
  if (Administrator()) {
    // The other user reads it as before, through the access list alone.
    EXPECT_EQ(InChild([&] { return ::access(native.constData(), R_OK) == 0 ? 0 : 1; }, true), 0);
  }
}

// An ordinary user's write into a shared library's track of another owner keeps the owner: the new
// version could not be given away, so it goes into the track where it is.
TEST_F(TrackWriteSafetyTest, AnotherUsersTrackInASharedFolderKeepsItsOwner) {
  if (!Administrator()) GTEST_SKIP() << "files of another user need the administrator";
  const gid_t shared = 4242;
  const QString library = Folder(QStringLiteral("library"));
  ASSERT_EQ(::chown(QFile::encodeName(library).constData(), 0, shared), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(library).constData(), 02775), 0);
  const QString path = WriteFile(library, QStringLiteral("song.mp3"), Mp3(40));
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, shared), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
  const ino_t inode = Stat(path).st_ino;
  const QString journalFolder = Folder(QStringLiteral("user-state"));
  const int code = InChild(
      [&] {
        trackfile::SetJournalFolder(journalFolder + QStringLiteral("/journal"));
        const trackfile::WriteResult result = store_.Write(UrlOf(path), kLongLyrics);
        return result.Written() ? 0 : 10 + int(result.failure);
      },
      true, RLIM_INFINITY, shared);
  EXPECT_EQ(code, 0);
  const struct stat st = Stat(path);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, shared);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(store_.Read(UrlOf(path)).lyrics, kLongLyrics);
  EXPECT_TRUE(Left(library).isEmpty());
}

// The track changed, moved or replaced while its new version was being made: nothing takes its place,
// and the new version is removed wherever its folder went.
TEST_F(TrackWriteSafetyTest, ATrackChangedOrMovedDuringTheWriteIsLeftAlone) {
  const QByteArray bytes = Mp3(40);
  const struct {
    const char* name;
    std::function<void(const QString& folder, const QString& track)> meanwhile;
  } rows[] = {
      {"folder renamed",
       [](const QString& folder, const QString&) { ASSERT_TRUE(QDir().rename(folder, folder + "-moved")); }},
      {"track appended to",
       [](const QString&, const QString& track) {
         QFile f(track);
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write("more");
       }},
      {"another file in its place",
       [&](const QString& folder, const QString& track) {
         QFile::remove(track);
         WriteFile(folder, QStringLiteral("song.mp3"), bytes);
       }},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString folder = Folder(QStringLiteral("music%1").arg(++n));
    const QString track = WriteFile(folder, QStringLiteral("song.mp3"), bytes);
    trackfile::OpenTrack open;
    ASSERT_EQ(open.Open(track), 0);
    QString copyPath;
    const trackfile::WriteResult result = trackfile::ReplaceTrack(open, [&](int copy, const QString& path) {
      copyPath = path;
      EXPECT_EQ(trackfile::FileBytes::WriteAt(copy, "new", 3, 0), 0);
      row.meanwhile(folder, track);
      return trackfile::WriteResult();
    });
    EXPECT_EQ(result.failure, WriteFailure::Changed) << result.reason.toStdString();
    const QString now = QFileInfo::exists(folder) ? folder : folder + "-moved";
    EXPECT_TRUE(QDir(now).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(JournalFiles(Journal()).isEmpty());
    EXPECT_NE(ReadFile(QDir(now).filePath(QStringLiteral("song.mp3"))), QByteArray("new"));
  }
}

}  // namespace
