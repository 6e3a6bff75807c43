// The settling of what an ended run's cut-off writes left, as the start-up drives it in this process: each
// track that cannot be mended told once after a start-up that shows it, with its cause and its files, and
// what was kept for a track that is not at its path offered for removal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <cstring>

#include "StartupFixture.h"
#include "app/App.h"
#include "prefs/modPrefs.h"
#include "support/AudioFixtures.h"
#include "support/BoxPicture.h"
#include "support/CutOffWrite.h"
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/QtGTest.h"
#include "support/SmallDisk.h"
#include "support/Wait.h"
#include "support/WindowScript.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "ui/main/winMain.h"
#include "util/modVersion.h"

namespace {

using apptest::StartupTest;

// Records, as an older run that has since ended recorded it (no sums of its pieces), a write in place
// into `track` that was cut off: its undo file and its new version in the journal's folder.
void OlderRunsCutOffWrite(const QString& journal, const QString& track, const QByteArray& old,
                          const QByteArray& fresh) {
  ASSERT_EQ(trackfile::SetJournalFolder(journal).state, trackfile::FolderState::Ready);
  const int dir = ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_DIRECTORY);
  int error = 0;
  trackfile::CopyJournal::Copy undo = trackfile::CopyJournal::MakeCopy(dir, QStringLiteral(".undo"), &error);
  trackfile::CopyJournal::Copy made = trackfile::CopyJournal::MakeCopy(dir, QStringLiteral(".mp3"), &error);
  ASSERT_EQ(error, 0);
  // The whole track differs: the undo file holds all of the old one, then all of the new.
  ASSERT_EQ(::write(undo.fd, old.constData(), old.size()), old.size());
  ASSERT_EQ(::write(undo.fd, fresh.constData(), fresh.size()), fresh.size());
  ASSERT_EQ(::write(made.fd, fresh.constData(), fresh.size()), fresh.size());
  struct stat u {};
  struct stat m {};
  struct stat t {};
  ::fstat(undo.fd, &u);
  ::fstat(made.fd, &m);
  ASSERT_EQ(::stat(QFile::encodeName(track).constData(), &t), 0);
  trackfile::JournalRecord::InPlace w;
  w.track = track;
  w.trackDevice = t.st_dev;
  w.trackInode = t.st_ino;
  w.oldSize = old.size();
  w.newSize = fresh.size();
  w.newVersion = made.path;
  w.newDevice = m.st_dev;
  w.newInode = m.st_ino;
  w.undo = undo.path;
  w.undoDevice = u.st_dev;
  w.undoInode = u.st_ino;
  w.undoOld = old.size();
  w.redo = fresh.size();
  QString entry;
  ASSERT_EQ(trackfile::CopyJournal::RecordInPlace(w, &entry), 0);
  ::close(undo.fd);
  ::close(made.fd);
  ::close(dir);
  testsupport::AsAnEarlierRun(journal);
  trackfile::SetJournalFolder(QString());
}

// A write in place into `track` (of a song made of `sound`) cut off by a kill once its first megabyte was
// written, as this version records it: the undo file in the journal, the new version beside the track.
trackfile::JournalRecord::InPlace CutOffWrite(const QString& journal, const QString& track, char sound) {
  QByteArray old(3 << 20, Qt::Uninitialized);
  for (qsizetype i = 0; i < old.size(); ++i) old[i] = char(i * 31 + i / 4099 + sound);
  const QByteArray fresh = "the new song's tag" + old.mid(10);
  testsupport::audio::WriteFile(QFileInfo(track).path(), QFileInfo(track).fileName(), old);
  EXPECT_EQ(trackfile::SetJournalFolder(journal).state, trackfile::FolderState::Ready);
  EXPECT_TRUE(testsupport::CutOffWriteInPlace(track, fresh, 1));
  trackfile::JournalRecord::InPlace written;
  for (const trackfile::CopyJournal::Entry& entry : trackfile::CopyJournal::EndedRunsEntries())
    if (entry.inPlace && entry.inPlace->track == track) written = *entry.inPlace;
  trackfile::SetJournalFolder(QString());
  return written;
}

void ChangeByte(const QString& path, qint64 offset) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek(offset));
  ASSERT_TRUE(file.putChar('\x7f'));
}

// Another start, after which the program says nothing of what the journal keeps.
void StartSayingNothing() {
  // What the last box's answer set off (marking what was told, letting files go) ends before the next
  // start reads the journal: a start in the same process could otherwise read it first.
  ASSERT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
  if (winMain* main = winMain::existing()) main->hide();
  App::QVX.reset();
  App::AcceptAppleEvent = false;
  testsupport::DialogScript quiet;
  App::Event_Open();
  ASSERT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
  QTest::qWait(200);
  EXPECT_TRUE(quiet.Shown().isEmpty());
}

// The small disk at `disk` mounted again with `flags` (MS_RDONLY: read-only).
bool Remount(const QString& disk, unsigned long flags) {
  return ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_REMOUNT | flags, "size=64m") == 0;
}

QStringList InPlaceEntries(const QString& journal) {
  return QDir(journal).entryList({QStringLiteral("*.inplace")}, QDir::Files);
}

// An older run's write in place that was cut off, into a track that someone has since changed, and into
// one that has gone elsewhere: the start leaves the first as the user made it, keeps what can mend the
// second, and says both once, after the start-up. A start that ends before (the terms declined) says
// nothing and marks nothing told, so the next one says it; the one after says nothing.
TEST_F(StartupTest, TracksThatACutOffWriteLeftAreToldOnceAfterAStartUpThatShowsIt) {
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const QByteArray old = "the old song, whole";
  const QString changed = testsupport::audio::WriteFile(music, QStringLiteral("changed.mp3"), old);
  const QString gone = testsupport::audio::WriteFile(music, QStringLiteral("gone.mp3"), old);
  OlderRunsCutOffWrite(journal, changed, old, "the new song, whole!");
  OlderRunsCutOffWrite(journal, gone, old, "the new song, whole!");
  testsupport::audio::WriteFile(music, QStringLiteral("changed.mp3"), "what the user copied over it");
  ASSERT_TRUE(QFile::rename(gone, home_.filePath(QStringLiteral("gone.mp3"))));
  const QStringList recorded = InPlaceEntries(journal);
  ASSERT_EQ(recorded.size(), 2);

  {
    // A new version's terms, declined.
    modPrefs::system_version = modVersion::IVersion() + 1;
    WritePrefs();
    testsupport::DialogScript none;
    testsupport::WindowScript script;
    script.Click(QStringLiteral("winLicense"), QStringLiteral("BtnDisagree"));
    App::Event_Open();
    ASSERT_TRUE(App::QuitRequested);
    ASSERT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
    QTest::qWait(200);
    EXPECT_TRUE(none.Shown().isEmpty());
    EXPECT_EQ(InPlaceEntries(journal), recorded);
    for (const QString& entry : recorded)
      EXPECT_FALSE(testsupport::audio::ReadFile(QDir(journal).filePath(entry)).contains("told"));
    App::Event_Close();
  }

  modPrefs::system_version = modVersion::IVersion();
  modPrefs::system_licence = true;
  modPrefs::system_firstRun = false;
  WritePrefs();
  App::QVX.reset();
  App::QuitRequested = false;
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"中断された歌詞の書き込みを修復できなかった曲があります。"), U(u8"残しておく"));
  App::Event_Open();
  ASSERT_TRUE(App::AcceptAppleEvent);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
  const QString told = dialogs.Shown().at(0).Text();
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(changed))) << told.toStdString();
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(gone))) << told.toStdString();
  EXPECT_TRUE(told.contains(journal)) << told.toStdString();
  EXPECT_EQ(testsupport::audio::ReadFile(changed), QByteArray("what the user copied over it"));
  // What the user put over a track holds neither version's audio: nothing shows that the track does not
  // need what can mend it, so the box says where that is and what it holds, and it stays.
  EXPECT_TRUE(told.contains(U(u8"歌詞を書き込んだ曲の全体"))) << told.toStdString();
  EXPECT_TRUE(told.contains(U(u8"書き込みの前の曲の内容"))) << told.toStdString();
  // Marked once the box was shown, each for its reason; everything kept.
  const auto toldAs = [&](const QByteArray& key) {
    for (const QString& entry : InPlaceEntries(journal))
      if (testsupport::audio::ReadFile(QDir(journal).filePath(entry)).contains(QByteArray(QByteArray("told ") + key)))
        return true;
    return false;
  };
  EXPECT_TRUE(testsupport::WaitUntil([&] { return toldAs("missing") && toldAs("changed"); }, 30000));
  EXPECT_EQ(InPlaceEntries(journal).size(), 2);
  EXPECT_EQ(QDir(journal).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden).size(), 4);

  // Told once: the next start keeps the entries and says nothing.
  ASSERT_NO_FATAL_FAILURE(StartSayingNothing());
  EXPECT_EQ(InPlaceEntries(journal).size(), 2);
  EXPECT_EQ(testsupport::audio::ReadFile(changed), QByteArray("what the user copied over it"));
}

// A track deleted after its write was cut off, one that nothing intact is left to mend, and one another
// song was copied over: the box names the second's damaged files, says where what can mend the third is
// and what it holds, and lets the user remove what was kept for the first and the third, which goes (the
// song copied over stays as it is); the second's stay, told once.
TEST_F(StartupTest, TheBoxOfADeletedTrackLetsItsLeftoversGoAndNamesTheFilesFoundDamaged) {
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const QString deleted = QDir(music).filePath(QStringLiteral("deleted.mp3"));
  const QString damaged = QDir(music).filePath(QStringLiteral("damaged.mp3"));
  const trackfile::JournalRecord::InPlace gone = CutOffWrite(journal, deleted, 'd');
  const trackfile::JournalRecord::InPlace hurt = CutOffWrite(journal, damaged, 'h');
  // Another song copied over a third: it holds neither version's audio.
  const QString replaced = QDir(music).filePath(QStringLiteral("replaced.mp3"));
  const trackfile::JournalRecord::InPlace over = CutOffWrite(journal, replaced, 'r');
  ASSERT_FALSE(gone.undo.isEmpty() || hurt.undo.isEmpty() || over.undo.isEmpty());
  testsupport::audio::WriteFile(music, QStringLiteral("replaced.mp3"), "another song");
  ASSERT_TRUE(QFile::remove(deleted));
  // Neither the new bytes still to write nor the old ones to put back are intact anywhere.
  ASSERT_TRUE(QFile::remove(hurt.newVersion));
  ChangeByte(hurt.undo, 100);
  ChangeByte(hurt.undo, hurt.undoOld - 100);
  const QByteArray mixed = testsupport::audio::ReadFile(damaged);

  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"中断された歌詞の書き込みを修復できなかった曲があります。"), U(u8"修復用のファイルを削除"));
  App::Event_Open();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
  const testsupport::ShownDialog& box = dialogs.Shown().at(0);
  EXPECT_EQ(box.captions, (QStringList{U(u8"修復用のファイルを削除"), U(u8"残しておく")}));
  EXPECT_EQ(box.defaultCaption, U(u8"残しておく"));
  const QString told = box.Text();
  for (const QString& named :
       {deleted, gone.undo, gone.newVersion, damaged, hurt.undo, hurt.newVersion, replaced, over.undo, over.newVersion})
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(named))) << named.toStdString() << told.toStdString();
  EXPECT_TRUE(told.contains(U(u8"修復に使うファイルが壊れているか見つからないため"))) << told.toStdString();
  EXPECT_TRUE(told.contains(U(u8"歌詞を書き込んだ曲の全体"))) << told.toStdString();
  EXPECT_TRUE(told.contains(U(u8"曲を別の曲に置き換えたり"))) << told.toStdString();

  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        return !QFileInfo::exists(gone.undo) && !QFileInfo::exists(gone.newVersion) && !QFileInfo::exists(over.undo) &&
               !QFileInfo::exists(over.newVersion);
      },
      30000));
  EXPECT_EQ(testsupport::audio::ReadFile(replaced), QByteArray("another song"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return InPlaceEntries(journal).size() == 1; }, 30000));
  EXPECT_TRUE(QFileInfo::exists(hurt.undo));
  EXPECT_TRUE(testsupport::audio::ReadFile(damaged) == mixed);

  // Told once.
  ASSERT_NO_FATAL_FAILURE(StartSayingNothing());
  EXPECT_EQ(InPlaceEntries(journal).size(), 1);
}

// A track not found at one start, back at the next on a disk that cannot be written now (read-only, as a
// pulled stick's file system comes back): each start tells the cause that holds then, each once, and the
// second box offers no removal of what can mend it, the track being there. Once the disk can be written, a
// start mends it without a word.
TEST_F(StartupTest, EachStartTellsTheCauseThatHoldsNowOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk of its own needs the administrator";
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString stick = home_.filePath(QStringLiteral("stick"));
  testsupport::SmallDisk disk(stick, "64m");
  ASSERT_TRUE(disk.Mounted());
  const QString track = QDir(stick).filePath(QStringLiteral("song.mp3"));
  const trackfile::JournalRecord::InPlace cut = CutOffWrite(journal, track, 's');
  ASSERT_FALSE(cut.undo.isEmpty());
  const QString aside = QDir(stick).filePath(QStringLiteral("elsewhere/song.mp3"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(aside).path()) && QFile::rename(track, aside));
  const auto start = [&](const QString& told, const QString& answer) {
    if (winMain* main = winMain::existing()) main->hide();
    App::QVX.reset();
    App::AcceptAppleEvent = false;
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"中断された歌詞の書き込みを修復できなかった曲があります。"), answer);
    App::Event_Open();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
    EXPECT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
    const testsupport::ShownDialog box = dialogs.Shown().value(0);
    EXPECT_TRUE(box.Text().contains(told)) << box.Text().toStdString();
    return box;
  };
  start(U(u8"曲が見つからないため、修復できませんでした"), U(u8"残しておく"));

  ASSERT_TRUE(QFile::rename(aside, track));
  ASSERT_TRUE(Remount(stick, MS_RDONLY));
  const QByteArray mixed = testsupport::audio::ReadFile(track);
  const testsupport::ShownDialog box =
      start(U(u8"曲は見つかりましたが、今は読み書きできないため、修復できませんでした（") +
                QString::fromLocal8Bit(std::strerror(EROFS)),
            QString());
  EXPECT_FALSE(box.captions.contains(U(u8"修復用のファイルを削除")));
  EXPECT_TRUE(box.Text().contains(QDir::toNativeSeparators(track))) << box.Text().toStdString();
  EXPECT_TRUE(testsupport::audio::ReadFile(track) == mixed);
  ASSERT_NO_FATAL_FAILURE(StartSayingNothing());

  ASSERT_TRUE(Remount(stick, 0));
  ASSERT_NO_FATAL_FAILURE(StartSayingNothing());
  EXPECT_TRUE(InPlaceEntries(journal).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(cut.undo) || QFileInfo::exists(cut.newVersion));
}

// The boxes of tracks kept for causes of their own (one on a disk that cannot be written now, one whose
// witness is gone, so that whether the user changed it cannot be told), as the real message box shows them,
// kept under the build tree's test-output/app for a person to look at.
TEST_F(StartupTest, TheBoxOfTracksKeptSaysWhyForEach) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk of its own needs the administrator";
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString stick = home_.filePath(QStringLiteral("stick"));
  testsupport::SmallDisk disk(stick, "64m");
  ASSERT_TRUE(disk.Mounted());
  const QString readOnly = QDir(stick).filePath(QStringLiteral("夜の歌.mp3"));
  ASSERT_FALSE(CutOffWrite(journal, readOnly, 'r').undo.isEmpty());
  ASSERT_TRUE(Remount(stick, MS_RDONLY));
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const QString changed = QDir(music).filePath(QStringLiteral("朝の歌.mp3"));
  const trackfile::JournalRecord::InPlace cut = CutOffWrite(journal, changed, 'c');
  ASSERT_TRUE(QFile::remove(cut.undo));
  ChangeByte(changed, 10);
  testsupport::BoxPicture box(QStringLiteral("app"), QStringLiteral("tracks-kept-for-each-cause.png"));
  App::Event_Open();
  // Each disk's settling tells its own: two boxes, in either order.
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        return box.Text().contains(U(u8"今は読み書きできないため")) && box.Text().contains(U(u8"判断できませんでした"));
      },
      30000))
      << box.Text().toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
}

// Tracks a cut-off write left that cannot be mended now: one at its path on a disk that came back
// read-only, whose kept files are its only mend, and one deleted. A box of the first alone offers nothing to
// remove; a box with the second offers to remove what was kept, and removing takes only the deleted track's
// files.
TEST_F(StartupTest, OnlyWhatWasKeptForATrackThatIsNotAtItsPathIsOfferedForRemoval) {
  if (::geteuid() != 0) GTEST_SKIP() << "a disk of its own needs the administrator";
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString disk = home_.filePath(QStringLiteral("disk"));
  testsupport::SmallDisk small(disk, "40m");
  ASSERT_TRUE(small.Mounted());
  const auto readOnly = [&](bool on) {
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk).constData(), nullptr,
                      MS_REMOUNT | (on ? static_cast<unsigned long>(MS_RDONLY) : 0UL), nullptr),
              0);
  };
  const trackfile::JournalRecord::InPlace stuck =
      CutOffWrite(journal, QDir(disk).filePath(QStringLiteral("a.mp3")), 'a');
  readOnly(true);
  {
    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"中断された歌詞の書き込みを修復できなかった曲があります。"));
    App::Event_Open();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
    EXPECT_EQ(dialogs.Shown().at(0).captions.size(), 1);
    EXPECT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
  }

  readOnly(false);
  const trackfile::JournalRecord::InPlace second =
      CutOffWrite(journal, QDir(disk).filePath(QStringLiteral("b.mp3")), 'b');
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const trackfile::JournalRecord::InPlace gone =
      CutOffWrite(journal, QDir(music).filePath(QStringLiteral("c.mp3")), 'c');
  ASSERT_TRUE(QFile::remove(gone.track));
  readOnly(true);
  if (winMain* main = winMain::existing()) main->hide();
  App::QVX.reset();
  App::AcceptAppleEvent = false;
  // Each disk is settled apart, in either order; the removal is taken wherever it is offered.
  class Boxes : public testsupport::DialogScript {
   public:
    QString ShowDialog(const modMsg::MessageDialog& dialog) override {
      const QString remove = U(u8"修復用のファイルを削除");
      const bool offered = dialog.action.caption == remove || dialog.alternate.caption == remove;
      Expect(dialog.title, offered ? remove : QString());
      return DialogScript::ShowDialog(dialog);
    }
    qint64 ShowPlainBox(const modMsg::PlainBox& box) override {
      Expect(box.title);
      return DialogScript::ShowPlainBox(box);
    }
  } dialogs;
  App::Event_Open();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Shown().size() == 2; }, 30000));
  ASSERT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
  QStringList offered;
  for (const testsupport::ShownDialog& box : dialogs.Shown())
    if (box.captions.contains(U(u8"修復用のファイルを削除"))) offered << box.Text();
  ASSERT_EQ(offered.size(), 1);
  EXPECT_TRUE(offered.at(0).contains(QDir::toNativeSeparators(gone.track))) << offered.at(0).toStdString();
  EXPECT_FALSE(QFileInfo::exists(gone.undo));
  EXPECT_FALSE(QFileInfo::exists(gone.newVersion));
  for (const QString& kept : {stuck.undo, stuck.newVersion, second.undo, second.newVersion})
    EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
  readOnly(false);
}

// Something of the user's where the journal keeps a cut-off write's undo file, of each kind: a file, a
// FIFO a program waits to write into, a folder with a file in it, a link to a file elsewhere. The start
// finishes the track from its intact new version, and never removes, opens or follows what it found
// there, but moves it out of the journal's folder as it is, and the box says where, once.
TEST_F(StartupTest, AnythingNotTheProgramsWhereAnUndoFileGoesIsMovedOutAndNamedOnce) {
  WritePrefs();
  const QString journal = App::StateFolder + QStringLiteral("/journal");
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const QString target = testsupport::audio::WriteFile(home_.path(), QStringLiteral("target"), "the linked file");
  enum class Kind { File, Fifo, Folder, Link };
  const struct {
    const char* name;
    Kind kind;
  } rows[] = {{"a file", Kind::File}, {"a FIFO", Kind::Fifo}, {"a folder", Kind::Folder}, {"a link", Kind::Link}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString track = QDir(music).filePath(QString::fromLatin1(row.name) + QStringLiteral(".mp3"));
    const trackfile::JournalRecord::InPlace w = CutOffWrite(journal, track, 'u');
    const QByteArray fresh = testsupport::audio::ReadFile(w.newVersion);
    const QByteArray undo = QFile::encodeName(w.undo);
    // Made while the undo file still is (another inode), then put in its place.
    const QString made = QDir(journal).filePath(QStringLiteral("made"));
    QFile::remove(made);
    std::atomic<bool> opened{false};
    std::thread writer;
    int fifo = -1;  // the FIFO, held without reading it
    // The waiting program let go whatever the test finds.
    const auto release = qScopeGuard([&] {
      if (fifo < 0) return;
      const int fd = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(fifo)).constData(),
                            O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      writer.join();
      if (fd >= 0) ::close(fd);
      ::close(fifo);
    });
    switch (row.kind) {
      case Kind::File: testsupport::audio::WriteFile(journal, QStringLiteral("made"), "the user's own notes"); break;
      case Kind::Fifo:
        ASSERT_EQ(::mkfifo(QFile::encodeName(made).constData(), 0600), 0);
        fifo = ::open(QFile::encodeName(made).constData(), O_PATH | O_CLOEXEC);
        ASSERT_GE(fifo, 0);
        // A program waiting to write into it: it goes on only once someone opens it to read.
        writer = std::thread([&opened, fifo] {
          const int fd =
              ::open(QByteArray("/proc/self/fd/" + QByteArray::number(fifo)).constData(), O_WRONLY | O_CLOEXEC);
          opened = true;
          if (fd >= 0) ::close(fd);
        });
        break;
      case Kind::Folder:
        ASSERT_TRUE(QDir().mkpath(made));
        testsupport::audio::WriteFile(made, QStringLiteral("inside"), "kept inside");
        break;
      case Kind::Link:
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(made).constData()), 0);
        break;
    }
    ASSERT_TRUE(QFile::remove(w.undo));
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), undo.constData()), 0);

    testsupport::DialogScript dialogs;
    dialogs.Expect(U(u8"歌詞の書き込みの記録用のフォルダを整理しました。"));
    App::Event_Open();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 30000));
    const QString told = dialogs.Shown().at(0).Text();
    const QDir aside(journal + QStringLiteral("-foreign"));
    const QStringList moved = aside.entryList({QFileInfo(w.undo).fileName().mid(1) + u'*'},
                                              QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    ASSERT_EQ(moved.size(), 1);
    const QString where = aside.filePath(moved.at(0));
    EXPECT_TRUE(told.contains(U(u8"Quaveroが作ったものではないファイル"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(where))) << told.toStdString();
    struct stat st {};
    EXPECT_NE(::lstat(undo.constData(), &st), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(where).constData(), &st), 0);
    switch (row.kind) {
      case Kind::File: EXPECT_TRUE(testsupport::audio::ReadFile(where) == "the user's own notes"); break;
      case Kind::Fifo:
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        QTest::qWait(200);
        EXPECT_FALSE(opened);
        break;
      case Kind::Folder:
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_TRUE(testsupport::audio::ReadFile(QDir(where).filePath(QStringLiteral("inside"))) == "kept inside");
        break;
      case Kind::Link:
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(QFile::symLinkTarget(where), target);
        EXPECT_TRUE(testsupport::audio::ReadFile(target) == "the linked file");
        break;
    }
    EXPECT_TRUE(testsupport::audio::ReadFile(w.track) == fresh);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return InPlaceEntries(journal).isEmpty(); }, 30000));
    EXPECT_TRUE(testsupport::WaitUntil([] { return !trackfile::WorkBusy(); }, 30000));
    // Told once.
    ASSERT_NO_FATAL_FAILURE(StartSayingNothing());
    EXPECT_TRUE(QDir(journal)
                    .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                    .filter(QStringLiteral(".quavero-"))
                    .isEmpty());
    if (winMain* main = winMain::existing()) main->hide();
    App::QVX.reset();
    App::AcceptAppleEvent = false;
  }
}

}  // namespace
