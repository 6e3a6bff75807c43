#pragma once

// What a file carries besides its bytes: owner, group, mode and extended attributes (a file manager's
// rating, tags and comment; the access control list, which the system keeps as one). A new version
// of a track takes the old one's place only when it can be given all of them.

#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace trackfile {

struct FileAttributes {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;                                // permission and set-id bits
  QList<QPair<QByteArray, QByteArray>> extended;  // name, value; sorted by name
  bool operator==(const FileAttributes&) const = default;
};

// The attributes of an open file; 0 or the errno that stopped reading them.
int ReadAttributes(int fd, FileAttributes* out);

// Gives the open file `to` (made by this process) exactly `attributes`: extended attributes first,
// while the file is still this process's, those it has and `attributes` lack removed; then owner and
// group; then the mode. True when the file has all of them afterwards; else `missing` names the first
// that could not be given.
bool GiveAttributes(const FileAttributes& attributes, int to, QString* missing);

}  // namespace trackfile
