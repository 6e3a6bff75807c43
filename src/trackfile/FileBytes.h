#pragma once

// Bytes moved between open files a bounded chunk at a time, as a write into a track needs them: tracks
// can be gigabytes large and sparse. Every function answers 0 or the errno that stopped it.

#include <QtGlobal>
#include <atomic>
#include <functional>

namespace trackfile::FileBytes {

// What is read or written at one time.
inline constexpr qint64 kChunk = 1 << 20;

// Writes all of `size` bytes at `offset`.
int WriteAt(int fd, const char* data, qint64 size, qint64 offset);
// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
int ReadAt(int fd, char* data, qint64 size, qint64 offset, qint64* got);
// ReadAt for a pass over a whole track (a comparison, a check): ends with ECANCELED once the stop of this
// thread (StopCopiesWhen) is set, as a copy does.
int ReadPiece(int fd, char* data, qint64 size, qint64 offset, qint64* got);

// Copies `length` bytes of `from` at `fromOffset` to `to` at `toOffset`. A hole of the source stays a
// hole in the target wherever whole blocks of the target fall into it: left unwritten in a new file, or,
// with `punch`, punched into a file that holds data there (written as zeros where the file system
// cannot punch). The target grows to hold the range, a hole at its end included. Where no one needs to see
// the bytes (`seen`) and they keep their place in a page, the kernel copies them (copy_file_range) without
// bringing them through this process.
// With `stop`, the copy ends with ECANCELED once it is set, and `done` tells how many bytes from the
// start of the range are in the target by then (also on success and on any other error).
struct Progress {
  const std::atomic<bool>* stop = nullptr;
  qint64 done = 0;
  std::function<void(qint64 done)> piece;  // after each piece is in the target
  // Each run of the source's bytes as it is copied, in order; a hole as null `data` (that many zeros).
  std::function<void(const char* data, qint64 size)> seen;
};
int CopyRange(int from, qint64 fromOffset, qint64 length, int to, qint64 toOffset, bool punch,
              Progress* progress = nullptr);

// Whether the file has holes: a copy of it should keep them.
bool HasHoles(int fd);
// Turns every whole block of zeros into a hole: for a copy of a sparse file that another writer has
// filled in.
int DigHoles(int fd);

// Whether `length` bytes of `a` at `aOffset` equal those of `b` at `bOffset`.
int SameBytes(int a, qint64 aOffset, int b, qint64 bOffset, qint64 length, bool* same);
// How many bytes two files share at their starts and at their ends, never overlapping in the shorter one.
// Compared a chunk at a time; `knownSuffix` bytes at the ends of both, already compared by the caller, are
// not read again. `head`, when given, takes the bytes of `a` before the first difference as they are read.
int CommonEnds(int a, qint64 aSize, int b, qint64 bSize, qint64* prefix, qint64* suffix, qint64 knownSuffix = 0,
               const std::function<void(const char* data, qint64 size)>& head = {});

// A count that grows with every piece read, written or synced by these functions: work that still moves.
quint64 Heartbeat();
// The steady clock, in milliseconds.
qint64 NowMs();
// Each piece this thread moves from now on also puts the time (NowMs) into `lastMoved`; nullptr: nowhere.
// The file work tells so whether the work of its file system still moves.
void TellMovesTo(std::atomic<qint64>* lastMoved);
// Copies on this thread end with ECANCELED once `stop` is set, as with Progress::stop; nullptr: none.
// Answers what was set before. A quit so stops the making of a new version, which is then removed.
const std::atomic<bool>* StopCopiesWhen(const std::atomic<bool>* stop);
// Flushes the file, or a folder's entries, to the disk; a file's pages are waited for a piece at a time.
int Sync(int fd);

// The size of the file, or -1 with errno set.
qint64 SizeOf(int fd);

}  // namespace trackfile::FileBytes
