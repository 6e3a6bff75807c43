#pragma once

// What a track's address says of its file before the file is read: the local path a file: address
// names, and whether that is a regular file this user may read and write.

#include <QString>
#include <optional>

#include "trackfile/TrackFile.h"

namespace trackfile::LocalTrack {

// The local path a file: address names; empty for any other address.
QString PathOfUrl(const QString& url);

// The local path of a file: address of a regular, readable and writable file; else nothing, with why
// in `refused`.
std::optional<QString> WritablePath(const QString& url, TrackFileLyrics* refused);

}  // namespace trackfile::LocalTrack
