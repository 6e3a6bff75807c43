#pragma once

// The copies of tracks made to write lyrics into them (FileReplacement.h) are recorded in a journal
// before they are made, so that a copy a killed run left beside a track is known at the next start and
// removed there, and no other file ever is. One small entry file per copy, in a folder of the program's
// own; its name starts with the run that made it.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace platform::copyjournal {

// The folder of the entries; empty (the default) records nothing.
void SetFolder(const QString& folder);
QString Folder();

// A name for a new copy of a track whose extension is `suffix` (with its dot, or empty): ".quavero-",
// six letters or digits and the extension, hidden and still known to file-type detection.
QString NewCopyName(const QString& suffix);

// Records that the copy `copyPath` (an absolute path) is about to be made, on the disk before the
// copy is. Empty when recorded (or when there is no journal), with the entry in `entry`; else why not.
QString Record(const QString& copyPath, QString* entry);

// Adds the identity of the copy, once it exists: only that very file is ever removed for the entry.
void MarkMade(const QString& entry, quint64 device, quint64 inode);

// The copy has become the track or is gone: the entry goes.
void Forget(const QString& entry);

// Removes the copies that earlier runs recorded and left, and their entries. A copy is removed only
// when it is a regular file of the copies' name pattern (not a link), in the folder its entry names,
// reached without a link on the way, and the very file the entry recorded where it did. An entry is
// kept for a later start only when its folder cannot be reached now. Never call it while another run
// of the program may still write (hold the single-instance lock). Returns the copies removed.
QStringList RemoveLeftovers();

// The run this process is, as it starts the names of its entries.
QString RunId();

}  // namespace platform::copyjournal
