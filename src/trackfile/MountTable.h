#pragma once

// The mounts this process sees (/proc/self/mountinfo): whether a disk is mounted, and what is mounted at
// a path whose file system no longer answers.

#include <QString>
#include <QtGlobal>

namespace trackfile::MountTable {

// Whether a file system of this device number is mounted anywhere now.
bool Mounted(quint64 device);

// The type the table gives the mount that holds `path` ("fuse.sshfs", "nfs4"), found by its mount point
// alone, without asking the file system: empty when none is known.
QString TypeAt(const QString& path);

}  // namespace trackfile::MountTable
