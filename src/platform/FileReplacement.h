#pragma once

// Changing a file by writing the changed copy beside it and renaming that over the original. A reader
// that has the old file open (a player playing it) goes on reading the old bytes undisturbed, and a
// crash in the middle leaves either the old file or the new one whole, never a mix.

#include <QString>
#include <functional>

namespace platform {

// The file may be replaced: a regular file with no second hard link (a replacement would split the
// names), in a folder this process may write.
bool CanReplace(const QString& path);

// Makes a new file beside `path` (same folder, a hidden temporary name with the same extension), lets
// `write` fill it and `check` read it back (each answers why it failed, or empty), gives it the old
// file's mode and, where allowed, its owner, and renames it over `path`. Empty when done; else why not,
// with the original untouched and the new file removed. The new file is recorded in the copy journal
// (CopyJournal.h) before it is made, and its entry goes when it has become the file or is gone; a
// journal that cannot record it makes no new file.
QString ReplaceFile(const QString& path, const std::function<QString(const QString& newPath)>& write,
                    const std::function<QString(const QString& newPath)>& check);

}  // namespace platform
