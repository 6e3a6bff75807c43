#include "trackfile/tags/AudioPayload.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPair>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/PieceSums.h"
#include "trackfile/tags/Id3v2Splice.h"
#include "trackfile/tags/OggPages.h"
#include "trackfile/tags/TrailingTags.h"

namespace trackfile {

namespace {

// The most read from a file at once.
constexpr qint64 kWindow = 1 << 20;

quint32 Be32(const uchar* p) {
  return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
quint64 Be64(const uchar* p) {
  return quint64(Be32(p)) << 32 | Be32(p + 4);
}
quint32 Le32(const uchar* p) {
  return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}
quint64 Le64(const uchar* p) {
  return quint64(Le32(p + 4)) << 32 | Le32(p);
}

struct Verdict {
  PayloadMatch match = PayloadMatch::Same;
  QString why;
  bool Decided() const { return match != PayloadMatch::Same; }
};

Verdict Differs(const QString& why) {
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
    const qint64 want = std::min(kWindow, size_ - offset);  // reads ahead: most reads go on from here
    buffer_.resize(size_t(std::min(kWindow, size_)));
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

Verdict CompareSpans(Window& before, Span b, Window& after, Span a, const QString& what) {
  if (b.length != a.length)
    return Differs(QStringLiteral("%1 is %2 bytes long in the old file and %3 in the new one")
                       .arg(what)
                       .arg(b.length)
                       .arg(a.length));
  // Where the span keeps its place, what the new file shares with the old one on the disk holds the same
  // bytes as it, without being read.
  const QList<FileBytes::Range> none;
  const QList<FileBytes::Range>& same = b.from == a.from ? after.SameBlocksAs(before) : none;
  auto shared = same.cbegin();
  // A span that ends both files is their shared end: the old bytes are summed as they pass.
  const bool ends = b.from + b.length == before.Size() && a.from + a.length == after.Size();
  PieceSums::Stream sum(std::max<qint64>(b.length, 1));
  bool summed = ends && after.sumEnd;
  for (qint64 done = 0; done < b.length;) {
    const qint64 at = b.from + done;
    while (shared != same.cend() && shared->to <= at) ++shared;
    if (shared != same.cend() && shared->from <= at) {
      done = std::min(b.length, shared->to - b.from);
      summed = false;
      continue;
    }
    const qint64 n = std::min({kWindow, b.length - done, shared != same.cend() ? shared->from - at : kWindow});
    const uchar* x = before.At(at, n, "the audio");
    if (!x) return before.Unreadable();
    const uchar* y = after.At(a.from + done, n, "the audio");
    if (!y) return after.Unreadable();
    if (std::memcmp(x, y, size_t(n)) != 0)
      return Differs(QStringLiteral("%1 differs from its byte %2 on")
                         .arg(what)
                         .arg(done + (std::mismatch(x, x + n, y).first - x)));
    if (summed) sum.Add(reinterpret_cast<const char*>(x), n);
    done += n;
  }
  if (ends && b.length >= after.sameEnd.length) {
    after.sameEnd.length = b.length;
    after.sameEnd.sum.reset();
    if (summed) {
      const QList<quint64> sums = sum.Finish();
      after.sameEnd.sum = sums.isEmpty() ? PieceSums::Of(nullptr, 0) : sums.first();
    }
  }
  return {};
}

// --- Formats whose audio is one span of the file ---

// The end of a leading ID3v2 tag; 0 for none.
bool SkipId3v2(Window& w, qint64* end) {
  *end = 0;
  if (w.Size() < Id3v2Splice::kHeaderSize) return true;
  const uchar* head = w.At(0, Id3v2Splice::kHeaderSize, "an ID3v2 tag");
  if (!head) return false;
  const qint64 size =
      Id3v2Splice::TagSizeAt(QByteArray::fromRawData(reinterpret_cast<const char*>(head), Id3v2Splice::kHeaderSize));
  if (size > w.Size()) return w.Fail(QStringLiteral("its ID3v2 tag runs past the end of the file"));
  *end = size;
  return true;
}

// `end` moved before an ID3v1 tag that ends the span from `from` to it.
bool TrimId3v1(Window& w, qint64 from, qint64* end) {
  if (*end - from < 128) return true;
  const uchar* mark = w.At(*end - 128, 3, "an ID3v1 tag");
  if (!mark) return false;
  if (std::memcmp(mark, "TAG", 3) == 0) *end -= 128;
  return true;
}

// An MP3 file's audio, after its ID3v2 tag and before the tags it ends with (TrailingTags); its ID3v1
// tag; and those tags' bytes, where they can be read (empty where there are none).
struct MpegLayout {
  Span audio;
  Span id3v1;
  qint64 tailSize = 0;
  QByteArray tail;  // where it fits the window
};
bool MpegAudio(Window& w, MpegLayout* out) {
  qint64 tag = 0;
  if (!SkipId3v2(w, &tag)) return false;
  const auto read = [&w](qint64 at, qint64 n) {
    const uchar* p = w.At(at, std::min(n, kWindow), "a tag at the end");
    return p ? QByteArray(reinterpret_cast<const char*>(p), std::min(n, kWindow)) : QByteArray();
  };
  const TrailingTags::Tail tail = TrailingTags::Find(read, w.Size(), tag);
  out->audio = {tag, tail.start - tag};
  for (const TrailingTags::Piece& piece : tail.pieces)
    if (piece.kind == TrailingTags::Kind::Id3v1) out->id3v1 = {piece.offset, piece.size};
  out->tailSize = w.Size() - tail.start;
  if (out->tailSize <= kWindow) out->tail = read(tail.start, out->tailSize);
  return true;
}

// The tags at the end may change (the lyrics taken out of an APE tag or a Lyrics3v2 block), which the tag
// checks compare field by field; the ID3v1 tag never does. Where they stayed, all is one span.
Verdict CompareMpeg(Window& before, Window& after) {
  MpegLayout b, a;
  if (!MpegAudio(before, &b)) return before.Unreadable();
  if (!MpegAudio(after, &a)) return after.Unreadable();
  if (b.tailSize == a.tailSize && b.tailSize <= kWindow && b.tail == a.tail)
    return CompareSpans(before, {b.audio.from, before.Size() - b.audio.from}, after,
                        {a.audio.from, after.Size() - a.audio.from}, QStringLiteral("the audio"));
  const Verdict audio = CompareSpans(before, b.audio, after, a.audio, QStringLiteral("the audio"));
  if (audio.Decided()) return audio;
  return CompareSpans(before, b.id3v1, after, a.id3v1, QStringLiteral("the ID3v1 tag"));
}

// The metadata blocks may change; the tag library rewrites an ID3v1 tag at the end as it renders it.
bool FlacAudio(Window& w, Span* audio) {
  qint64 pos = 0;
  if (!SkipId3v2(w, &pos)) return false;
  const uchar* mark = w.At(pos, 4, "the FLAC stream mark");
  if (!mark) return false;
  if (std::memcmp(mark, "fLaC", 4) != 0) return w.Fail(QStringLiteral("no FLAC stream mark at byte %1").arg(pos));
  pos += 4;
  for (bool last = false; !last;) {
    const uchar* head = w.At(pos, 4, "a FLAC metadata block");
    if (!head) return false;
    last = head[0] & 0x80;
    const qint64 at = pos;
    pos += 4 + (Be32(head) & 0xffffff);
    if (pos > w.Size())
      return w.Fail(QStringLiteral("the FLAC metadata block at byte %1 runs past the end of the file").arg(at));
  }
  qint64 end = w.Size();
  if (!TrimId3v1(w, pos, &end)) return false;
  *audio = {pos, end - pos};
  return true;
}

// Monkey's Audio and WavPack: an APE tag, then an ID3v1 tag, may end the file.
bool ApeTaggedAudio(Window& w, Span* audio) {
  qint64 end = w.Size();
  if (!TrimId3v1(w, 0, &end)) return false;
  if (end >= 32) {
    const uchar* footer = w.At(end - 32, 32, "an APE tag");
    if (!footer) return false;
    if (std::memcmp(footer, "APETAGEX", 8) == 0) {
      const quint32 flags = Le32(footer + 20);
      const qint64 size = Le32(footer + 12);  // items and footer
      const qint64 whole = size + ((flags & 0x80000000u) ? 32 : 0);
      if ((flags & 0x20000000u) || size < 32 || whole > end)
        return w.Fail(QStringLiteral("the APE tag ending at byte %1 does not fit the file").arg(end));
      end -= whole;
    }
  }
  *audio = {0, end};
  return true;
}

bool AsfAudio(Window& w, Span* audio) {
  static constexpr char kHeaderGuid[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
  const uchar* head = w.At(0, 30, "the ASF header object");
  if (!head) return false;
  if (std::memcmp(head, kHeaderGuid, 16) != 0)
    return w.Fail(QStringLiteral("does not start with an ASF header object"));
  const quint64 size = Le64(head + 16);
  if (size < 30 || size > quint64(w.Size()))
    return w.Fail(QStringLiteral("its ASF header object's size (%1) does not fit the file").arg(size));
  *audio = {qint64(size), w.Size() - qint64(size)};
  return true;
}

// --- WAV and AIFF ---

// The chunks of a RIFF or IFF form, in order: each as it stands (header, data, pad byte), and where the
// form ends. The form's size must be its chunks'.
bool ChunkSpans(Window& w, QList<QPair<QByteArray, Span>>* chunks, qint64* formEnd, QByteArray* form) {
  const uchar* head = w.At(0, 12, "the form's header");
  if (!head) return false;
  const bool big = std::memcmp(head, "FORM", 4) == 0;
  if (!big && std::memcmp(head, "RIFF", 4) != 0)
    return w.Fail(QStringLiteral("does not start with a RIFF or IFF form"));
  const auto size = [big](const uchar* p) { return qint64(big ? Be32(p) : Le32(p)); };
  *form = QByteArray(reinterpret_cast<const char*>(head), 4) + QByteArray(reinterpret_cast<const char*>(head) + 8, 4);
  *formEnd = 8 + size(head + 4);
  if (*formEnd > w.Size()) return w.Fail(QStringLiteral("its form declares more bytes than the file holds"));
  for (qint64 pos = 12; pos < *formEnd;) {
    const uchar* header = w.At(pos, 8, "a chunk's header");
    if (!header) return false;
    const qint64 data = size(header + 4);
    const qint64 end = std::min(pos + 8 + data + (data % 2), *formEnd);
    if (pos + 8 + data > *formEnd) return w.Fail(QStringLiteral("the chunk at byte %1 runs past its form").arg(pos));
    chunks->append({QByteArray(reinterpret_cast<const char*>(header), 4), {pos, end - pos}});
    pos = end;
  }
  return true;
}

// Every chunk but the ID3 one keeps its bytes and its order, and so does what follows the form.
Verdict CompareChunks(Window& before, Window& after) {
  QList<QPair<QByteArray, Span>> b, a;
  qint64 bEnd = 0, aEnd = 0;
  QByteArray bForm, aForm;
  if (!ChunkSpans(before, &b, &bEnd, &bForm)) return before.Unreadable();
  if (!ChunkSpans(after, &a, &aEnd, &aForm)) return after.Unreadable();
  if (bForm != aForm) return Differs(QStringLiteral("the form is of another kind"));
  const auto id3 = [](const QPair<QByteArray, Span>& c) { return c.first == "id3 " || c.first == "ID3 "; };
  b.removeIf(id3);
  a.removeIf(id3);
  if (b.size() != a.size()) return Differs(QStringLiteral("the new file has other chunks"));
  for (qsizetype i = 0; i < b.size(); ++i) {
    if (b[i].first != a[i].first) return Differs(QStringLiteral("chunk %1 is of another kind").arg(i + 1));
    const Verdict v = CompareSpans(before, b[i].second, after, a[i].second,
                                   QStringLiteral("the chunk \"%1\"").arg(QString::fromLatin1(b[i].first)));
    if (v.Decided()) return v;
  }
  return CompareSpans(before, {bEnd, before.Size() - bEnd}, after, {aEnd, after.Size() - aEnd},
                      QStringLiteral("what follows the form"));
}

Verdict CompareOneSpan(Window& before, Window& after, bool (*audioOf)(Window&, Span*)) {
  Span b, a;
  if (!audioOf(before, &b)) return before.Unreadable();
  if (!audioOf(after, &a)) return after.Unreadable();
  return CompareSpans(before, b, after, a, QStringLiteral("the audio"));
}

// --- MP4 ---

enum class Step { Found, End, Failed };

// The payload of the next top-level media data box from `pos` on.
Step NextMediaData(Window& w, qint64* pos, Span* payload) {
  while (*pos < w.Size()) {
    const qint64 at = *pos;
    const qint64 left = w.Size() - at;
    const uchar* head = w.At(at, 8, "a box header");
    if (!head) return Step::Failed;
    const bool mediaData = std::memcmp(head + 4, "mdat", 4) == 0;
    quint64 size = Be32(head);
    qint64 header = 8;
    if (size == 1) {
      head = w.At(at, 16, "a box header");
      if (!head) return Step::Failed;
      size = Be64(head + 8);
      header = 16;
    } else if (size == 0) {
      size = quint64(left);  // to the end of the file
    }
    if (size < quint64(header) || size > quint64(left)) {
      w.Fail(QStringLiteral("the size of the box at byte %1 does not fit the file").arg(at));
      return Step::Failed;
    }
    *pos = at + qint64(size);
    if (mediaData) {
      *payload = {at + header, qint64(size) - header};
      return Step::Found;
    }
  }
  return Step::End;
}

// Where each chunk of every track lies: its media data box (by order) and its offset in that box's
// payload, from the sample tables' chunk offsets (stco, co64) of the first movie box; then where each
// track fragment's runs of samples lie (from the movie fragments' base data offsets and data offsets), and
// which movie fragment (by order) each entry of a fragment random access table names.
bool ChunkPlaces(Window& w, QList<QPair<int, qint64>>* places) {
  QList<Span> media, fragments, access;
  qint64 moovAt = -1, moovSize = 0;
  for (qint64 pos = 0; pos < w.Size();) {
    const uchar* head = w.At(pos, std::min<qint64>(16, w.Size() - pos), "a box header");
    if (!head || w.Size() - pos < 8) return w.Fail(QStringLiteral("the box at byte %1 is cut off").arg(pos));
    quint64 size = Be32(head);
    qint64 header = 8;
    if (size == 1 && w.Size() - pos >= 16) {
      size = Be64(head + 8);
      header = 16;
    } else if (size == 0) {
      size = quint64(w.Size() - pos);
    }
    if (size < quint64(header) || size > quint64(w.Size() - pos))
      return w.Fail(QStringLiteral("the size of the box at byte %1 does not fit the file").arg(pos));
    if (std::memcmp(head + 4, "mdat", 4) == 0) media.append({pos + header, qint64(size) - header});
    if (std::memcmp(head + 4, "moof", 4) == 0) fragments.append({pos, qint64(size)});
    if (std::memcmp(head + 4, "mfra", 4) == 0) access.append({pos, qint64(size)});
    if (std::memcmp(head + 4, "moov", 4) == 0 && moovAt < 0) {
      moovAt = pos;
      moovSize = qint64(size);
    }
    pos += qint64(size);
  }
  const auto place = [&](qint64 offset) {
    int box = -1;
    for (int m = 0; m < media.size() && box < 0; ++m)
      if (offset >= media[m].from && offset <= media[m].from + media[m].length) box = m;
    places->append({box, box < 0 ? offset : offset - media[box].from});
  };
  // The boxes under a box read whole: `found` with each of these types, where it is and what it holds.
  QByteArray bytes;
  const auto be = [&](qint64 at, int n) {
    quint64 v = 0;
    for (int i = 0; i < n && at + i < bytes.size(); ++i) v = (v << 8) | uchar(bytes.at(at + i));
    return v;
  };
  static const QList<QByteArray> containers{"moov", "trak", "mdia", "minf", "stbl", "moof", "traf", "mfra"};
  const std::function<void(qint64, qint64, const std::function<void(const QByteArray&, qint64, qint64)>&)> walk =
      [&](qint64 from, qint64 to, const std::function<void(const QByteArray&, qint64, qint64)>& found) {
        for (qint64 pos = from; pos + 8 <= to;) {
          const qint64 size = qint64(be(pos, 4));
          if (size < 8 || pos + size > to) return;
          const QByteArray type = bytes.mid(pos + 4, 4);
          found(type, pos, size);
          if (containers.contains(type)) walk(pos + 8, pos + size, found);
          pos += size;
        }
      };
  const auto readBox = [&](const Span& box) {
    if (box.length > (qint64(64) << 20)) return w.Fail(QStringLiteral("its movie box is too large to check"));
    bytes.resize(box.length);
    return w.Read(bytes.data(), box.length, box.from, "its movie box") == 0;
  };
  if (moovAt >= 0) {
    if (!readBox({moovAt, moovSize})) return false;
    walk(8, moovSize, [&](const QByteArray& type, qint64 pos, qint64 size) {
      if ((type != "stco" && type != "co64") || size < 16) return;
      const int width = type == "stco" ? 4 : 8;
      const qint64 count = qint64(be(pos + 12, 4));
      for (qint64 i = 0; i < count && pos + 16 + (i + 1) * width <= pos + size; ++i)
        place(qint64(be(pos + 16 + i * width, width)));
    });
  }
  for (const Span& fragment : fragments) {
    if (!readBox(fragment)) return false;
    qint64 base = fragment.from;
    walk(8, fragment.length, [&](const QByteArray& type, qint64 pos, qint64 size) {
      const quint64 flags = be(pos + 8, 4) & 0xffffff;
      if (type == "tfhd") base = (flags & 1) && size >= 24 ? qint64(be(pos + 16, 8)) : fragment.from;
      if (type == "trun" && (flags & 1) && size >= 20) place(base + qint32(quint32(be(pos + 16, 4))));
    });
  }
  for (const Span& table : access) {
    if (!readBox(table)) return false;
    walk(8, table.length, [&](const QByteArray& type, qint64 pos, qint64 size) {
      if (type != "tfra" || size < 24) return;
      const int width = be(pos + 8, 1) == 1 ? 8 : 4;
      const quint64 sizes = be(pos + 16, 4);
      const qint64 entry = 2 * width + ((sizes >> 4) & 3) + ((sizes >> 2) & 3) + (sizes & 3) + 3;
      const qint64 count = qint64(be(pos + 20, 4));
      for (qint64 i = 0; i < count && pos + 24 + (i + 1) * entry <= pos + size; ++i) {
        const qint64 offset = qint64(be(pos + 24 + i * entry + width, width));
        const auto named =
            std::find_if(fragments.cbegin(), fragments.cend(), [&](const Span& f) { return f.from == offset; });
        places->append({-2, named == fragments.cend() ? -1 : qint64(named - fragments.cbegin())});
      }
    });
  }
  return true;
}

// The boxes around the media data (moov, free, ...) may change and move.
Verdict CompareMp4(Window& before, Window& after) {
  qint64 posBefore = 0, posAfter = 0;
  for (qint64 boxes = 1;; ++boxes) {
    Span b, a;
    const Step stepBefore = NextMediaData(before, &posBefore, &b);
    if (stepBefore == Step::Failed) return before.Unreadable();
    const Step stepAfter = NextMediaData(after, &posAfter, &a);
    if (stepAfter == Step::Failed) return after.Unreadable();
    if (stepBefore != stepAfter)
      return Differs(stepBefore == Step::End ? QStringLiteral("the new file has more media data boxes")
                                             : QStringLiteral("the new file has fewer media data boxes"));
    if (stepBefore == Step::End) {
      if (boxes == 1) {
        before.Fail(QStringLiteral("has no media data box"));
        return before.Unreadable();
      }
      // The sample tables still find every chunk where it was in the media data.
      QList<QPair<int, qint64>> was, now;
      if (!ChunkPlaces(before, &was)) return before.Unreadable();
      if (!ChunkPlaces(after, &now)) return after.Unreadable();
      if (was != now)
        return Differs(
            QStringLiteral("the chunk offsets or the movie fragments do not point where they did in the media data"));
      return {};
    }
    const Verdict v = CompareSpans(before, b, after, a, QStringLiteral("media data box %1").arg(boxes));
    if (v.Decided()) return v;
  }
}

// --- Ogg ---

// Consecutive bytes of one packet on one page.
struct OggPiece {
  qint64 from = 0;
  qint64 length = 0;
  qint64 packet = 0;   // its index in the stream
  qint64 granule = 0;  // of the page
  bool ends = false;   // the packet ends with this piece
};

// The pieces of the packets of the logical stream that starts the file, in order, up to its last page.
// As readers do, it steps over bytes between pages that are no page of the stream (a gap) to the next page
// that is, and it takes a last page cut short by the end of the file for what it holds: bytes after the
// stream's last page, or after its last whole page header, are what follows the stream. With `checksums`
// off it reads the pages' headers alone, and tells no defects.
class OggWalker {
 public:
  explicit OggWalker(Window& w, bool checksums = true) : w_(w), checksums_(checksums) {}

  // False at the end of the stream, and when its layout cannot be followed (Failed).
  bool Next(OggPiece* piece) {
    if (segment_ < segments_ && body_ >= bodyEnd_) segment_ = segments_;  // the rest of a page cut off
    while (segment_ == segments_) {
      if (failed_ || last_ || cut_ || ended_ || pos_ == w_.Size()) return false;
      if (!ReadPage()) {
        failed_ = true;
        return false;
      }
    }
    qint64 length = 0;
    bool ends = false;
    while (segment_ < segments_ && !ends) {
      const int value = lacing_[segment_++];
      length += value;
      ends = value < 255;
    }
    if (body_ + length > bodyEnd_) {  // the page is cut off within this piece
      length = bodyEnd_ - body_;
      ends = false;
    }
    *piece = {body_, length, packet_, granule_, ends};
    body_ += length;
    open_ = !ends;
    if (ends) ++packet_;
    return true;
  }
  bool Failed() const { return failed_; }
  // Why the layout cannot be followed, where it is a property of the file's own pages.
  OggTrouble Trouble() const { return trouble_; }
  // Pages with a wrong checksum or out of sequence, or cut off.
  qint64 Defects() const { return defects_; }
  bool SawLastPage() const { return last_; }
  // Where the stream ends: what follows it starts here.
  qint64 End() const { return cut_ ? w_.Size() : pos_; }
  // The bytes stepped over between pages: how many, and what they hold.
  qint64 GapBytes() const { return gapBytes_; }
  QByteArray Gaps() { return gaps_.result(); }

 private:
  bool Troubled(OggTrouble::Kind kind, const QString& why) {
    trouble_ = {kind, pos_};
    return w_.Fail(why);
  }

  bool ReadPage() {
    const qint64 left = w_.Size() - pos_;
    const uchar* head = left >= 27 ? w_.At(pos_, 27, "an Ogg page") : nullptr;
    if (left >= 27 && !head) return false;
    if (!head || std::memcmp(head, "OggS", 4) != 0 || head[4] != 0) {
      if (!started_) return Troubled(OggTrouble::NoFirstPage, QStringLiteral("no Ogg page at byte %1").arg(pos_));
      // Bytes that are no page: the next page of the stream is where readers find it.
      const OggPages::Bytes bytes = [this](qint64 at, qint64 n) { return w_.At(at, n, "an Ogg page"); };
      const qint64 next = OggPages::NextPage(bytes, w_.Size(), pos_ + 1, serial_);
      if (next < 0) {
        ended_ = true;  // what is left follows the stream
        return true;
      }
      for (qint64 at = pos_; at < next;) {
        const qint64 n = std::min(kWindow, next - at);
        const uchar* gap = w_.At(at, n, "an Ogg page");
        if (!gap) return false;
        gaps_.addData(QByteArrayView(gap, n));
        at += n;
      }
      gapBytes_ += next - pos_;
      pos_ = next;
      head = w_.At(pos_, 27, "an Ogg page");
      if (!head) return false;
    }
    const uchar flags = head[5];
    const qint64 granule = qint64(Le64(head + 6));
    const quint32 serial = Le32(head + 14), sequence = Le32(head + 18), checksum = Le32(head + 22);
    const int segments = head[26];
    if (pos_ + 27 + segments > w_.Size()) {
      ended_ = true;  // a page header cut off: what is left follows the stream
      return true;
    }
    const uchar* lacing = w_.At(pos_ + 27, segments, "an Ogg page");
    if (!lacing) return false;
    qint64 size = 27 + segments;
    for (int i = 0; i < segments; ++i) size += lacing[i];
    std::copy(lacing, lacing + segments, lacing_.begin());

    if (!started_ && (!(flags & 2) || (flags & 1)))
      return Troubled(OggTrouble::NoFirstPage, QStringLiteral("the Ogg stream does not start with its first page"));
    if (started_ && (serial != serial_ || (flags & 2)))
      return Troubled(OggTrouble::SecondStream,
                      QStringLiteral("a second logical Ogg stream starts at byte %1").arg(pos_));
    if (bool(flags & 1) != open_)
      return Troubled(OggTrouble::Broken,
                      QStringLiteral("the Ogg page at byte %1 does not go on from the packet before it").arg(pos_));
    cut_ = pos_ + size > w_.Size();
    if (checksums_) {
      const uchar* page = cut_ ? nullptr : w_.At(pos_, size, "an Ogg page");
      if (!cut_ && !page) return false;
      if (cut_ || (started_ && sequence != sequence_ + 1) || OggPages::Checksum(page, size) != checksum) ++defects_;
    }
    started_ = true;
    serial_ = serial;
    sequence_ = sequence;
    granule_ = granule;
    last_ = flags & 4;
    segments_ = segments;
    segment_ = 0;
    body_ = pos_ + 27 + segments;
    bodyEnd_ = std::min(pos_ + size, w_.Size());
    pos_ += size;
    return true;
  }

  Window& w_;
  bool checksums_;
  qint64 pos_ = 0;  // of the next page
  std::array<uchar, 255> lacing_{};
  int segments_ = 0;
  int segment_ = 0;  // the next lacing value
  qint64 body_ = 0;  // where the next piece starts
  qint64 bodyEnd_ = 0;
  qint64 granule_ = 0;
  qint64 packet_ = 0;
  qint64 defects_ = 0;
  qint64 gapBytes_ = 0;
  QCryptographicHash gaps_{QCryptographicHash::Sha1};
  quint32 serial_ = 0;
  quint32 sequence_ = 0;
  bool started_ = false;
  bool open_ = false;  // a packet goes on onto the next page
  bool last_ = false;
  OggTrouble trouble_;
  bool cut_ = false;    // the last page read is cut off by the end of the file
  bool ended_ = false;  // no further page of the stream: the rest follows it
  bool failed_ = false;
};

enum class OggCodec { Vorbis, Opus, Speex, Flac };

struct OggHeaders {
  OggCodec codec = OggCodec::Vorbis;
  qint64 comment = -1;       // the packet the tag library writes the comment into; -1 for none
  qint64 count = 0;          // the packets before the audio
  bool commentLast = false;  // FLAC: the comment block is marked as the last metadata block
};

// What the header packet `index` that starts with `start` (of `length` bytes) tells; `done` once the
// headers are known.
bool OggHeader(Window& w, qint64 index, const QByteArray& start, qint64 length, OggHeaders* out, bool* done) {
  if (index == 0) {
    if (start.startsWith("\x01vorbis")) {
      *out = {OggCodec::Vorbis, 1, 3};
    } else if (start.startsWith("OpusHead")) {
      *out = {OggCodec::Opus, 1, 2};
    } else if (start.startsWith("Speex   ") && start.size() >= 80) {
      *out = {OggCodec::Speex, 1, 2 + qint64(Le32(reinterpret_cast<const uchar*>(start.constData()) + 76))};
    } else if (start.startsWith("\x7f"
                                "FLAC") &&
               start.size() >= 51 && start.mid(9, 4) == "fLaC") {
      *out = {OggCodec::Flac, -1, 1};  // the stream information block is in this packet
      *done = start.at(13) & 0x80;
    } else if (start == "fLaC") {
      *out = {OggCodec::Flac, -1, 1};  // the first mapping: the blocks follow, one a packet
    } else {
      return w.Fail(QStringLiteral("holds an Ogg stream of a kind that cannot be checked"));
    }
    return true;
  }
  if (out->codec != OggCodec::Flac) {
    const char* mark = out->codec == OggCodec::Vorbis ? "\x03vorbis" : out->codec == OggCodec::Opus ? "OpusTags" : "";
    if (!start.startsWith(mark)) return w.Fail(QStringLiteral("its Ogg comment packet is not where it belongs"));
    *done = true;
    return true;
  }
  // FLAC: metadata blocks, one a packet, up to the one marked last or the first audio frame.
  const uchar first = start.size() > 0 ? uchar(start.at(0)) : 0, second = start.size() > 1 ? uchar(start.at(1)) : 0;
  if (length >= 2 && first == 0xff && (second & 0xfe) == 0xf8) {
    *done = true;
    return true;
  }
  if (length < 4) return w.Fail(QStringLiteral("Ogg FLAC metadata packet %1 is too short").arg(index));
  if ((first & 0x7f) == 4) {
    out->comment = index;  // the last comment block is the one written
    out->commentLast = first & 0x80;
  }
  out->count = index + 1;
  *done = first & 0x80;
  return true;
}

bool ScanOggHeaders(Window& w, OggHeaders* out) {
  constexpr qint64 kStart = 96;  // what the header packets show in their first bytes
  OggWalker walker(w);
  OggPiece piece;
  QByteArray start;
  qint64 length = 0;
  while (walker.Next(&piece)) {
    const qint64 n = std::min(kStart - start.size(), piece.length);
    const uchar* bytes = w.At(piece.from, n, "an Ogg packet");
    if (!bytes) return false;
    start.append(reinterpret_cast<const char*>(bytes), n);
    length += piece.length;
    if (!piece.ends) continue;
    bool done = false;
    if (!OggHeader(w, piece.packet, start, length, out, &done)) return false;
    if (done) return true;
    start.clear();
    length = 0;
  }
  return walker.Failed() ? false : w.Fail(QStringLiteral("its Ogg stream ends within its header packets"));
}

// A stream's packets read a piece at a time, the packet `skip` left out.
struct OggCursor {
  OggCursor(Window& w, qint64 skip) : walker(w), skip(skip) {}
  // Stands on unread bytes of a packet, on its end, or at the end of the stream; false when the
  // layout cannot be followed.
  bool Fill() {
    while (!ended && (!have || (used == piece.length && !piece.ends))) {
      if (!walker.Next(&piece)) {
        ended = true;
        return !walker.Failed();
      }
      have = piece.packet != skip;
      used = 0;
    }
    return true;
  }
  qint64 Left() const { return piece.length - used; }

  OggWalker walker;
  qint64 skip;
  OggPiece piece;
  qint64 used = 0;
  bool have = false;
  bool ended = false;
};

// The tag library replaces the comment packet and lays out the pages that held it anew, renumbering
// the pages after them; every other packet keeps its bytes.
Verdict CompareOgg(Window& before, Window& after) {
  OggHeaders headers, afterHeaders;
  if (!ScanOggHeaders(before, &headers)) return before.Unreadable();
  if (!ScanOggHeaders(after, &afterHeaders)) return after.Unreadable();
  if (headers.codec != afterHeaders.codec || headers.comment != afterHeaders.comment)
    return Differs(QStringLiteral("the Ogg header packets are of another kind or order"));
  // A decoder reads FLAC metadata blocks up to the one marked last: the mark must stay where it was.
  if (headers.commentLast != afterHeaders.commentLast)
    return Differs(QStringLiteral("the Ogg FLAC comment block is marked last in one file only"));

  OggCursor b(before, headers.comment), a(after, headers.comment);
  for (;;) {
    if (!b.Fill()) return before.Unreadable();
    if (!a.Fill()) return after.Unreadable();
    if (b.ended || a.ended) {
      if (b.ended == a.ended) break;
      return Differs(b.ended ? QStringLiteral("the new file has more Ogg packets")
                             : QStringLiteral("the new file has fewer Ogg packets"));
    }
    const qint64 packet = b.piece.packet;
    const qint64 n = std::min(b.Left(), a.Left());
    if (n == 0) {
      if (b.Left() != a.Left()) return Differs(QStringLiteral("Ogg packet %1 is of another length").arg(packet));
      if (packet >= headers.count && b.piece.granule != a.piece.granule)
        return Differs(QStringLiteral("the Ogg page that ends packet %1 has granule position %2 in the old file and %3 "
                                      "in the new one")
                           .arg(packet)
                           .arg(b.piece.granule)
                           .arg(a.piece.granule));
      b.have = a.have = false;
      continue;
    }
    const uchar* x = before.At(b.piece.from + b.used, n, "an Ogg packet");
    if (!x) return before.Unreadable();
    const uchar* y = after.At(a.piece.from + a.used, n, "an Ogg packet");
    if (!y) return after.Unreadable();
    if (std::memcmp(x, y, size_t(n)) != 0) return Differs(QStringLiteral("Ogg packet %1 differs").arg(packet));
    b.used += n;
    a.used += n;
  }
  if (a.walker.Defects() > b.walker.Defects())
    return Differs(
        QStringLiteral("the new file has %1 Ogg pages with a wrong checksum or out of sequence, the old one %2")
            .arg(a.walker.Defects())
            .arg(b.walker.Defects()));
  if (a.walker.SawLastPage() != b.walker.SawLastPage())
    return Differs(QStringLiteral("the end of the Ogg stream is marked in one file only"));
  if (a.walker.GapBytes() != b.walker.GapBytes() || a.walker.Gaps() != b.walker.Gaps())
    return Differs(QStringLiteral("the bytes between the Ogg pages are not the same"));
  const qint64 endBefore = b.walker.End(), endAfter = a.walker.End();
  return CompareSpans(before, {endBefore, before.Size() - endBefore}, after, {endAfter, after.Size() - endAfter},
                      QStringLiteral("what follows the Ogg stream"));
}

Verdict Compare(AudioKind kind, Window& before, Window& after) {
  switch (kind) {
    case AudioKind::Mpeg: return CompareMpeg(before, after);
    case AudioKind::Flac: return CompareOneSpan(before, after, FlacAudio);
    case AudioKind::Ape:
    case AudioKind::WavPack: return CompareOneSpan(before, after, ApeTaggedAudio);
    case AudioKind::Asf: return CompareOneSpan(before, after, AsfAudio);
    case AudioKind::Ogg: return CompareOgg(before, after);
    case AudioKind::Mp4: return CompareMp4(before, after);
    case AudioKind::Wave:
    case AudioKind::Aiff: return CompareChunks(before, after);
    default: return {PayloadMatch::Unreadable, QStringLiteral("the audio of this kind of file cannot be compared")};
  }
}

}  // namespace

OggTrouble FollowOggStream(int fd) {
  Window w(fd, "the file");
  if (!w.Open()) return {OggTrouble::Unreadable, 0};
  OggWalker walker(w, false);
  OggPiece piece;
  while (walker.Next(&piece)) {
  }
  if (!walker.Failed()) return {};
  return walker.Trouble().kind != OggTrouble::None ? walker.Trouble() : OggTrouble{OggTrouble::Unreadable, 0};
}

PayloadMatch CompareAudioPayload(int beforeFd, int afterFd, AudioKind kind, QString* why, SameEnd* sameEnd, bool sum) {
  Window before(beforeFd, "the old file"), after(afterFd, "the new file");
  after.sumEnd = sum;
  Verdict verdict;
  if (!before.Open())
    verdict = before.Unreadable();
  else if (!after.Open())
    verdict = after.Unreadable();
  else
    verdict = Compare(kind, before, after);
  if (why) *why = verdict.why;
  if (sameEnd) *sameEnd = verdict.match == PayloadMatch::Same ? after.sameEnd : SameEnd();
  return verdict.match;
}

std::optional<AudioRange> AudioBetweenTags(int fd, AudioKind kind) {
  Window w(fd, "the file");
  if (!w.Open()) return std::nullopt;
  Span audio;
  switch (kind) {
    case AudioKind::Mpeg: {
      qint64 start = 0;
      Span beforeTrailing;
      if (!SkipId3v2(w, &start) || !ApeTaggedAudio(w, &beforeTrailing) || beforeTrailing.length < start)
        return std::nullopt;
      audio = {start, beforeTrailing.length - start};
      break;
    }
    case AudioKind::Flac:
      if (!FlacAudio(w, &audio)) return std::nullopt;
      break;
    case AudioKind::Ape:
    case AudioKind::WavPack:
      if (!ApeTaggedAudio(w, &audio)) return std::nullopt;
      break;
    case AudioKind::Asf:
      if (!AsfAudio(w, &audio)) return std::nullopt;
      break;
    case AudioKind::Mp4: {
      // One media data box: what a tag editor rewrites lies around it.
      qint64 pos = 0;
      Span more;
      if (NextMediaData(w, &pos, &audio) != Step::Found || NextMediaData(w, &pos, &more) != Step::End)
        return std::nullopt;
      break;
    }
    default: return std::nullopt;
  }
  return AudioRange{audio.from, audio.from + audio.length};
}

}  // namespace trackfile
