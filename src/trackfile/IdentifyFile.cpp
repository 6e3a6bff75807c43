/*
 * Resolves a track's URL to a local path and answers its device, inode, size and modification time
 * in nanoseconds, or an empty identity on failure.
 */
#include <sys/stat.h>

#include <QFile>

#include "trackfile/LocalTrack.h"
#include "trackfile/TrackFile.h"

namespace trackfile {

FileIdentity IdentifyFile(const QString& url) {
  const QString path = LocalTrack::PathOfUrl(url);
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace trackfile
