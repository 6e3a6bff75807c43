/*
 * Answers nothing when WritablePath accepts the URL, else the result it was handed.
 */
#include "trackfile/LocalTrack.h"
#include "trackfile/TrackFile.h"

namespace trackfile {

std::optional<TrackFileLyrics> RefusedUnread(const QString& url) {
  TrackFileLyrics out;
  if (LocalTrack::WritablePath(url, &out)) return std::nullopt;
  return out;
}

}  // namespace trackfile
