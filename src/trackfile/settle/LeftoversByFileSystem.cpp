#include "trackfile/settle/LeftoversByFileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <optional>

#include "trackfile/MountTable.h"
#include "trackfile/journal/JournalText.h"

namespace trackfile::LeftoversByFileSystem {

namespace {

using CopyJournal::Entry;
using JournalRecord::InPlace;

// The record an undo file at `path` ends with, when it is whole and names that very file; the settling
// takes such a record for the entry that is damaged or lost.
std::optional<InPlace> OwnTrailer(const QString& path) {
  // Undo files lie in the journal's folder; a path a damaged record names elsewhere is not opened here.
  if (path.isEmpty() || !path.startsWith(QDir::cleanPath(JournalFolder()) + u'/')) return std::nullopt;
  const int fd = CopyJournal::OpenRegular(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::optional<InPlace> trailer = JournalText::ReadUndoTrailer(fd);
  ::close(fd);
  if (trailer && trailer->undo != path) trailer.reset();
  return trailer;
}

struct Placed {
  QString file;              // what the entry is about: a track, or a copy
  QList<QByteArray> copies;  // the copies a write names
};

Placed Place(const Entry& entry) {
  const auto write = [](const InPlace& w) {
    return Placed{w.track, {QFile::encodeName(w.undo), QFile::encodeName(w.newVersion)}};
  };
  if (entry.inPlace) return write(*entry.inPlace);
  if (entry.damaged) {
    Placed placed = write(*entry.damaged);
    if (const std::optional<InPlace> trailer = OwnTrailer(entry.damaged->undo)) {
      placed.file = trailer->track;
      placed.copies << QFile::encodeName(trailer->newVersion);
    }
    return placed;
  }
  if (entry.copy) {
    const QString path = QFile::decodeName(entry.copy->path);
    // An undo file whose entry was lost settles by the record it ends with.
    if (path.endsWith(QStringLiteral(".undo")))
      if (const std::optional<InPlace> trailer = OwnTrailer(path)) return write(*trailer);
    return {path, {}};
  }
  return {entry.path, {}};  // not an entry of ours: in the journal's folder
}

// The file system each entry is settled on.
QList<FileSystem> Assign(const QList<Entry>& entries, QList<Placed>* placed) {
  const MountTable::Snapshot table;
  QList<FileSystem> on;
  QHash<QByteArray, FileSystem> named;
  for (const Entry& entry : entries) {
    placed->append(Place(entry));
    on.append(table.DeviceAt(placed->last().file));
    for (const QByteArray& copy : placed->last().copies)
      if (!copy.isEmpty()) named.insert(copy, on.last());
  }
  // A copy that a write names goes with the write.
  for (qsizetype i = 0; i < entries.size(); ++i)
    if (entries.at(i).copy && named.contains(entries.at(i).copy->path)) on[i] = named.value(entries.at(i).copy->path);
  return on;
}

}  // namespace

QList<std::pair<FileSystem, QString>> FileSystems(const QList<Entry>& entries) {
  QList<Placed> placed;
  const QList<FileSystem> on = Assign(entries, &placed);
  QList<std::pair<FileSystem, QString>> out;
  for (qsizetype i = 0; i < on.size(); ++i)
    if (std::none_of(out.cbegin(), out.cend(), [&](const auto& seen) { return seen.first == on.at(i); }))
      out.append({on.at(i), placed.at(i).file});
  return out;
}

QList<Entry> On(FileSystem fs, const QList<Entry>& entries) {
  QList<Placed> placed;
  const QList<FileSystem> on = Assign(entries, &placed);
  QList<Entry> out;
  for (qsizetype i = 0; i < entries.size(); ++i)
    if (on.at(i) == fs) out.append(entries.at(i));
  return out;
}

}  // namespace trackfile::LeftoversByFileSystem
