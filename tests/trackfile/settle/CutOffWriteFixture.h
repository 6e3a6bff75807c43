// A write in place killed in a child process, and what it left as an ended run's: what the tests of the
// settling start from.

#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "support/AudioFixtures.h"
#include "support/CutOffWrite.h"
#include "support/TrackWriteFixture.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"

namespace settletest {

// What a write in place killed in a child process left, as an ended run's: the track, its second link,
// the new version beside it, the undo file and the entry.
struct CutWrite {
  QString folder;
  QString track;
  QString link;
  QByteArray cut;  // the track as the kill left it
  trackfile::JournalRecord::InPlace write;
  QString entry;
};

// Changes one byte of a file where it is.
inline void ChangeByte(const QString& path, qint64 offset) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
  ASSERT_GE(fd, 0) << path.toStdString();
  char byte = 0;
  ASSERT_EQ(::pread(fd, &byte, 1, offset), 1);
  byte ^= 0x20;
  ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1);
  ::close(fd);
}

// The file's bytes in a new file put in its place: another inode, as a disk copied back has.
inline void NewInode(const QString& path) {
  const QByteArray bytes = testsupport::audio::ReadFile(path);
  ASSERT_TRUE(QFile::remove(path));
  testsupport::audio::WriteFile(QFileInfo(path).path(), QFileInfo(path).fileName(), bytes);
}

class CutOffWriteTest : public testsupport::trackwrite::TrackWriteFixture {
 protected:
  // Writes `newVersion` in place into a track `old` in the folder music/`name`, killing the writer once
  // the track's offset `killAt` is written, and leaves it all as an ended run's.
  void CutOff(const QString& name, const QByteArray& old, const QByteArray& newVersion, qint64 killAt, CutWrite* out,
              const QString& fileName = QStringLiteral("song.mp3")) {
    out->folder = Folder(QStringLiteral("music/") + name);
    out->track = testsupport::audio::WriteFile(out->folder, fileName, old);
    out->link = dir_.filePath(QStringLiteral("link-") + QString::number(++links_));
    ASSERT_EQ(::link(QFile::encodeName(out->track).constData(), QFile::encodeName(out->link).constData()), 0);
    ASSERT_TRUE(testsupport::CutOffWriteInPlace(out->track, newVersion, killAt));
    out->cut = testsupport::audio::ReadFile(out->track);
    ASSERT_FALSE(out->cut == old);
    for (const trackfile::CopyJournal::Entry& entry : trackfile::CopyJournal::EndedRunsEntries())
      if (entry.inPlace && entry.inPlace->track == out->track) {
        out->write = *entry.inPlace;
        out->entry = entry.path;
      }
    ASSERT_FALSE(out->entry.isEmpty());
    ASSERT_GT(out->write.sums.piece, 0);
  }
  // What a row left for good: removed, so that the next row starts from an empty journal.
  void Clear(const CutWrite& cut) {
    for (const QString& name : JournalFiles(Journal())) QFile::remove(QDir(Journal()).filePath(name));
    for (const QString& name : Left(cut.folder)) QFile::remove(QDir(cut.folder).filePath(name));
  }
  int links_ = 0;
};

}  // namespace settletest
