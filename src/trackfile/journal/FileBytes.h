#pragma once

// Bytes moved between open files a bounded chunk at a time, as a write into a track needs them: tracks
// can be gigabytes large and sparse. Every function answers 0 or the errno that stopped it.

#include <QByteArray>
#include <QList>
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
// the bytes (`seen`) and the range starts at a block's edge in both files, its blocks are cloned where the
// file system can (they share the source's blocks on the disk until either changes); else, on a file
// system on another computer, the kernel copies what keeps its place in a page (its server can), and on
// this computer's disks the bytes come through this process, which is as fast there as the kernel's copy. What is
// written is on the disk when the copy answers, but not synced (Sync): the disk takes it a window at a time as the copy
// goes. With `stop`, the copy ends with ECANCELED once it is set, and `done` tells how many bytes from the start of the
// range are in the target by then (also on success and on any other error).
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

// A range of a file, [from, to).
struct Range {
  qint64 from = 0;
  qint64 to = 0;
  bool operator==(const Range&) const = default;
};
// The ranges where `a` and `b`, at the same offsets, map the very same blocks of the disk (a clone and its
// source, as CopyRange leaves them): they hold the same bytes without either being read. Both are
// flushed first, so that a change not yet on the disk counts. Only blocks whose place the file system
// tells plainly count (no inline, packed, compressed, encrypted or unwritten ones); none where the file
// system shares no blocks or cannot tell.
QList<Range> SameBlocks(int a, int b);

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
// Where this thread's moves go now (TellMovesTo).
std::atomic<qint64>* MovesToldTo();
// Copies on this thread end with ECANCELED once `stop` is set, as with Progress::stop; nullptr: none.
// Answers what was set before. A quit so stops the making of a new version, which is then removed.
const std::atomic<bool>* StopCopiesWhen(const std::atomic<bool>* stop);
// Flushes the file, or a folder's entries, to the disk; a file's pages are waited for a piece at a time.
// On a file system served by a process or another computer, this and every sync here are made in a
// process of their own that shares the files: a quit then does not wait for a server that does not answer.
int Sync(int fd);
// Runs `work` in a process of its own that shares this thread's memory, files and folder, this thread
// waiting for its end: a call it makes into a disk that does not answer (a share whose server stopped)
// holds that process, not a thread of this one, and this one can end while it waits, as a sync's own
// process lets it (Sync). For the work on a file system served by a process or another computer. The work
// runs with this thread's own thread-locals, and with every signal held. Here where no such process can
// be made.
void RunApart(const std::function<void()>& work);
// Whether this thread's work runs in such a process now: it may start no thread there.
bool Apart();
// Flushes the whole file system that holds the file (syncfs).
int SyncFileSystem(int fd);

// Removes `name` from the open folder `folder` and closes `fd`, the file's descriptor. On a disk of this
// computer the name goes first and the file is closed with CloseLater: what a large file's last close frees
// (its pages, its blocks, which some disks discard at once) waits until the write has answered. On a file
// system of another computer or of FUSE, which keep a removed open file under another name until it is
// closed, it is closed first. 0 or the errno of the removal (the file is closed all the same).
int RemoveOpenFile(int folder, const QByteArray& name, int fd);
// Closes `fd` once this thread's work has answered, while KeepCloses holds them, where it lies on a disk
// of this computer; else at once.
void CloseLater(int fd);
// While on, CloseLater on this thread keeps what it is given until CloseKept: the file work's writes so
// answer before they free the files they replaced and removed. CloseKept closes them and ends the keeping.
void KeepCloses();
void CloseKept();

// The size of the file, or -1 with errno set.
qint64 SizeOf(int fd);

}  // namespace trackfile::FileBytes
