#include "trackfile/tags/AudioPayload.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "trackfile/journal/FileBytes.h"
#include "trackfile/tags/AudioPayloadWindow.h"
#include "trackfile/tags/Id3v2Splice.h"
#include "trackfile/tags/RiffChunks.h"
#include "trackfile/tags/TrailingTags.h"

namespace trackfile {

namespace {

using namespace payload;

// --- Formats whose audio is one span of the file ---

// The end of the ID3v2 tags the file starts with, one after the other (readers read them all); 0 for none.
bool SkipId3v2(Window& w, qint64* end) {
  *end = 0;
  while (w.Size() - *end >= Id3v2Splice::kHeaderSize) {
    const uchar* head = w.At(*end, Id3v2Splice::kHeaderSize, "an ID3v2 tag");
    if (!head) return false;
    const qint64 size =
        Id3v2Splice::TagSizeAt(QByteArray::fromRawData(reinterpret_cast<const char*>(head), Id3v2Splice::kHeaderSize));
    if (size == 0) break;
    if (*end + size > w.Size()) {
      if (*end > 0) break;  // a later one that does not fit is the audio's, as readers take it
      return w.Fail(QStringLiteral("its ID3v2 tag runs past the end of the file"));
    }
    *end += size;
  }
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

// The metadata blocks may change, and the tags at the end lose their lyrics.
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
  // Before the tags it may end with (TrailingTags: an APE tag some taggers add, an ID3v1 tag), which the
  // tag checks compare field by field.
  const auto read = [&w](qint64 at, qint64 n) {
    const uchar* p = w.At(at, std::min(n, kWindow), "a tag at the end");
    return p ? QByteArray(reinterpret_cast<const char*>(p), std::min(n, kWindow)) : QByteArray();
  };
  *audio = {pos, TrailingTags::Find(read, w.Size(), pos).start - pos};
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

// The chunks of a RIFF or IFF form, in order, each by its data, and where the form ends, as a write
// follows them (RiffChunks::Follow: a size that says nothing taken from what the bytes show).
bool ChunkSpans(Window& w, QList<QPair<QByteArray, Span>>* chunks, qint64* formEnd, QByteArray* form) {
  const uchar* head = w.At(0, 12, "the form's header");
  if (!head) return false;
  if (std::memcmp(head, "FORM", 4) != 0 && std::memcmp(head, "RIFF", 4) != 0)
    return w.Fail(QStringLiteral("does not start with a RIFF or IFF form"));
  *form = QByteArray(reinterpret_cast<const char*>(head), 4) + QByteArray(reinterpret_cast<const char*>(head) + 8, 4);
  const RiffChunks::Layout layout = RiffChunks::Follow(
      [&w](qint64 at, qint64 n) {
        const uchar* p = w.At(at, n, "a chunk's header");
        return p ? QByteArray(reinterpret_cast<const char*>(p), n) : QByteArray();
      },
      w.Size(), std::numeric_limits<qint64>::max());
  if (!layout.Readable()) return w.Fail(layout.damage);
  *formEnd = layout.end;
  for (const RiffChunks::Chunk& c : layout.chunks)
    chunks->append({c.id, {c.offset + 8, std::min(c.size, layout.end - c.offset - 8)}});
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

using namespace payload;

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
      // Before the APE tag, Lyrics3v2 block and ID3v1 tag it may end with.
      MpegLayout layout;
      if (!MpegAudio(w, &layout) || layout.audio.length < 0) return std::nullopt;
      audio = layout.audio;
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
    case AudioKind::Ogg:
      if (!OggAudio(w, &audio)) return std::nullopt;
      break;
    case AudioKind::Wave:
    case AudioKind::Aiff: {
      // The samples' chunk: the chunks of tags around it may change and move it.
      QList<QPair<QByteArray, Span>> chunks;
      qint64 formEnd = 0;
      QByteArray form;
      if (!ChunkSpans(w, &chunks, &formEnd, &form)) return std::nullopt;
      const QByteArray samples = kind == AudioKind::Wave ? QByteArray("data") : QByteArray("SSND");
      qsizetype found = -1;
      for (qsizetype i = 0; i < chunks.size(); ++i)
        if (chunks[i].first == samples) {
          if (found >= 0) return std::nullopt;
          found = i;
        }
      if (found < 0) return std::nullopt;
      audio = chunks[found].second;
      break;
    }
    default: return std::nullopt;
  }
  return AudioRange{audio.from, audio.from + audio.length};
}

}  // namespace trackfile
