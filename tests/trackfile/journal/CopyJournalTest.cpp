// The journal of the writes into tracks: a copy is recorded with its identity before any data goes into
// it and forgotten after; at a start only the copies an earlier run recorded and left are removed; the
// journal keeps to a folder of the program's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <thread>

#include "support/AudioFixtures.h"
#include "support/QtGTest.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"
#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/ReplaceTrack.h"

namespace {

using namespace testsupport::audio;

// An entry of a run that has ended: it bears another run's name.
const QString kEarlierRun = QStringLiteral("0123456789abcdef");

class CopyJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_NE(trackfile::CopyJournal::RunId(), kEarlierRun);
    ASSERT_EQ(trackfile::SetJournalFolder(Journal()).state, trackfile::FolderState::Ready);
  }
  void TearDown() override { trackfile::SetJournalFolder(QString()); }

  QString Journal() const { return dir_.filePath(QStringLiteral("state/journal")); }
  // What the journal records (a run's lock is no record).
  QStringList Entries() const {
    return QDir(Journal()).entryList({QStringLiteral("*.copy"), QStringLiteral("*.inplace"), QStringLiteral("*.part")},
                                     QDir::Files, QDir::Name);
  }
  QString EntryText(const QString& name) const { return QString::fromLatin1(ReadFile(QDir(Journal()).filePath(name))); }
  QStringList Copies(const QString& folder) const {
    return QDir(folder).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden | QDir::System);
  }
  // Records `copy` as a run that has since ended would have: with the identity of the file there, or
  // with none, as an older version recorded a copy before making it.
  void EarlierEntry(const QString& copy, bool identity = true) {
    struct stat st {};
    if (identity) {
      ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &st), 0);
    }
    const QString name = kEarlierRun + u'-' + QString::number(++earlier_) + QStringLiteral(".copy");
    WriteFile(Journal(), name,
              "copy " + QFile::encodeName(copy).toHex() + '\n' +
                  (identity ? "made " + QByteArray::number(st.st_dev) + ' ' + QByteArray::number(st.st_ino) + '\n'
                            : QByteArray()));
  }
  QString Folder(const QString& name) {
    EXPECT_TRUE(QDir(dir_.path()).mkpath(name));
    return dir_.filePath(name);
  }

  QTemporaryDir dir_;
  int earlier_ = 0;
};

TEST_F(CopyJournalTest, ACopyIsRecordedWithItsIdentityBeforeItTakesItsNameAndForgottenWhenDone) {
  const QString music = Folder(QStringLiteral("music"));
  const QByteArray song = Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 64) + MpegAudio();
  const QString track = WriteFile(music, QStringLiteral("song.mp3"), song);

  // While the new version is being filled its entry is on the disk, naming it and its identity; one
  // that fails goes, and its entry with it.
  trackfile::OpenTrack open;
  ASSERT_EQ(open.Open(track), 0);
  QString recorded;
  // Where the disk makes a file without a name, the entry is written once, whole, while the copy is filled,
  // and the copy takes its name after. Elsewhere its name first, then its identity, and the copy is made
  // with its name.
  const int unnamed = ::open(QFile::encodeName(music).constData(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  const int writes = unnamed >= 0 ? 1 : 2;
  if (unnamed >= 0) ::close(unnamed);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(Journal()).constData(), IN_MOVED_TO), 0);
  // The names the journal's folder and the music's take, in the order they take them.
  const auto named = [](int watch) {
    QStringList names;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
      for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
        names << QFile::decodeName(reinterpret_cast<inotify_event*>(at)->name);
    return names;
  };
  const trackfile::WriteResult failed = trackfile::ReplaceTrack(open, [&](int copy, const QString& path) {
    struct stat st {};
    EXPECT_EQ(::fstat(copy, &st), 0);
    EXPECT_EQ(st.st_size, 0);  // nothing in it yet
    // The entry and the name being made meanwhile are there within moments.
    for (int waited = 0;
         (Entries().filter(QStringLiteral(".copy")).isEmpty() || !Copies(music).contains(QFileInfo(path).fileName())) &&
         waited < 10000;
         waited += 5)
      ::usleep(5000);
    EXPECT_EQ(Entries().size(), 1);
    EXPECT_EQ(named(watch).filter(QStringLiteral(".copy")).size(), writes);
    if (!Entries().isEmpty()) recorded = EntryText(Entries().at(0));
    // ... and where the disk that holds it is mounted.
    EXPECT_EQ(recorded, QStringLiteral("copy %1\nmade %2 %3\non %4\n")
                            .arg(QString::fromLatin1(QFile::encodeName(path).toHex()))
                            .arg(st.st_dev)
                            .arg(st.st_ino)
                            .arg(QString::fromLatin1(QFile::encodeName(QStorageInfo(music).rootPath()).toHex())));
    EXPECT_TRUE(Copies(music).contains(QFileInfo(path).fileName()));
    return trackfile::FailedWith(ENOSPC, QStringLiteral("filling"));
  });
  EXPECT_EQ(failed.failure, trackfile::WriteFailure::DiskFull);
  EXPECT_FALSE(recorded.isEmpty());
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_TRUE(Copies(music).isEmpty());
  EXPECT_TRUE(ReadFile(track) == song);

  // A copy filled whole takes its name only after its entry has taken its own.
  named(watch);
  ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(music).constData(), IN_CREATE), 0);
  QString made;
  const trackfile::WriteResult replaced = trackfile::ReplaceTrack(open, [&](int copy, const QString& path) {
    made = QFileInfo(path).fileName();
    const int error = trackfile::FileBytes::WriteAt(copy, song.constData(), song.size(), 0);
    return error ? trackfile::FailedWith(error, QStringLiteral("filling")) : trackfile::WriteResult();
  });
  ASSERT_TRUE(replaced.Written()) << replaced.reason.toStdString();
  const QStringList order = named(watch);
  ::close(watch);
  const qsizetype entryAt = order.indexOf(QRegularExpression(QStringLiteral(".*\\.copy")));
  EXPECT_GE(entryAt, 0) << order.join(u' ').toStdString();
  EXPECT_GT(order.indexOf(made), entryAt) << order.join(u' ').toStdString();
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_TRUE(Copies(music).isEmpty());
  EXPECT_TRUE(ReadFile(track) == song);

  // A write that succeeds leaves neither.
  trackfile::TagLibLyricsStore store;
  const QString url = QUrl::fromLocalFile(track).toString();
  EXPECT_TRUE(store.Write(url, QStringLiteral("words")).Written());
  EXPECT_EQ(store.Read(url).lyrics, QStringLiteral("words"));
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_TRUE(Copies(music).isEmpty());

  // A journal that cannot be made: no copy is made, the track stays as it was, and the failure says why.
  const QByteArray written = ReadFile(track);
  WriteFile(dir_.path(), QStringLiteral("blocked"), "a file where the journal's folder would be");
  EXPECT_EQ(trackfile::SetJournalFolder(dir_.filePath(QStringLiteral("blocked/journal"))).state,
            trackfile::FolderState::Unusable);
  const trackfile::WriteResult refused = store.Write(url, QStringLiteral("other words"));
  EXPECT_EQ(refused.failure, trackfile::WriteFailure::Journal);
  EXPECT_EQ(refused.error, ENOTDIR);
  EXPECT_TRUE(Copies(music).isEmpty());
  EXPECT_TRUE(ReadFile(track) == written);
}

TEST_F(CopyJournalTest, AtAStartOnlyTheCopiesAnEarlierRunRecordedAndLeftAreRemoved) {
  const QString music = Folder(QStringLiteral("music"));
  const QString elsewhere = Folder(QStringLiteral("elsewhere"));
  const QByteArray bytes = "a whole copy of a track";
  const auto file = [&](const QString& folder, const QString& name) { return WriteFile(folder, name, bytes); };

  // Removed: a copy recorded with its identity by a run that ended, and one recorded by its name alone
  // (killed before its identity was) while nothing is in it.
  const QString left = file(music, QStringLiteral(".quavero-Ab12Cd.mp3"));
  EarlierEntry(left);
  const QString leftEmpty = WriteFile(music, QStringLiteral(".quavero-Em00Em.mp3"), QByteArray());
  EarlierEntry(leftEmpty, false);
  // Kept, whatever their entries say:
  // a copy recorded without its identity that holds data (nobody knows it is that file);
  const QString unmarked = file(music, QStringLiteral(".quavero-Ef34Gh.flac"));
  EarlierEntry(unmarked, false);
  // a copy's name that no entry names;
  const QString decoy = file(music, QStringLiteral(".quavero-Zz99Zz.mp3"));
  // a file whose name is not a copy's;
  const QString track = file(music, QStringLiteral("song.mp3"));
  EarlierEntry(track);
  // a copy reached through a linked folder (the entry names the link's path);
  const QString linkedFolder = dir_.filePath(QStringLiteral("linked"));
  ASSERT_TRUE(QFile::link(elsewhere, linkedFolder));
  const QString beyondLink = file(elsewhere, QStringLiteral(".quavero-Lk00Lk.mp3"));
  EarlierEntry(QDir(linkedFolder).filePath(QStringLiteral(".quavero-Lk00Lk.mp3")));
  // a link that bears a copy's name, and the file it names;
  const QString target = file(elsewhere, QStringLiteral("target.mp3"));
  const QString link = QDir(music).filePath(QStringLiteral(".quavero-Sy00Sy.mp3"));
  ASSERT_TRUE(QFile::link(target, link));
  EarlierEntry(link);
  // another file put in the recorded copy's place;
  const QString replaced = file(music, QStringLiteral(".quavero-Rp00Rp.mp3"));
  EarlierEntry(replaced);
  const QString other = file(music, QStringLiteral("other"));
  ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(replaced).constData()), 0);
  // the copy this run is making.
  const QString mine = file(music, QStringLiteral(".quavero-Mn00Mn.mp3"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
  QString myEntry;
  ASSERT_EQ(trackfile::CopyJournal::Record(mine, st.st_dev, st.st_ino, &myEntry), 0);
  // A copy recorded with its identity that never took its name (made without one, and its run killed
  // before it was named): nothing to remove, and its entry is done with.
  struct stat folder {};
  ASSERT_EQ(::stat(QFile::encodeName(music).constData(), &folder), 0);
  WriteFile(Journal(), kEarlierRun + QStringLiteral("-97.copy"),
            "copy " + QFile::encodeName(QDir(music).filePath(QStringLiteral(".quavero-Nn00Nn.mp3"))).toHex() +
                "\nmade " + QByteArray::number(folder.st_dev) + " 1\n");
  // A copy in a folder that cannot be reached now (a disk not mounted) waits for a later start; an
  // entry cut short names nothing.
  WriteFile(Journal(), kEarlierRun + QStringLiteral("-98.copy"),
            "copy " + QFile::encodeName(dir_.filePath(QStringLiteral("unmounted/.quavero-Um00Um.mp3"))).toHex() +
                "\nmade 1 2\n");
  WriteFile(Journal(), kEarlierRun + QStringLiteral("-99.copy.part"), "copy 2f746d70");

  const trackfile::Leftovers leftovers = trackfile::RecoverLeftovers();
  QStringList removed = leftovers.removed;
  removed.sort();
  EXPECT_EQ(removed, (QStringList{left, leftEmpty}));
  EXPECT_EQ(leftovers.keptForLater, 1);
  EXPECT_FALSE(QFileInfo::exists(left) || QFileInfo::exists(leftEmpty));
  for (const QString& kept : {unmarked, decoy, track, beyondLink, target, link, replaced, mine})
    EXPECT_TRUE(QFileInfo(kept).isSymLink() || ReadFile(kept) == bytes) << kept.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  // The entries of this run and of the folder not reached stay; the others are done with.
  QStringList expected{kEarlierRun + QStringLiteral("-98.copy"), QFileInfo(myEntry).fileName()};
  expected.sort();
  EXPECT_EQ(Entries(), expected);
}

// Only a real folder of the user's own is used as the journal: a link to a user's folder, a file or a
// FIFO at its path is moved aside whole and a fresh folder made; nothing in it is removed.
TEST_F(CopyJournalTest, WhatIsNotTheProgramsOwnFolderIsMovedAsideAndLeftWhole) {
  const QString notes = Folder(QStringLiteral("notes"));
  const QString userFile = WriteFile(notes, QStringLiteral("notes.copy"), "copy 2f\nmade 1 2\n");
  const QString path = dir_.filePath(QStringLiteral("other/journal"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  const struct {
    const char* name;
    std::function<void()> make;
  } rows[] = {
      {"link to a folder", [&] { ASSERT_TRUE(QFile::link(notes, path)); }},
      {"regular file", [&] { WriteFile(QFileInfo(path).path(), QStringLiteral("journal"), "text"); }},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.make();
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
    const trackfile::FolderCheck check = trackfile::SetJournalFolder(path);
    EXPECT_EQ(check.state, trackfile::FolderState::MovedAside);
    struct stat aside {};
    ASSERT_EQ(::lstat(QFile::encodeName(check.aside).constData(), &aside), 0);
    EXPECT_EQ(aside.st_ino, before.st_ino);
    EXPECT_TRUE(QFileInfo(path).isDir() && !QFileInfo(path).isSymLink());
    trackfile::RecoverLeftovers();
    EXPECT_TRUE(QFileInfo::exists(userFile));
    ASSERT_TRUE(QDir(path).removeRecursively());
    ::unlink(QFile::encodeName(check.aside).constData());
  }
  // A folder of the user's own is kept as it is.
  ASSERT_TRUE(QDir().mkpath(path));
  EXPECT_EQ(trackfile::SetJournalFolder(path).state, trackfile::FolderState::Ready);
}

}  // namespace

namespace {

// Entries that older runs wrote without the sums of the pieces read as they always did, a bare "told" as
// told that the track was not found; and are settled by their bytes (CutOffWriteTest covers this
// version's).
TEST_F(CopyJournalTest, AnOlderRunsEntryOfAWriteInPlaceReadsAsItWasWritten) {
  const auto hex = [](const char* path) { return QByteArray(path).toHex(); };
  const QByteArray lines = "inplace " + hex("/music/song.mp3") + "\ntrack 1 2 100 120 10 20\nnew " +
                           hex("/music/.quavero-Ab12Cd.mp3") + " 1 3\nundo " + hex("/state/.quavero-Ef34Gh.undo") +
                           " 4 5\nlayout 90 90\n";
  WriteFile(Journal(), kEarlierRun + QStringLiteral("-1.inplace"), lines + "told\n");
  WriteFile(Journal(), kEarlierRun + QStringLiteral("-2.inplace"), lines);
  const QList<trackfile::CopyJournal::Entry> entries = trackfile::CopyJournal::EndedRunsEntries();
  ASSERT_EQ(entries.size(), 2);
  for (const trackfile::CopyJournal::Entry& entry : entries) {
    ASSERT_TRUE(entry.inPlace) << entry.path.toStdString();
    EXPECT_FALSE(entry.damaged);
    EXPECT_EQ(entry.inPlace->sums.piece, 0);
    EXPECT_EQ(entry.inPlace->track, QStringLiteral("/music/song.mp3"));
    EXPECT_EQ(entry.inPlace->undoOld, 90);
    EXPECT_EQ(entry.inPlace->redo, 90);
    EXPECT_EQ(entry.inPlace->told,
              entry.path.endsWith(QStringLiteral("-1.inplace")) ? QStringLiteral("missing") : QString());
  }
}

// An ended run's entry rewritten by this run (marked told) goes through a part file under that run's
// name: a settling listing the journal meanwhile, on another lane, leaves it be, and every mark lands.
TEST_F(CopyJournalTest, AnEndedRunsEntryMarkedWhileTheJournalIsListedKeepsItsMark) {
  const QByteArray lines = "inplace " + QByteArray("/music/song.mp3").toHex() + "\ntrack 1 2 100 120 10 20\nnew " +
                           QByteArray("/music/.quavero-Ab12Cd.mp3").toHex() + " 1 3\nundo " +
                           QByteArray("/state/.quavero-Ef34Gh.undo").toHex() + " 4 5\nlayout 90 90\n";
  WriteFile(Journal(), kEarlierRun + QStringLiteral("-1.inplace"), lines);
  const QList<trackfile::CopyJournal::Entry> entries = trackfile::CopyJournal::EndedRunsEntries();
  ASSERT_EQ(entries.size(), 1);
  ASSERT_TRUE(entries.at(0).inPlace);
  std::atomic<bool> marking{true};
  std::thread lister([&] {
    while (marking) trackfile::CopyJournal::EndedRunsEntries();
  });
  int failed = 0;
  trackfile::JournalRecord::InPlace w = *entries.at(0).inPlace;
  for (int i = 0; i < 300; ++i) {
    w.told = i % 2 ? QStringLiteral("missing") : QStringLiteral("unwritable");
    if (trackfile::CopyJournal::Rewrite(entries.at(0).path, w) != 0) ++failed;
  }
  marking = false;
  lister.join();
  EXPECT_EQ(failed, 0);
  const std::optional<trackfile::CopyJournal::Entry> read = trackfile::CopyJournal::ReadEntry(entries.at(0).path);
  ASSERT_TRUE(read && read->inPlace);
  EXPECT_EQ(read->inPlace->told, QStringLiteral("missing"));
}

}  // namespace
