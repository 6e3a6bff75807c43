#include "trackfile/tags/Mp4Items.h"

#include <errno.h>

#include <QCoreApplication>
#include <algorithm>
#include <functional>

#include "trackfile/journal/FileBytes.h"

namespace trackfile::Mp4Items {

namespace {

constexpr qint64 kMaxBoxes = 100000;

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::Mp4Items", text);
}

quint64 Be(const QByteArray& b, qint64 at, int n) {
  quint64 v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | uchar(b.at(at + i));
  return v;
}
void PutBe(QByteArray& b, qint64 at, int n, quint64 v) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) b[at + i] = char(v & 0xff);
}
QByteArray Box(const char* type, const QByteArray& payload) {
  QByteArray out(4, '\0');
  PutBe(out, 0, 4, quint64(8 + payload.size()));
  return out + QByteArray(type, 4) + payload;
}

// A box inside `b`: where it starts, its header's size and its whole size.
struct Span {
  qint64 at = 0;
  qint64 header = 8;
  qint64 size = 0;
  QByteArray type;
  qint64 End() const { return at + size; }
};

// The box at `at` within [at, end); false when its size does not fit.
bool BoxAt(const QByteArray& b, qint64 at, qint64 end, Span* out) {
  if (at + 8 > end) return false;
  quint64 size = Be(b, at, 4);
  qint64 header = 8;
  if (size == 1) {
    if (at + 16 > end) return false;
    size = Be(b, at + 8, 8);
    header = 16;
  } else if (size == 0) {
    size = quint64(end - at);
  }
  if (size < quint64(header) || size > quint64(end - at)) return false;
  *out = {at, header, qint64(size), b.mid(at + 4, 4)};
  return true;
}

// Where a container box's children start: a meta box has a version and flags first (unless it is of the
// older form, whose first child follows at once).
qint64 ChildrenAt(const QByteArray& b, const Span& box) {
  if (box.type == "meta" && box.size >= box.header + 8 && b.mid(box.at + box.header + 4, 4) != "hdlr")
    return box.at + box.header + 4;
  return box.at + box.header;
}

bool IsContainer(const QByteArray& type) {
  static const QList<QByteArray> containers{"moov", "trak", "mdia", "minf", "stbl", "udta", "meta",
                                            "ilst", "edts", "dinf", "mvex", "moof", "traf", "mfra"};
  return containers.contains(type);
}

// Every box of the tree under `box` fits its parent; else the damaged box's type and offset.
bool TreeFits(const QByteArray& b, const Span& box, QString* damage, qint64 base) {
  for (qint64 pos = ChildrenAt(b, box); pos < box.End();) {
    Span child;
    if (!BoxAt(b, pos, box.End(), &child)) {
      *damage = Tr("the size of the MP4 box at byte %1 (in \"%2\") does not fit its box")
                    .arg(base + pos)
                    .arg(QString::fromLatin1(box.type));
      return false;
    }
    if (IsContainer(child.type) && !TreeFits(b, child, damage, base)) return false;
    pos = child.End();
  }
  return true;
}

// The child of `parent` of this type; false when there is none.
bool Child(const QByteArray& b, const Span& parent, const char* type, Span* out) {
  for (qint64 pos = ChildrenAt(b, parent); pos < parent.End();) {
    Span child;
    if (!BoxAt(b, pos, parent.End(), &child)) return false;
    if (child.type == type) {
      *out = child;
      return true;
    }
    pos = child.End();
  }
  return false;
}

// Grows the size fields of the boxes at `at` (headers) by `delta`.
bool Grow(QByteArray& b, const QList<Span>& boxes, qint64 delta) {
  for (const Span& s : boxes) {
    const quint64 size = quint64(s.size + delta);
    if (s.header == 16)
      PutBe(b, s.at + 8, 8, size);
    else if (size <= 0xffffffffu)
      PutBe(b, s.at, 4, size);
    else
      return false;
  }
  return true;
}

// Each box of the tree under `box` of one of these types, in order.
void EachBox(const QByteArray& b, const Span& box, const QList<QByteArray>& types,
             const std::function<void(const Span&)>& found) {
  for (qint64 pos = ChildrenAt(b, box); pos < box.End();) {
    Span child;
    if (!BoxAt(b, pos, box.End(), &child)) return;
    if (types.contains(child.type))
      found(child);
    else if (IsContainer(child.type))
      EachBox(b, child, types, found);
    pos = child.End();
  }
}

// Each chunk offset of every track's sample table: where it is written, and how wide it is.
void EachChunkOffset(const QByteArray& b, const Span& moov, const std::function<void(qint64 at, int width)>& found) {
  EachBox(b, moov, {"stco", "co64"}, [&](const Span& table) {
    const int width = table.type == "stco" ? 4 : 8;
    const qint64 entries = table.at + table.header + 8;
    const qint64 count = table.size >= table.header + 8 ? qint64(Be(b, table.at + table.header + 4, 4)) : 0;
    for (qint64 i = 0; i < count && entries + (i + 1) * width <= table.End(); ++i) found(entries + i * width, width);
  });
}

// Moves every chunk offset at or after `from` by `delta`, in every track's sample table.
bool MoveChunks(QByteArray& b, const Span& moov, qint64 from, qint64 delta) {
  bool fits = true;
  EachChunkOffset(b, moov, [&](qint64 at, int width) {
    const quint64 offset = Be(b, at, width);
    if (qint64(offset) < from) return;
    const quint64 moved = quint64(qint64(offset) + delta);
    if (width == 4 && moved > 0xffffffffu) fits = false;
    PutBe(b, at, width, moved);
  });
  return fits;
}

// An offset into the file held at `at` (of `width` bytes) in `b`, which starts at `base` in the file, moved
// by `delta` where it points at or past `from`.
void MoveOffset(const QByteArray& b, qint64 base, qint64 at, int width, qint64 from, qint64 delta, Patches* out) {
  const quint64 offset = Be(b, at, width);
  if (qint64(offset) < from) return;
  QByteArray moved(width, '\0');
  PutBe(moved, 0, width, quint64(qint64(offset) + delta));
  out->append({base + at, moved});
}

}  // namespace

Layout Read(int fd, qint64 budget) {
  Layout layout;
  const qint64 size = FileBytes::SizeOf(fd);
  const auto damaged = [&](const QString& why) {
    layout.damage = why;
    return layout;
  };
  qint64 pos = 0;
  bool anyMediaData = false;
  QList<QPair<qint64, qint64>> media;  // each media data box's payload: where, how large
  for (qint64 count = 0; pos < size; ++count) {
    if (count == kMaxBoxes) return damaged(Tr("the MP4 file has too many boxes to follow"));
    QByteArray head(16, '\0');
    qint64 got = 0;
    if (FileBytes::ReadAt(fd, head.data(), std::min<qint64>(16, size - pos), pos, &got) != 0 || got < 8)
      return damaged(Tr("the MP4 box at byte %1 is cut off").arg(pos));
    head.truncate(got);
    quint64 boxSize = Be(head, 0, 4);
    qint64 header = 8;
    if (boxSize == 1) {
      if (got < 16) return damaged(Tr("the MP4 box at byte %1 is cut off").arg(pos));
      boxSize = Be(head, 8, 8);
      header = 16;
    } else if (boxSize == 0) {
      boxSize = quint64(size - pos);
    }
    const QByteArray type = head.mid(4, 4);
    if (boxSize < quint64(header) || boxSize > quint64(size - pos))
      return damaged(Tr("the size of the MP4 box \"%1\" at byte %2 does not fit the file")
                         .arg(QString::fromLatin1(type))
                         .arg(pos));
    if (type == "mdat") {
      anyMediaData = true;
      if (layout.moov >= 0) layout.mediaData = true;
      media.append({pos + header, qint64(boxSize) - header});
    }
    if (type == "moof") layout.fragments = true;
    if (type == "moof" || type == "mfra") layout.boxes.append({pos, qint64(boxSize)});
    if (type == "moov" && layout.moov < 0) {
      layout.moov = pos;
      layout.moovSize = qint64(boxSize);
      layout.after = pos + qint64(boxSize);
    } else if (layout.moov >= 0 && pos == layout.after && (type == "free" || type == "skip") && header == 8) {
      layout.afterFree = qint64(boxSize);
    }
    pos += qint64(boxSize);
  }
  if (layout.moov < 0) return damaged(Tr("the MP4 file has no movie box"));
  if (!anyMediaData) {
    layout.noAudio = true;
    return damaged(Tr("the MP4 file has no media data box"));
  }
  if (layout.moovSize > budget) {
    layout.tooLarge = true;
    return damaged(Tr("the MP4 movie box is too large to read"));
  }
  QByteArray moov(layout.moovSize, '\0');
  qint64 got = 0;
  if (FileBytes::ReadAt(fd, moov.data(), moov.size(), layout.moov, &got) != 0 || got != moov.size())
    return damaged(Tr("the MP4 movie box cannot be read"));
  Span root;
  QString why;
  if (!BoxAt(moov, 0, moov.size(), &root) || !TreeFits(moov, root, &why, layout.moov)) return damaged(why);
  // A chunk after the movie box that no media data holds: where a growing tag moves the media data, it
  // could not be told where to move it (a file cut short, say).
  qint64 past = -1;
  EachChunkOffset(moov, root, [&](qint64 at, int width) {
    const qint64 offset = qint64(Be(moov, at, width));
    if (past >= 0 || offset < layout.after) return;
    if (std::none_of(media.cbegin(), media.cend(),
                     [&](const auto& m) { return offset >= m.first && offset <= m.first + m.second; }))
      past = offset;
  });
  if (past >= 0)
    return damaged(Tr("a chunk of the MP4 sample table lies at byte %1, outside the media data").arg(past));
  qint64 read = moov.size();
  for (const auto& [at, size] : layout.boxes) {
    if ((read += size) > budget) {
      layout.tooLarge = true;
      return damaged(Tr("the MP4 movie fragments are too large to read"));
    }
    QByteArray box(size, '\0');
    if (FileBytes::ReadAt(fd, box.data(), size, at, &got) != 0 || got != size)
      return damaged(Tr("the MP4 movie box cannot be read"));
    Span fragment;
    if (!BoxAt(box, 0, box.size(), &fragment) || !TreeFits(box, fragment, &why, at)) return damaged(why);
    // Each run of a track fragment's samples lies in the media data, from its base (given, or the movie
    // fragment's start) on: else readers decode other bytes (ffmpeg's fragments with a global segment
    // index name their base before the index it put in front of them).
    qint64 base = -1, outside = -1;
    EachBox(box, fragment, {"tfhd", "trun"}, [&](const Span& s) {
      const qint64 data = s.at + s.header;
      if (outside >= 0 || fragment.type != "moof" || s.size < s.header + 8) return;
      const quint64 flags = Be(box, data, 4) & 0xffffff;
      if (s.type == "tfhd") {
        base = (flags & 1) && s.size >= s.header + 16 ? qint64(Be(box, data + 8, 8)) : (flags & 0x020000) ? at : -1;
      } else if (base >= 0 && (flags & 1) && s.size >= s.header + 12) {
        const qint64 offset = base + qint32(quint32(Be(box, data + 8, 4)));
        if (std::none_of(media.cbegin(), media.cend(),
                         [&](const auto& m) { return offset >= m.first && offset < m.first + m.second; }))
          outside = offset;
      }
    });
    if (outside >= 0)
      return damaged(Tr("the MP4 movie fragment at byte %1 places its samples at byte %2, outside the media data")
                         .arg(at)
                         .arg(outside));
  }
  return layout;
}

int FragmentPatches(int fd, const Layout& layout, qint64 from, qint64 delta, Patches* patches) {
  for (const auto& [at, size] : layout.boxes) {
    QByteArray box(size, '\0');
    qint64 got = 0;
    if (const int error = FileBytes::ReadAt(fd, box.data(), size, at, &got)) return error;
    if (got != size) return EIO;
    Span root;
    if (!BoxAt(box, 0, box.size(), &root)) continue;
    EachBox(box, root, {"tfhd", "tfra"}, [&](const Span& s) {
      const qint64 data = s.at + s.header;  // its version and flags, then its fields
      if (s.size < s.header + 8) return;
      const quint64 flags = Be(box, data, 4) & 0xffffff;
      if (s.type == "tfhd") {
        if ((flags & 1) && s.size >= s.header + 16) MoveOffset(box, at, data + 8, 8, from, delta, patches);
        return;
      }
      // A fragment random access table: each entry's time, then its fragment's place.
      if (s.size < s.header + 16) return;
      const int width = uchar(box.at(data)) == 1 ? 8 : 4;
      const quint64 sizes = Be(box, data + 8, 4);
      const qint64 entry =
          2 * width + ((sizes >> 4) & 3) + 1 + ((sizes >> 2) & 3) + 1 + (sizes & 3) + 1;  // time, place, numbers
      const qint64 count = qint64(Be(box, data + 12, 4));
      for (qint64 i = 0; i < count && data + 16 + (i + 1) * entry <= s.End(); ++i)
        MoveOffset(box, at, data + 16 + i * entry + width, width, from, delta, patches);
    });
  }
  return 0;
}

QList<QByteArray> Items(const QByteArray& moov) {
  Span root, udta, meta, ilst;
  if (!BoxAt(moov, 0, moov.size(), &root) || !Child(moov, root, "udta", &udta) || !Child(moov, udta, "meta", &meta) ||
      !Child(moov, meta, "ilst", &ilst))
    return {};
  QList<QByteArray> items;
  for (qint64 pos = ilst.at + ilst.header; pos < ilst.End();) {
    Span item;
    if (!BoxAt(moov, pos, ilst.End(), &item)) break;
    items.append(moov.mid(item.at, item.size));
    pos = item.End();
  }
  return items;
}

QByteArray WithLyrics(const Layout& layout, const QByteArray& moovBytes, const QString& lyrics, qint64* replaced,
                      QString* failure) {
  const auto fail = [&](const char* why) {
    if (failure) *failure = Tr(why);
    return QByteArray();
  };
  QByteArray b = moovBytes;
  const QByteArray item = Box("\251lyr", Box("data", QByteArray("\0\0\0\1\0\0\0\0", 8) + lyrics.toUtf8()));
  Span root;
  if (!BoxAt(b, 0, b.size(), &root)) return fail("the MP4 movie box cannot be read");

  // The boxes that hold the item list, outermost first; those missing are made.
  QList<Span> holders{root};
  const char* const path[] = {"udta", "meta", "ilst"};
  Span at = root;
  int found = 0;
  for (const char* type : path) {
    Span child;
    if (!Child(b, at, type, &child)) break;
    at = child;
    ++found;
    if (found < 3) holders.append(child);
  }
  qint64 delta = 0;
  qint64 freeAfter = -1;  // a free box right after the item list, in its meta box
  if (found == 3) {
    const Span& ilst = at;
    QByteArray items;
    bool placed = false;
    for (qint64 pos = ilst.at + ilst.header; pos < ilst.End();) {
      Span child;
      if (!BoxAt(b, pos, ilst.End(), &child)) return fail("the MP4 item list cannot be read");
      if (child.type != "\251lyr") {
        items += b.mid(child.at, child.size);
      } else if (!placed) {
        items += item;
        placed = true;
      }
      pos = child.End();
    }
    if (!placed) items += item;
    const QByteArray fresh = Box("ilst", items);
    delta = fresh.size() - ilst.size;
    b.replace(ilst.at, ilst.size, fresh);
    Span next;
    const Span& meta = holders.last();
    if (BoxAt(b, ilst.at + fresh.size(), meta.End() + delta, &next) && (next.type == "free" || next.type == "skip") &&
        next.header == 8)
      freeAfter = next.at;
  } else {
    // What is missing is made at the end of the innermost box there is.
    QByteArray made = Box("ilst", item);
    if (found < 2)
      made =
          Box("meta", QByteArray(4, '\0') + Box("hdlr", QByteArray(8, '\0') + "mdirappl" + QByteArray(9, '\0')) + made);
    if (found < 1) made = Box("udta", made);
    const Span& inner = holders.last();
    b.insert(inner.End(), made);
    delta = made.size();
  }

  *replaced = b.size() - delta;
  if (freeAfter >= 0 && qint64(Be(b, freeAfter, 4)) - delta >= 8) {
    // The free space behind the item list takes up the difference: its meta box keeps its size.
    PutBe(b, freeAfter, 4, quint64(qint64(Be(b, freeAfter, 4)) - delta));
    if (delta > 0)
      b.remove(freeAfter + 8, delta);
    else
      b.insert(freeAfter + 8, QByteArray(-delta, '\0'));
    return b;
  }
  if (!Grow(b, holders, delta)) return fail("the MP4 tag cannot grow");
  if (layout.afterFree > 0 && layout.afterFree - delta >= 8) {
    // The free box behind the movie box takes it up: the media data stays where it is.
    *replaced += layout.afterFree;
    QByteArray free(layout.afterFree - delta, '\0');
    PutBe(free, 0, 4, quint64(free.size()));
    free.replace(4, 4, "free");
    return b + free;
  }
  if (delta != 0 && layout.mediaData) {
    Span moov;
    BoxAt(b, 0, b.size(), &moov);
    if (!MoveChunks(b, moov, layout.after, delta)) return fail("the MP4 chunk offsets cannot be moved");
  }
  return b;
}

}  // namespace trackfile::Mp4Items
