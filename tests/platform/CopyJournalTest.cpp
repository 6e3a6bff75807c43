// The copies made to write lyrics into tracks: recorded before they are made and forgotten after, and
// at a start only the copies an earlier run recorded and left are removed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/CopyJournal.h"
#include "platform/FileReplacement.h"
#include "platform/TrackLyricsStore.h"
#include "support/AudioFixtures.h"
#include "support/QtGTest.h"

namespace {

namespace journal = platform::copyjournal;
using namespace testsupport::audio;

// An entry of a run that has ended: it bears another run's name.
const QString kEarlierRun = QStringLiteral("0123456789abcdef");

class CopyJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_NE(journal::RunId(), kEarlierRun);
    journal::SetFolder(Journal());
  }
  void TearDown() override { journal::SetFolder(QString()); }

  QString Journal() const { return dir_.filePath(QStringLiteral("state/journal")); }
  QStringList Entries() const {
    return QDir(Journal()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
  QString EntryText(const QString& name) const { return QString::fromLatin1(ReadFile(QDir(Journal()).filePath(name))); }
  QStringList Copies(const QString& folder) const {
    return QDir(folder).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden | QDir::System);
  }
  // Records `copy` as a run that has since ended would have, with the identity of the file there
  // when `made`.
  void EarlierEntry(const QString& copy, bool made) {
    QString entry;
    ASSERT_EQ(journal::Record(copy, &entry), QString());
    if (made) {
      struct stat st {};
      ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &st), 0);
      journal::MarkMade(entry, st.st_dev, st.st_ino);
    }
    const QString name = QFileInfo(entry).fileName();
    ASSERT_TRUE(QFile::rename(entry, QDir(Journal()).filePath(kEarlierRun + name.mid(name.indexOf(u'-')))));
  }
  QString Folder(const QString& name) {
    EXPECT_TRUE(QDir(dir_.path()).mkpath(name));
    return dir_.filePath(name);
  }

  QTemporaryDir dir_;
};

TEST_F(CopyJournalTest, ACopyIsRecordedBeforeItIsMadeAndForgottenWhenItIsDone) {
  const QString music = Folder(QStringLiteral("music"));
  const QByteArray song = Id3Tag(3, {{"TIT2", Id3Text("Song")}}, 64) + MpegAudio();
  const QString track = WriteFile(music, QStringLiteral("song.mp3"), song);

  // While the copy is being written its entry is on the disk, naming it; a copy that fails goes, and
  // its entry with it.
  QString recorded;
  const QString failure = platform::ReplaceFile(
      track,
      [&](const QString& copy) {
        EXPECT_EQ(Entries().size(), 1);
        if (!Entries().isEmpty()) recorded = EntryText(Entries().at(0));
        EXPECT_TRUE(recorded.contains(QString::fromLatin1(QFile::encodeName(copy).toHex()))) << recorded.toStdString();
        EXPECT_TRUE(recorded.contains(QStringLiteral("\nmade "))) << recorded.toStdString();
        EXPECT_TRUE(Copies(music).contains(QFileInfo(copy).fileName()));
        return QStringLiteral("the disk is full");
      },
      [](const QString&) { return QString(); });
  EXPECT_EQ(failure, QStringLiteral("the disk is full"));
  EXPECT_FALSE(recorded.isEmpty());
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_TRUE(Copies(music).isEmpty());
  EXPECT_TRUE(ReadFile(track) == song);

  // A write that succeeds leaves neither.
  platform::TagLibLyricsStore store;
  const QString url = QUrl::fromLocalFile(track).toString();
  EXPECT_EQ(store.Write(url, QStringLiteral("words")), QString());
  EXPECT_EQ(store.Read(url).lyrics, QStringLiteral("words"));
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_TRUE(Copies(music).isEmpty());

  // A journal that cannot record: no copy is made and the track stays as it was.
  const QByteArray written = ReadFile(track);
  WriteFile(dir_.path(), QStringLiteral("blocked"), "a file where the journal's folder would be");
  journal::SetFolder(dir_.filePath(QStringLiteral("blocked/journal")));
  const QString refused = store.Write(url, QStringLiteral("other words"));
  EXPECT_FALSE(refused.isEmpty());
  EXPECT_TRUE(Copies(music).isEmpty());
  EXPECT_TRUE(ReadFile(track) == written);
}

TEST_F(CopyJournalTest, AtAStartOnlyTheCopiesAnEarlierRunRecordedAndLeftAreRemoved) {
  const QString music = Folder(QStringLiteral("music"));
  const QString elsewhere = Folder(QStringLiteral("elsewhere"));
  const QByteArray bytes = "a whole copy of a track";
  const auto file = [&](const QString& folder, const QString& name) { return WriteFile(folder, name, bytes); };

  // Removed: copies recorded by a run that ended, with their identity or killed before it was added.
  const QString left = file(music, QStringLiteral(".quavero-Ab12Cd.mp3"));
  EarlierEntry(left, true);
  const QString leftUnmarked = file(music, QStringLiteral(".quavero-Ef34Gh.flac"));
  EarlierEntry(leftUnmarked, false);
  // Kept, whatever their entries say:
  // a copy's name that no entry names;
  const QString decoy = file(music, QStringLiteral(".quavero-Zz99Zz.mp3"));
  // a file whose name is not a copy's;
  const QString track = file(music, QStringLiteral("song.mp3"));
  EarlierEntry(track, false);
  // a copy reached through a linked folder (the entry names the link's path);
  const QString linkedFolder = dir_.filePath(QStringLiteral("linked"));
  ASSERT_TRUE(QFile::link(elsewhere, linkedFolder));
  const QString beyondLink = file(elsewhere, QStringLiteral(".quavero-Lk00Lk.mp3"));
  EarlierEntry(QDir(linkedFolder).filePath(QStringLiteral(".quavero-Lk00Lk.mp3")), false);
  // a link that bears a copy's name, and the file it names;
  const QString target = file(elsewhere, QStringLiteral("target.mp3"));
  const QString link = QDir(music).filePath(QStringLiteral(".quavero-Sy00Sy.mp3"));
  ASSERT_TRUE(QFile::link(target, link));
  EarlierEntry(link, false);
  // another file put in the recorded copy's place;
  const QString replaced = file(music, QStringLiteral(".quavero-Rp00Rp.mp3"));
  EarlierEntry(replaced, true);
  const QString other = file(music, QStringLiteral("other"));
  ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(replaced).constData()), 0);
  // the copy this run is making.
  const QString mine = file(music, QStringLiteral(".quavero-Mn00Mn.mp3"));
  QString myEntry;
  ASSERT_EQ(journal::Record(mine, &myEntry), QString());
  // A copy in a folder that cannot be reached now (a disk not mounted) waits for a later start; an
  // entry cut short names nothing.
  EarlierEntry(dir_.filePath(QStringLiteral("unmounted/.quavero-Um00Um.mp3")), false);
  WriteFile(Journal(), kEarlierRun + QStringLiteral("-99.copy"), "copy 2f746d70");
  const QStringList entriesBefore = Entries();

  QStringList removed = journal::RemoveLeftovers();
  removed.sort();
  EXPECT_EQ(removed, (QStringList{left, leftUnmarked}));
  for (const QString& gone : {left, leftUnmarked}) EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
  for (const QString& kept : {decoy, track, beyondLink, target, link, replaced, mine})
    EXPECT_TRUE(QFileInfo(kept).isSymLink() || ReadFile(kept) == bytes) << kept.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  // The entries of this run and of the folder not reached stay; the others are done with.
  QStringList expected{QFileInfo(myEntry).fileName()};
  for (const QString& entry : entriesBefore)
    if (EntryText(entry).contains(QString::fromLatin1(QByteArray("unmounted").toHex()))) expected << entry;
  expected.sort();
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(expected.size(), 2);
}

}  // namespace
