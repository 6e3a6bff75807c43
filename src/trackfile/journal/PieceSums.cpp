/*
 * Cuts a run of bytes into pieces of equal size, the last one possibly shorter, and sums each by
 * itself. Stream resets its hash state at each boundary, so a piece's sum depends on its own bytes
 * alone and equals what Of gives for them. OfRange reads a file through a Stream whose single
 * piece is the whole range.
 */
#include "trackfile/journal/PieceSums.h"

#include <errno.h>
#include <xxhash.h>
// The library's sums with the widest vector instructions this processor has.
#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>

#include "trackfile/journal/FileBytes.h"

namespace trackfile::PieceSums {

namespace {

constexpr qint64 kSmallestPiece = 1 << 20;
constexpr qint64 kPiecesAtMost = 1024;

const QByteArray& Zeros() {
  static const QByteArray zeros(64 * 1024, '\0');
  return zeros;
}

}  // namespace

struct Stream::State {
  XXH3_state_t* xxh = XXH3_createState();
  ~State() { XXH3_freeState(xxh); }
};

// Doubles from 1 MiB until the count fits: 3 GiB makes 3072 pieces, then 1536, then 768, so the
// piece is 4 MiB.
qint64 PieceSize(qint64 length) {
  qint64 piece = kSmallestPiece;
  while (Count(length, piece) > kPiecesAtMost) piece *= 2;
  return piece;
}

qint64 Count(qint64 length, qint64 piece) {
  return length <= 0 ? 0 : (length + piece - 1) / piece;
}

quint64 Of(const char* data, qint64 size) {
  return XXH3_64bits(data, size_t(size));
}

Stream::Stream(qint64 piece) : state_(std::make_unique<State>()), piece_(piece) {
  XXH3_64bits_reset(state_->xxh);
}

Stream::~Stream() = default;

void Stream::Add(const char* data, qint64 size) {
  while (size > 0) {
    // Never crosses a boundary: with pieces of 1048576 bytes and 1000000 already in, 100000 more
    // are split into 48576 and 51424.
    qint64 n = std::min(size, piece_ - inPiece_);
    if (!data) n = std::min<qint64>(n, Zeros().size());
    XXH3_64bits_update(state_->xxh, data ? data : Zeros().constData(), size_t(n));
    inPiece_ += n;
    size -= n;
    if (data) data += n;
    if (inPiece_ == piece_) {
      sums_.append(XXH3_64bits_digest(state_->xxh));
      XXH3_64bits_reset(state_->xxh);
      inPiece_ = 0;
    }
  }
}

// Add has already taken each full piece, so a length that divides evenly gets no extra sum, and an
// empty stream gives an empty list.
QList<quint64> Stream::Finish() {
  if (inPiece_ > 0) {
    sums_.append(XXH3_64bits_digest(state_->xxh));
    XXH3_64bits_reset(state_->xxh);
    inPiece_ = 0;
  }
  return std::exchange(sums_, {});
}

int OfRange(int fd, qint64 offset, qint64 length, quint64* sum) {
  Stream stream(std::max<qint64>(length, 1));
  QByteArray buffer(std::min(length, FileBytes::kChunk), Qt::Uninitialized);
  for (qint64 done = 0; done < length;) {
    const qint64 n = std::min(length - done, FileBytes::kChunk);
    qint64 got = 0;
    if (const int error = FileBytes::ReadAt(fd, buffer.data(), n, offset + done, &got)) return error;
    // A short read means the file ended early; FailedWith takes ENODATA as Changed.
    if (got != n) return ENODATA;
    stream.Add(buffer.constData(), n);
    done += n;
  }
  const QList<quint64> sums = stream.Finish();
  *sum = sums.isEmpty() ? Of(nullptr, 0) : sums.first();
  return 0;
}

QByteArray Hex(quint64 sum) {
  return QByteArray::number(sum, 16).rightJustified(16, '0');
}

bool FromHex(const QByteArray& text, quint64* sum) {
  if (text.size() != 16) return false;
  bool ok = false;
  *sum = text.toULongLong(&ok, 16);
  // Writing the number out again refuses text that toULongLong accepts but Hex never makes, such
  // as a 0x prefix with fourteen digits; capitals pass.
  return ok && Hex(*sum) == text.toLower();
}

}  // namespace trackfile::PieceSums
