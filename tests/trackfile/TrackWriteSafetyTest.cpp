// A write into a track on real files leaves it either exactly as it was or whole with the lyrics,
// whatever cuts it off: a full disk, a kill in the middle of a write in place; and the written track keeps
// what it carries besides its bytes. Some cases need the administrator (a small disk of its own, files
// of other users) and run a part of the test as an ordinary user in a child process.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cstring>
#include <functional>

#include "support/AudioFixtures.h"
#include "support/QtGTest.h"
#include "support/SmallDisk.h"
#include "trackfile/CopyJournal.h"
#include "trackfile/FileAttributes.h"
#include "trackfile/FileBytes.h"
#include "trackfile/InPlaceWrite.h"
#include "trackfile/ReplaceTrack.h"
#include "trackfile/TrackFile.h"

namespace {

namespace journal = trackfile::CopyJournal;
using namespace testsupport::audio;
using trackfile::WriteFailure;

constexpr uid_t kOrdinaryUser = 65534;
constexpr gid_t kOrdinaryGroup = 65534;

bool Administrator() {
  return ::geteuid() == 0;
}

QString UrlOf(const QString& path) {
  return QUrl::fromLocalFile(path).toString();
}

struct stat Stat(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

// A song large enough to be written in many pieces: a tag with some padding and frames of "audio".
QByteArray Mp3(int frames) {
  return Id3Tag(3, {{"TIT2", Id3Text("Song")}, {"TPE1", Id3Text("Singer")}}, 256) + MpegAudio().repeated(frames);
}
QByteArray BigFlac(int kilobytes) {
  return Flac({{"TITLE", "Song"}}) + QByteArray(kilobytes * 1024, '\x5a');
}

// Lyrics longer than any padding: the tag grows and everything after it moves.
const QString kLongLyrics = QStringLiteral("夜の歌 — a line of words\n").repeated(2000);

// Runs `work` in a child process, as the ordinary user when `ordinary`, with writes past `fileLimit`
// ending the child as a kill would. Answers the child's exit code, or minus the signal that ended it.
int InChild(const std::function<int()>& work, bool ordinary = false, rlim_t fileLimit = RLIM_INFINITY,
            gid_t group = kOrdinaryGroup) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ordinary) {
      const gid_t groups[] = {group};
      if (::setgroups(1, groups) != 0 || ::setresgid(kOrdinaryGroup, kOrdinaryGroup, kOrdinaryGroup) != 0 ||
          ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0)
        ::_exit(100);
    }
    if (fileLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{fileLimit, fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

using testsupport::SmallDisk;

class TrackWriteSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Reachable by the ordinary user of the child processes.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    ASSERT_EQ(trackfile::SetJournalFolder(Journal()).state, trackfile::FolderState::Ready);
  }
  void TearDown() override { trackfile::SetJournalFolder(QString()); }
  QString Journal() const { return dir_.filePath(QStringLiteral("journal")); }
  // What a journal holds besides the runs' locks.
  static QStringList JournalFiles(const QString& journal) {
    QStringList files = QDir(journal).entryList(QDir::Files | QDir::Hidden);
    files.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".lock")); });
    return files;
  }
  QStringList Left(const QString& folder) const {
    QStringList left = QDir(folder).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden);
    left += JournalFiles(Journal());
    return left;
  }
  // The journal's entries made by this process as those of a run that has ended: a child process
  // bears this one's name.
  void AsAnEarlierRun() {
    QDir journal(Journal());
    for (const QString& entry : journal.entryList(QDir::Files))
      if (entry.startsWith(journal::RunId()) && !entry.endsWith(QStringLiteral(".lock"))) {
        ASSERT_TRUE(journal.rename(entry, QStringLiteral("0123456789abcdef") + entry.mid(journal::RunId().size())));
      }
  }
  QString Folder(const QString& name, mode_t mode = 0777) {
    EXPECT_TRUE(QDir(dir_.path()).mkpath(name));
    const QString path = dir_.filePath(name);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
  }

  QTemporaryDir dir_;
  trackfile::TagLibLyricsStore store_;
};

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
    if (row.secondLink)
      ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".link").constData()), 0);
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
    if (row.secondLink) EXPECT_EQ(Stat(path).st_ino, Stat(path + ".link").st_ino);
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

// A write in place killed at a moment of its change of the track, then, before the next start, the
// track left as the kill left it or changed by the user or a program. The start finishes or undoes the
// write only onto the bytes it left; anything else is the user's, left exactly as it is; what can mend a
// track that cannot be found is kept, and the user told once.
TEST_F(TrackWriteSafetyTest, AWriteInPlaceCutOffIsSettledOnlyOntoTheBytesItLeft) {
  const QString music = Folder(QStringLiteral("music"));
  const QByteArray old = Mp3(1200);  // 3 MB, in pieces of a megabyte
  const QByteArray grown = Id3Tag(3, {{"USLT", Id3Lyrics(kLongLyrics)}}, 0) + MpegAudio().repeated(1200);
  QByteArray sameSize = old;  // the lyrics fit the tag's padding: the audio is never moved
  sameSize.replace(sameSize.indexOf("Singer"), 6, "Dancer");
  const QByteArray other = Mp3(1200).replace("Song", "Tune");  // another recording, of the same size
  enum class After { Nothing, CopiedOver, CopiedOverLarger, EditedInPlace, Renamed, NewVersionGone, Moved, FolderGone };
  enum class Then { Finished, Undone, LeftAlone, Kept };
  const struct {
    const char* name;
    QByteArray newVersion;
    qint64 killAt;  // the track's offset at which the kill comes
    After after;
    Then then;
  } rows[] = {
      {"growing, cut early", grown, 1, After::Nothing, Then::Finished},
      {"growing, cut at its middle", grown, old.size() / 2, After::Nothing, Then::Finished},
      {"shrinking", old.mid(300), 1, After::Nothing, Then::Finished},
      {"same size", sameSize, 0, After::Nothing, Then::Finished},
      {"another recording copied over it", grown, 1, After::CopiedOver, Then::LeftAlone},
      {"a larger one copied over it", grown, 1, After::CopiedOverLarger, Then::LeftAlone},
      {"its title edited in place", grown, 1, After::EditedInPlace, Then::LeftAlone},
      {"renamed in its folder", grown, 1, After::Renamed, Then::Finished},
      {"its new version deleted", grown, old.size() / 2, After::NewVersionGone, Then::Undone},
      {"moved to another folder", grown, 1, After::Moved, Then::Kept},
      {"its folder gone (a disk not there)", grown, 1, After::FolderGone, Then::Kept},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString folder = Folder(QStringLiteral("music/") + QString::fromLatin1(row.name));
    const QString track = WriteFile(folder, QStringLiteral("song.mp3"), old);
    const QString link = dir_.filePath(QStringLiteral("link-") + QString::number(&row - rows));
    ASSERT_EQ(::link(QFile::encodeName(track).constData(), QFile::encodeName(link).constData()), 0);
    // The whole new version, recorded as the write makes it.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    int error = 0;
    journal::Copy fresh = journal::MakeCopy(dir, QStringLiteral(".mp3"), &error);
    ASSERT_EQ(error, 0);
    ASSERT_EQ(trackfile::FileBytes::WriteAt(fresh.fd, row.newVersion.constData(), row.newVersion.size(), 0), 0);

    const int killed = InChild([&] {
      trackfile::InPlaceWrite::ObservePieces([&](qint64 offset) {
        if (offset >= row.killAt) ::raise(SIGKILL);
      });
      const int fd = ::open(QFile::encodeName(track).constData(), O_RDWR);
      return trackfile::InPlaceWrite::Write(fd, track, fresh.fd, fresh.path, Journal()).error;
    });
    EXPECT_EQ(killed, -SIGKILL);
    const QByteArray cut = ReadFile(track);
    EXPECT_FALSE(cut == row.newVersion && cut == old);

    QString now = track;
    QByteArray users;  // what the user made of the track, which must stay
    switch (row.after) {
      case After::Nothing: break;
      case After::CopiedOver: users = other; break;
      case After::CopiedOverLarger: users = Mp3(1500); break;
      case After::EditedInPlace: users = QByteArray(cut).replace(24, 6, "Writer"); break;  // in the tag
      case After::Renamed:
        now = QDir(folder).filePath(QStringLiteral("01 song.mp3"));
        ASSERT_TRUE(QFile::rename(track, now));
        break;
      case After::NewVersionGone: ASSERT_TRUE(QFile::remove(fresh.path)); break;
      case After::Moved:
        now = Folder(QStringLiteral("moved-to")) + QStringLiteral("/song.mp3");
        ASSERT_TRUE(QFile::rename(track, now));
        break;
      case After::FolderGone: ASSERT_TRUE(QDir(folder).rename(folder, folder + QStringLiteral(" (unmounted)"))); break;
    }
    if (!users.isEmpty()) {
      // As cp does it: the same file, truncated and written anew.
      QFile file(track);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(users), users.size());
    }

    AsAnEarlierRun();
    const trackfile::Leftovers settled = trackfile::RecoverLeftovers();
    switch (row.then) {
      case Then::Finished:
        EXPECT_EQ(settled.finished, QStringList{now});
        EXPECT_TRUE(ReadFile(now) == row.newVersion);
        break;
      case Then::Undone:
        EXPECT_EQ(settled.undone, QStringList{now});
        EXPECT_TRUE(ReadFile(now) == old);
        break;
      case Then::LeftAlone:
        EXPECT_EQ(settled.leftAlone, QStringList{now});
        EXPECT_TRUE(ReadFile(now) == users);
        break;
      case Then::Kept:
        ASSERT_EQ(settled.damaged.size(), 1);
        EXPECT_EQ(settled.damaged.at(0).track, track);
        EXPECT_TRUE(ReadFile(settled.damaged.at(0).undo).size() > 0);
        EXPECT_TRUE(ReadFile(link) == cut);  // untouched meanwhile
        break;
    }
    EXPECT_EQ(Stat(link).st_ino,
              Stat(row.after == After::FolderGone ? folder + QStringLiteral(" (unmounted)/song.mp3") : now).st_ino);
    if (row.then == Then::Kept) {
      // Told once; kept until the track is where it was, then settled.
      EXPECT_TRUE(trackfile::RecoverLeftovers().damaged.isEmpty());
      if (row.after == After::Moved) {
        ASSERT_TRUE(QFile::rename(now, track));
      }
      if (row.after == After::FolderGone) {
        ASSERT_TRUE(QDir(folder).rename(folder + QStringLiteral(" (unmounted)"), folder));
      }
      EXPECT_EQ(trackfile::RecoverLeftovers().finished, QStringList{track});
      EXPECT_TRUE(ReadFile(track) == row.newVersion);
    }
    EXPECT_TRUE(Left(folder).isEmpty()) << Left(folder).join(u' ').toStdString();
    trackfile::InPlaceWrite::ObservePieces(nullptr);
    ::close(fresh.fd);
    ::close(dir);
  }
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
