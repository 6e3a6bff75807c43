#pragma once

// What the comparison of two files' audio (AudioPayload) reads them through, shared by the units that
// compare each kind: a window on each file, the spans it names, and the verdict.

#include <sys/stat.h>

#include <QList>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/SameEnd.h"
#include "trackfile/tags/PayloadMatch.h"

namespace trackfile::payload {

// The most read from a file at once.
inline constexpr qint64 kWindow = 1 << 20;
// The least read at a place away from the last read: a layout's start, a tag at the end, the few blocks
// a clone left unshared. The blocks a clone shares are in no page of the new file yet: each one read
// ahead there comes from the disk.
inline constexpr qint64 kFreshRead = 64 << 10;

inline quint32 Be32(const uchar* p) {
  return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
inline quint64 Be64(const uchar* p) {
  return quint64(Be32(p)) << 32 | Be32(p + 4);
}
inline quint32 Le32(const uchar* p) {
  return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}
inline quint64 Le64(const uchar* p) {
  return quint64(Le32(p + 4)) << 32 | Le32(p);
}

struct Verdict {
  PayloadMatch match = PayloadMatch::Same;
  QString why;
  bool Decided() const { return match != PayloadMatch::Same; }
};

inline Verdict Differs(const QString& why) {
  return {PayloadMatch::Differs, why};
}

// One file, read by offset through a window of at most kWindow bytes. The first fault found is kept.
class Window {
 public:
  Window(int fd, const char* name) : fd_(fd), name_(QLatin1String(name)) {}

  bool Open() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      const int error = errno;
      return Fail(QStringLiteral("cannot be read: ") + qt_error_string(error));
    }
    if (!S_ISREG(st.st_mode)) return Fail(QStringLiteral("is not a regular file"));
    size_ = st.st_size;
    return true;
  }
  qint64 Size() const { return size_; }

  // The bytes [offset, offset + length), length at most kWindow; null when the file does not hold them
  // (`what` names what should be there) or cannot be read.
  const uchar* At(qint64 offset, qint64 length, const char* what) {
    if (offset < 0 || length < 0 || length > kWindow || offset > size_ - length) {
      Fail(QStringLiteral("%1 at byte %2 runs past the end of the file").arg(QLatin1String(what)).arg(offset));
      return nullptr;
    }
    if (length == 0) return reinterpret_cast<const uchar*>("");
    if (offset >= start_ && offset + length <= start_ + filled_) return buffer_.data() + (offset - start_);
    // Reads ahead a whole window where the reads go on through the file, a little where they jumped.
    const bool onward = filled_ > 0 && offset >= start_ && offset <= start_ + filled_;
    const qint64 want = std::min(onward ? kWindow : std::max(length, kFreshRead), size_ - offset);
    // Grown only to what is read: each new page of it costs a fault, and most comparisons read a little.
    if (qint64(buffer_.size()) < want) buffer_.resize(size_t(want));
    start_ = offset;
    filled_ = 0;
    if (const int error = Read(reinterpret_cast<char*>(buffer_.data()), want, offset, "")) {
      filled_ = 0;
      return nullptr;
    }
    filled_ = want;
    return buffer_.data();
  }

  // All of `size` bytes at `offset`, read as the file work reads (its heartbeat, a quit's stop); else the
  // error, kept as the fault (`what`, when given, names what should have been there).
  int Read(char* data, qint64 size, qint64 offset, const char* what) {
    qint64 got = 0;
    int error = FileBytes::ReadPiece(fd_, data, size, offset, &got);
    if (error == ECANCELED) {
      Fail(QStringLiteral("was not read to the end: the program quits"));
    } else if (error) {
      Fail(QStringLiteral("cannot be read at byte %1: %2").arg(offset + got).arg(qt_error_string(error)));
    } else if (got < size) {
      error = ENODATA;
      Fail(*what ? QStringLiteral("%1 cannot be read").arg(QLatin1String(what))
                 : QStringLiteral("became shorter while it was read"));
    }
    return error;
  }

  bool Fail(const QString& error) {
    if (error_.isEmpty()) error_ = error;
    return false;
  }
  Verdict Unreadable() const { return {PayloadMatch::Unreadable, name_ + QStringLiteral(": ") + error_}; }
  // What was found of the ends of this file and the other, with their sum when `sumEnd` asks for it.
  SameEnd sameEnd;
  bool sumEnd = false;

  // Where this file and `other` share their blocks on the disk at the same offsets (a clone), asked once.
  const QList<FileBytes::Range>& SameBlocksAs(const Window& other) {
    if (!sameBlocks_) sameBlocks_ = FileBytes::SameBlocks(other.fd_, fd_);
    return *sameBlocks_;
  }

 private:
  int fd_;
  QString name_;
  qint64 size_ = 0;
  std::vector<uchar> buffer_;
  qint64 start_ = 0;
  qint64 filled_ = 0;
  QString error_;
  std::optional<QList<FileBytes::Range>> sameBlocks_;
};

struct Span {
  qint64 from = 0;
  qint64 length = 0;
};

// Compares span `b` of `before` with span `a` of `after`, byte for byte (`what` names them); a span that
// ends both files is their shared end, noted in after.sameEnd.
Verdict CompareSpans(Window& before, Span b, Window& after, Span a, const QString& what);

// An Ogg stream's packets compared (AudioPayloadOgg.cpp).
Verdict CompareOgg(Window& before, Window& after);
// Where the audio of the Ogg stream that starts the file lies: from the first page after the pages that
// hold its header packets (which a tag editor lays out anew) to the end of the file.
bool OggAudio(Window& w, Span* audio);

}  // namespace trackfile::payload
