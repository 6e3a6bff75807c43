// What a write into a track's file would meet now, in one question: the player bridge asks it right
// before it writes.

#include "trackfile/TrackFile.h"

namespace trackfile {

Readiness ReadinessOf(const QString& url, const FileIdentity& identity, int stallMs, bool look) {
  Readiness ready;
  if (look)
    if (const std::optional<FileLook> seen = LookAtFile(url)) ready.file = seen->identity;
  ready.hanging = HangingWork(url, identity, stallMs);
  return ready;
}

}  // namespace trackfile
