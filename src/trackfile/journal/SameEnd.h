#pragma once

// What the check of a new version found of its end and the track's (CompareAudioPayload): the bytes there
// that a write in place need not compare again, and their sum.

#include <QtGlobal>
#include <optional>

namespace trackfile {

struct SameEnd {
  qint64 length = 0;           // bytes at the ends of both compared and found the same (0 unless Same)
  std::optional<quint64> sum;  // where all of them were read: the sum of the old file's (PieceSums::Of)
};

}  // namespace trackfile
