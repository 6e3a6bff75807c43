// Telling a file on another computer from a local one: by the file system's type, and for FUSE by the
// type of the mount; a local file, a missing one in a local folder and a stream are not. A file there
// that does not answer holds no look at it longer than a moment.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "support/AudioFixtures.h"
#include "support/FuseMount.h"
#include "trackfile/TrackFile.h"

namespace {

TEST(NetworkFileSystemTest, TheTypesOfRemoteFileSystemsAreTold) {
  const struct {
    const char* name;
    quint64 type;
    const char* mount;
    bool network;
  } cases[] = {
      {"NFS", 0x6969, "nfs4", true},
      {"SMB", 0x517B, "smbfs", true},
      {"CIFS", 0xFF534D42, "cifs", true},
      {"SMB2", 0xFE534D42, "smb3", true},
      {"OpenAFS", 0x5346414F, "afs", true},
      {"kAFS", 0x6B414653, "afs", true},
      {"Ceph", 0x00C36400, "ceph", true},
      {"9p", 0x01021997, "9p", true},
      {"Coda", 0x73757245, "coda", true},
      {"NCP", 0x564C, "ncpfs", true},
      {"sshfs", 0x65735546, "fuse.sshfs", true},
      {"rclone", 0x65735546, "fuse.rclone", true},
      {"GNOME's network folders", 0x65735546, "fuse.gvfsd-fuse", true},
      {"KDE's network folders", 0x65735546, "fuse.kio-fuse", true},
      {"bindfs", 0x65735546, "fuse.bindfs", false},
      {"ntfs-3g", 0x65735546, "fuseblk", false},
      {"another FUSE", 0x65735546, "fuse.gocryptfs", false},
      {"FUSE of an unknown mount", 0x65735546, "", false},
      {"ext4", 0xEF53, "ext4", false},
      {"tmpfs", 0x01021994, "tmpfs", false},
      {"btrfs", 0x9123683E, "btrfs", false},
      {"XFS", 0x58465342, "xfs", false},
      {"overlay", 0x794C7630, "overlay", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trackfile::NetworkFileSystem(c.type, QString::fromLatin1(c.mount)), c.network) << c.name;
}

TEST(NetworkFileSystemTest, ALocalFileItsFolderAndAStreamAreNotOnAnotherComputer) {
  QTemporaryDir dir;
  const QString file = testsupport::audio::WriteFile(dir.path(), QStringLiteral("song.mp3"), "ID3");
  EXPECT_FALSE(trackfile::OnNetworkFileSystem(QUrl::fromLocalFile(file).toString()));
  EXPECT_FALSE(
      trackfile::OnNetworkFileSystem(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.mp3"))).toString()));
  EXPECT_FALSE(trackfile::OnNetworkFileSystem(QStringLiteral("https://radio.example/stream.mp3")));
}

// A NAS that the desktop's file manager mounted is on another computer; the same folder through another
// FUSE mount is not. Told from the real mount table.
TEST(NetworkFileSystemTest, AFolderTheDesktopMountedIsOnAnotherComputer) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  ASSERT_TRUE(QDir().mkpath(data));
  const QString file = testsupport::audio::WriteFile(data, QStringLiteral("song.mp3"), "ID3");
  const struct {
    const char* subtype;
    bool network;
  } rows[] = {{"gvfsd-fuse", true}, {"kio-fuse", true}, {"", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.subtype);
    const QString where = dir.filePath(QStringLiteral("mnt-") + QString::fromLatin1(row.subtype));
    testsupport::FuseMount mount(data, where, QString::fromLatin1(row.subtype));
    if (!mount.Mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs and the administrator)";
    const QString song = QDir(where).filePath(QStringLiteral("song.mp3"));
    EXPECT_EQ(trackfile::OnNetworkFileSystem(QUrl::fromLocalFile(song).toString()), row.network);
  }
  EXPECT_FALSE(trackfile::OnNetworkFileSystem(QUrl::fromLocalFile(file).toString()));
}

// The threads of this process.
int Threads() {
  return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A look at a file that does not answer (its server stopped) waits a moment at most, and not at all while
// that look still waits; the tags read before stay known. Once the server answers, the file is looked at
// again.
TEST(NetworkFileSystemTest, AFileThatDoesNotAnswerHoldsNoLookLongerThanAMoment) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  ASSERT_TRUE(QDir().mkpath(data));
  testsupport::audio::WriteFile(data, QStringLiteral("song.mp3"),
                                testsupport::audio::Id3Tag(3, {{"USLT", testsupport::audio::Id3Lyrics("words")}}, 16) +
                                    testsupport::audio::MpegAudio());
  const QString where = dir.filePath(QStringLiteral("nas"));
  testsupport::FuseMount mount(data, where, QStringLiteral("gvfsd-fuse"));
  if (!mount.Mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs and the administrator)";
  const QString url = QUrl::fromLocalFile(QDir(where).filePath(QStringLiteral("song.mp3"))).toString();
  trackfile::TrackTagCache cache([](const QString& u) { return trackfile::TagLibLyricsStore().Read(u); });
  EXPECT_FALSE(cache.Lookup(url));
  // Polled until read: on a busy machine a look may take past its moment, and its poll starts no read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return cache.Lookup(url).has_value(); }, 10000));

  mount.Hang();
  QTest::qWait(1500);  // what the kernel keeps of the file's attributes runs out
  QElapsedTimer asked;
  asked.start();
  EXPECT_FALSE(trackfile::LookAtFile(url, 200));
  EXPECT_LT(asked.elapsed(), 5000);
  // While that look still waits in the share, the polls answer what was read last and go no further than
  // its door: no thread of theirs is left waiting there, and none waited out a look's moment (250 ms).
  const int threads = Threads();
  asked.restart();
  for (int poll = 0; poll < 3; ++poll) {
    const std::optional<trackfile::TrackFileLyrics> known = cache.Lookup(url);
    ASSERT_TRUE(known);
    EXPECT_EQ(known->lyrics, QStringLiteral("words"));
  }
  EXPECT_LT(asked.elapsed(), 3 * 250);
  EXPECT_LE(Threads(), threads);

  mount.Answer();
  EXPECT_TRUE(QTest::qWaitFor([&] { return trackfile::LookAtFile(url, 200).has_value(); }, 10000));
  EXPECT_TRUE(trackfile::LookAtFile(url)->identity.known);
}

// A share whose server stopped, and the player naming one file of it after another, directly and through a
// link to its folder: one look hangs for the share, however many of its files are looked at; a local file
// is looked at as ever meanwhile; once the server answers, the share's files are looked at again.
TEST(NetworkFileSystemTest, AShareThatHangsHoldsOneLookHoweverManyOfItsFilesAreLookedAt) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  ASSERT_TRUE(QDir().mkpath(data));
  constexpr int kFiles = 20;
  for (int i = 0; i < kFiles; ++i)
    testsupport::audio::WriteFile(data, QStringLiteral("song%1.mp3").arg(i), testsupport::audio::MpegAudio());
  const QString local = testsupport::audio::WriteFile(dir.path(), QStringLiteral("here.mp3"), "ID3");
  const QString where = dir.filePath(QStringLiteral("nas"));
  testsupport::FuseMount mount(data, where, QStringLiteral("gvfsd-fuse"));
  if (!mount.Mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs and the administrator)";
  const QString link = dir.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QFile::link(where, link));
  const auto url = [](const QString& folder, int i) {
    return QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("song%1.mp3").arg(i))).toString();
  };

  mount.Hang();
  QTest::qWait(200);
  const int before = Threads();
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_FALSE(trackfile::LookAtFile(url(i % 2 ? where : link, i), 100)) << i;
    // Given time as on a busy machine: a look held behind the share's would not answer in any.
    const std::optional<trackfile::FileLook> here = trackfile::LookAtFile(QUrl::fromLocalFile(local).toString(), 10000);
    ASSERT_TRUE(here);
    EXPECT_TRUE(here->identity.known);
  }
  // Looks that went no further than the share's door have ended by now.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Threads() <= before + 1; }, 5000)) << Threads() - before;

  mount.Answer();
  EXPECT_TRUE(QTest::qWaitFor([&] { return trackfile::LookAtFile(url(link, 3), 200).has_value(); }, 10000));
  EXPECT_TRUE(trackfile::LookAtFile(url(where, 4))->identity.known);
}

}  // namespace
