// Telling a file on another computer from a local one: by the file system's type, and for FUSE by the
// type of the mount; a local file, a missing one in a local folder and a stream are not.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include "support/AudioFixtures.h"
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

}  // namespace
