// Writes into tracks on real files, in a folder of the test's with the journal in it: what the tests of the
// journal and of the settling share. Some cases need the administrator and run a part of the test as an
// ordinary user in a child process.

#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "trackfile/TrackFile.h"

namespace testsupport::trackwrite {

constexpr uid_t kOrdinaryUser = 65534;
constexpr gid_t kOrdinaryGroup = 65534;

bool Administrator();

QString UrlOf(const QString& path);

struct stat Stat(const QString& path);

// A song large enough to be written in many pieces: a tag with some padding and frames of "audio".
QByteArray Mp3(int frames);

// Bytes that repeat nowhere, so that a byte of one version is never the other's at its place by chance.
QByteArray Noise(qint64 size, quint32 seed);

// Lyrics longer than any padding: the tag grows and everything after it moves.
inline const QString kLongLyrics = QStringLiteral("夜の歌 — a line of words\n").repeated(2000);

// Runs `work` in a child process, as the ordinary user when `ordinary`, with writes past `fileLimit`
// ending the child as a kill would. Answers the child's exit code, or minus the signal that ended it.
int InChild(const std::function<int()>& work, bool ordinary = false, rlim_t fileLimit = RLIM_INFINITY,
            gid_t group = kOrdinaryGroup);

class TrackWriteFixture : public ::testing::Test {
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
  QString Folder(const QString& name, mode_t mode = 0777) {
    EXPECT_TRUE(QDir(dir_.path()).mkpath(name));
    const QString path = dir_.filePath(name);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
  }

  QTemporaryDir dir_;
  trackfile::TagLibLyricsStore store_;
};

}  // namespace testsupport::trackwrite
