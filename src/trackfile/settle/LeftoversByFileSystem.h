#pragma once

// What the journal keeps, told apart by the file system each record is settled on: a write into a track
// by its track's, with the copies it names (its undo file and new version, wherever they lie); any other
// copy by its own place. A settling of one file system so never touches another's files, and one that
// hangs (its share gone) holds only its own.

#include <QList>
#include <QString>
#include <utility>

#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"

namespace trackfile::LeftoversByFileSystem {

// The file systems the entries are settled on, each with the first file they name there.
QList<std::pair<FileSystem, QString>> FileSystems(const QList<CopyJournal::Entry>& entries);

// The entries a settling of `fs` takes.
QList<CopyJournal::Entry> On(FileSystem fs, const QList<CopyJournal::Entry>& entries);

}  // namespace trackfile::LeftoversByFileSystem
