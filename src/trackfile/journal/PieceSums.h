#pragma once

// What the bytes of a write in place sum to, so that each of its witnesses (the undo file, the new
// version, the track itself) can be checked on its own: a damaged piece is known as damaged, and a piece
// of the track is told old or new by its sum even where a file that holds that piece is damaged. The
// sums are XXH3 (64 bits): fast enough to run beside the copy, and a damaged byte is caught.

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <memory>

namespace trackfile::PieceSums {

// The sums of a write, on a grid of pieces that starts where the two versions first differ.
struct Sums {
  qint64 piece = 0;      // bytes per piece; 0: none recorded (a bare record, JournalRecord.h)
  quint64 head = 0;      // the bytes before the changed range, which the write never touches
  quint64 tail = 0;      // while the size stays, the shared end, which the write never touches; else 0
  QList<quint64> old;    // the old version's pieces, over the old bytes the undo file keeps
  QList<quint64> fresh;  // the new version's pieces, over all that the write writes
  bool operator==(const Sums&) const = default;
};

// The size of a piece for a changed range of `length` bytes: a megabyte, or more where that keeps a
// record to about a thousand pieces a version.
qint64 PieceSize(qint64 length);
// How many pieces `length` bytes make.
qint64 Count(qint64 length, qint64 piece);

// The sum of a run of bytes.
quint64 Of(const char* data, qint64 size);

// Sums a stream of bytes a piece at a time.
class Stream {
 public:
  explicit Stream(qint64 piece);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // The next bytes of the stream; null `data` for `size` zeros (a hole).
  void Add(const char* data, qint64 size);
  // The sums of the pieces so far, the last one as long as it has come.
  QList<quint64> Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
  qint64 piece_;
  qint64 inPiece_ = 0;
  QList<quint64> sums_;
};

// The sum of `length` bytes of an open file from `offset`; ENODATA when the file ends first.
int OfRange(int fd, qint64 offset, qint64 length, quint64* sum);

// A sum as the journal writes it (sixteen hex digits), and read back.
QByteArray Hex(quint64 sum);
bool FromHex(const QByteArray& text, quint64* sum);

}  // namespace trackfile::PieceSums
