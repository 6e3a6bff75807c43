/*
 * Reads the ASF header at the start of a file into a flat list of objects and attribute records,
 * and builds a copy of it with new lyrics. Read checks the declared size against the file and the
 * budget, then has Parse follow the objects; Attributes and WithLyrics parse the same bytes again.
 * Each record keeps its place in the header, so WithLyrics can splice bytes in or out and leave
 * the others as they are. Every splice must also be carried into the counts and sizes of whatever
 * encloses it, or the next Parse refuses the header.
 */
#include "trackfile/tags/AsfObjects.h"

#include <QCoreApplication>
#include <algorithm>

#include "trackfile/journal/FileBytes.h"

namespace trackfile::AsfObjects {

namespace {

constexpr qint64 kObjectHeader = 24;  // its GUID and its size

const QByteArray kHeader("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const QByteArray kContentDescription("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const QByteArray kExtendedContentDescription("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);
const QByteArray kHeaderExtension("\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65", 16);
const QByteArray kMetadata("\xEA\xCB\xF8\xC5\xAF\x5B\x77\x48\x84\x67\xAA\x8C\x44\xFA\x4C\xCA", 16);
const QByteArray kMetadataLibrary("\x94\x1C\x23\x44\x98\x94\xD1\x49\xA1\x41\x1D\x13\x4E\x45\x70\x54", 16);

const QString kLyrics = QStringLiteral("WM/Lyrics");

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::AsfObjects", text);
}

quint64 Le(const QByteArray& b, qint64 at, int n) {
  quint64 v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | uchar(b.at(at + i));
  return v;
}
// Keeps the low `n` bytes of `v` and drops the rest, so the value must fit its field: 0x10001 put
// into two bytes reads back as 1.
void PutLe(QByteArray& b, qint64 at, int n, quint64 v) {
  for (int i = 0; i < n; ++i, v >>= 8) b[at + i] = char(v & 0xff);
}
QByteArray LeBytes(int n, quint64 v) {
  QByteArray out(n, '\0');
  PutLe(out, 0, n, v);
  return out;
}

// Closing zeros are cut off so that a stored name compares equal to kLyrics, whether or not it was
// stored with its terminator.
QString Utf16(const QByteArray& b) {
  QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
  while (s.endsWith(QChar(0))) s.chop(1);
  return s;
}
// The terminator is part of the bytes and of the lengths stored for them: the 9 characters of
// WM/Lyrics make 20 bytes, and empty lyrics still make 2.
QByteArray Utf16Bytes(const QString& s) {
  return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2) + QByteArray(2, '\0');
}

struct Object {
  QByteArray guid;
  // Counted from the start of the whole header, also for an object within the extension.
  qint64 at = 0;
  qint64 size = 0;
  bool inExtension = false;
};

// An attribute and where its record lies in the header.
struct Record {
  Attribute attribute;
  qint64 at = 0;
  // The whole record with its lengths and name, so that replacing this range replaces the
  // attribute; for a content description, the text alone.
  qint64 size = 0;
  int object = 0;  // of `Parsed::objects`
};

struct Parsed {
  QList<Object> objects;
  // In the order they lie in the header, those within the extension included. WithLyrics relies on
  // it to edit from the back.
  QList<Record> records;
  int extension = -1;  // the header extension object
  QString damage;
};

Holder HolderOf(const QByteArray& guid) {
  if (guid == kContentDescription) return Holder::ContentDescription;
  if (guid == kMetadata) return Holder::Metadata;
  if (guid == kMetadataLibrary) return Holder::MetadataLibrary;
  return Holder::ExtendedContentDescription;
}

QString ObjectName(const QByteArray& guid) {
  if (guid == kContentDescription) return Tr("content description");
  if (guid == kExtendedContentDescription) return Tr("extended content description");
  if (guid == kHeaderExtension) return Tr("header extension");
  if (guid == kMetadata) return Tr("metadata");
  if (guid == kMetadataLibrary) return Tr("metadata library");
  return Tr("header");
}

// The records of an object of attributes; false when one does not fit it.
bool Records(const QByteArray& h, const Object& object, int index, Parsed* out) {
  const qint64 end = object.at + object.size;
  qint64 pos = object.at + kObjectHeader;
  const bool extended = object.guid == kExtendedContentDescription;
  if (object.guid == kContentDescription) {
    static const char* const kNames[] = {"Title", "Author", "Copyright", "Description", "Rating"};
    // Five lengths of two bytes come first, then the five texts in the same order. With lengths
    // 10, 8, 0, 0, 0 the title starts 10 bytes after `pos` and the author 20 bytes after it.
    if (pos + 10 > end) return false;
    qint64 at = pos + 10;
    for (int i = 0; i < 5; ++i) {
      const qint64 length = qint64(Le(h, pos + 2 * i, 2));
      if (at + length > end) return false;
      out->records.append({{Holder::ContentDescription, QString::fromLatin1(kNames[i]), 0, 0, 0, h.mid(at, length)},
                           at,
                           length,
                           index});
      at += length;
    }
    return true;
  }
  if (pos + 2 > end) return false;
  const qint64 count = qint64(Le(h, pos, 2));
  pos += 2;
  for (qint64 i = 0; i < count; ++i) {
    Record r;
    r.at = pos;
    r.object = index;
    r.attribute.holder = HolderOf(object.guid);
    qint64 nameLength = 0, valueLength = 0, head = 0;
    if (extended) {
      if (pos + 2 > end) return false;
      nameLength = qint64(Le(h, pos, 2));
      // The type and the value's length, two bytes each, follow the name. A name of 20 bytes and a
      // value of 8 make a record of 6 + 20 + 8 = 34.
      if (pos + 2 + nameLength + 4 > end) return false;
      r.attribute.name = Utf16(h.mid(pos + 2, nameLength));
      r.attribute.type = int(Le(h, pos + 2 + nameLength, 2));
      valueLength = qint64(Le(h, pos + 4 + nameLength, 2));
      head = 6 + nameLength;
    } else {
      // Here the lengths and the type come before the name, in 12 fixed bytes, and the value's
      // length has four bytes instead of two. The same name and value make a record of 40 bytes.
      if (pos + 12 > end) return false;
      r.attribute.language = int(Le(h, pos, 2));
      r.attribute.stream = int(Le(h, pos + 2, 2));
      nameLength = qint64(Le(h, pos + 4, 2));
      r.attribute.type = int(Le(h, pos + 6, 2));
      valueLength = qint64(Le(h, pos + 8, 4));
      if (pos + 12 + nameLength > end) return false;
      r.attribute.name = Utf16(h.mid(pos + 12, nameLength));
      head = 12 + nameLength;
    }
    if (pos + head + valueLength > end) return false;
    r.attribute.value = h.mid(pos + head, valueLength);
    r.size = head + valueLength;
    out->records.append(r);
    pos += r.size;
  }
  // Bytes after the last counted record are accepted.
  return true;
}

// The objects from `from` to `end` of the header, `count` of them when that is given.
bool Objects(const QByteArray& h, qint64 from, qint64 end, qint64 count, bool inExtension, Parsed* out) {
  qint64 n = 0;
  for (qint64 pos = from; pos < end; ++n) {
    if (pos + kObjectHeader > end) {
      out->damage = Tr("the ASF %1 object at byte %2 is cut off").arg(ObjectName(QByteArray())).arg(pos);
      return false;
    }
    const QByteArray guid = h.mid(pos, 16);
    const quint64 size = Le(h, pos + 16, 8);
    // Compared unsigned, before the cast, so that a huge size cannot turn negative. The lower
    // bound also makes each step move `pos` on, so the loop ends.
    if (size < quint64(kObjectHeader) || size > quint64(end - pos)) {
      out->damage = Tr("the ASF %1 object at byte %2 declares %3 bytes, which do not fit the header")
                        .arg(ObjectName(guid))
                        .arg(pos)
                        .arg(size);
      return false;
    }
    const Object object{guid, pos, qint64(size), inExtension};
    const int index = int(out->objects.size());
    out->objects.append(object);
    // A metadata object outside the extension is stepped over unread, like an object of any other
    // kind.
    if (guid == kContentDescription || guid == kExtendedContentDescription ||
        (inExtension && (guid == kMetadata || guid == kMetadataLibrary))) {
      if (!Records(h, object, index, out)) {
        out->damage = Tr("the ASF %1 object at byte %2 declares more than its %3 bytes hold")
                          .arg(ObjectName(guid))
                          .arg(pos)
                          .arg(size);
        return false;
      }
    } else if (guid == kHeaderExtension && !inExtension) {
      // Its reserved fields, then the size of the objects within.
      const qint64 data = pos + kObjectHeader + 22;
      // The first test makes sure that the size field, the last four of the 22 bytes, lies within
      // the object before it is read. An extension object of 146 bytes must declare 146 - 46 =
      // 100.
      if (data > pos + qint64(size) || qint64(Le(h, data - 4, 4)) != pos + qint64(size) - data) {
        out->damage = Tr("the ASF %1 object at byte %2 declares more than its %3 bytes hold")
                          .arg(ObjectName(guid))
                          .arg(pos)
                          .arg(size);
        return false;
      }
      out->extension = index;
      // The extension declares a size for its objects but no count, hence -1. An extension found
      // inside this one is not entered, so the recursion goes one level deep.
      if (!Objects(h, data, pos + qint64(size), -1, true, out)) return false;
    }
    pos += qint64(size);
  }
  if (count >= 0 && n != count) {
    out->damage = Tr("the ASF header declares %1 objects and holds %2").arg(count).arg(n);
    return false;
  }
  return true;
}

Parsed Parse(const QByteArray& h) {
  Parsed out;
  // The 30 bytes are the object header, a count of four bytes and two more. The declared size must
  // be the length of `h` exactly, so `h` has to hold the header object and nothing of what follows
  // it.
  if (h.size() < 30 || !h.startsWith(kHeader) || Le(h, 16, 8) != quint64(h.size())) {
    out.damage = Tr("no ASF header object");
    return out;
  }
  Objects(h, 30, h.size(), qint64(Le(h, 24, 4)), false, &out);
  return out;
}

// The record of an attribute that holds `value` as text, in the form of the object it goes into.
QByteArray TextRecord(const QByteArray& guid, const Attribute& was, const QByteArray& value) {
  // Must mirror the layouts that Records reads. The extended form has no room for language and
  // stream, which are kept from the old attribute in the other form. Type 0 marks text.
  const QByteArray name = Utf16Bytes(kLyrics);
  if (guid == kExtendedContentDescription)
    return LeBytes(2, name.size()) + name + LeBytes(2, 0) + LeBytes(2, value.size()) + value;
  return LeBytes(2, was.language) + LeBytes(2, was.stream) + LeBytes(2, name.size()) + LeBytes(2, 0) +
         LeBytes(4, value.size()) + name + value;
}

// Grows the size of the object at `at` by `delta`.
void GrowObject(QByteArray& h, qint64 at, qint64 delta) {
  // `delta` is negative when a record shrinks or goes.
  PutLe(h, at + 16, 8, quint64(qint64(Le(h, at + 16, 8)) + delta));
}

}  // namespace

Layout Read(int fd, qint64 budget, QByteArray* header) {
  Layout layout;
  const qint64 fileSize = FileBytes::SizeOf(fd);
  QByteArray head(30, '\0');
  qint64 got = 0;
  if (FileBytes::ReadAt(fd, head.data(), head.size(), 0, &got) != 0 || got < 30 || !head.startsWith(kHeader)) {
    layout.damage = Tr("no ASF header object");
    return layout;
  }
  const quint64 size = Le(head, 16, 8);
  // The size is checked against the file before the budget, so a nonsense size is told as damage
  // and not as a header too large to read.
  if (size < 30 || size > quint64(fileSize)) {
    layout.damage = Tr("the ASF header object declares %1 bytes, which do not fit the file").arg(size);
    return layout;
  }
  if (qint64(size) > budget) {
    layout.tooLarge = true;
    layout.damage = Tr("the ASF header is too large to read");
    return layout;
  }
  QByteArray bytes(qint64(size), '\0');
  if (FileBytes::ReadAt(fd, bytes.data(), bytes.size(), 0, &got) != 0 || got != bytes.size()) {
    layout.damage = Tr("the ASF header cannot be read");
    return layout;
  }
  // The size and the bytes are handed out even when Parse finds damage, so a caller has to look at
  // `damage` first.
  layout.damage = Parse(bytes).damage;
  layout.size = qint64(size);
  if (header) *header = bytes;
  return layout;
}

// For a damaged header this gives the records read before the damage was met.
QList<Attribute> Attributes(const QByteArray& header) {
  QList<Attribute> out;
  for (const Record& r : Parse(header).records) out.append(r.attribute);
  return out;
}

// Works on a copy and returns it whole, or returns empty bytes with the reason in `failure`; a
// header that was built is never empty.
QByteArray WithLyrics(const QByteArray& header, const QString& lyrics, QString* failure) {
  const auto fail = [&](const QString& why) {
    if (failure) *failure = why;
    return QByteArray();
  };
  const Parsed parsed = Parse(header);
  if (!parsed.damage.isEmpty()) return fail(parsed.damage);
  const QByteArray value = Utf16Bytes(lyrics);
  QByteArray h = header;
  // Every value readers show as lyrics: the first takes the new ones, the others go.
  QList<Record> lyricsRecords;
  for (const Record& r : parsed.records)
    if (r.attribute.name == kLyrics && r.attribute.holder != Holder::ContentDescription) lyricsRecords.append(r);
  if (!lyricsRecords.isEmpty()) {
    const Record& first = lyricsRecords.first();
    // Two bytes hold a value's length there, so with its terminator the text may have 32766 UTF-16
    // units at most. The metadata objects have four bytes for it and are not held to this.
    if (parsed.objects[first.object].guid == kExtendedContentDescription && value.size() > 0xffff)
      return fail(Tr("the lyrics are too long for the ASF extended content description"));
    // From the last record on, so that where each earlier one lies stays as parsed.
    for (qsizetype i = lyricsRecords.size() - 1; i >= 0; --i) {
      const Record& r = lyricsRecords[i];
      const Object& object = parsed.objects[r.object];
      const QByteArray record = i == 0 ? TextRecord(object.guid, r.attribute, value) : QByteArray();
      // Lyrics that grow a 34-byte record to 50 give 16; a record that goes gives -34.
      const qint64 delta = record.size() - r.size;
      h.replace(r.at, r.size, record);
      // The count comes right after the object's header, before its records, so the splice has not
      // moved it.
      if (record.isEmpty()) PutLe(h, object.at + kObjectHeader, 2, Le(h, object.at + kObjectHeader, 2) - 1);
      GrowObject(h, object.at, delta);
      // An object in the extension is enclosed twice: the extension's own size and the size it
      // declares for its objects must both follow, as Objects compares the two. A negative `delta`
      // wraps in the unsigned sum, but the four low bytes kept are right: 100 with -20 gives 80.
      if (object.inExtension) {
        const qint64 extension = parsed.objects[parsed.extension].at;
        GrowObject(h, extension, delta);
        PutLe(h, extension + kObjectHeader + 18, 4, Le(h, extension + kObjectHeader + 18, 4) + delta);
      }
    }
    PutLe(h, 16, 8, quint64(h.size()));
    return h;
  }
  // An object within the extension is passed over, because the insertion below does not adjust the
  // extension's sizes.
  const auto ecd = std::find_if(parsed.objects.cbegin(), parsed.objects.cend(), [](const Object& o) {
    return o.guid == kExtendedContentDescription && !o.inExtension;
  });
  const QByteArray record = TextRecord(kExtendedContentDescription, {}, value);
  if (ecd == parsed.objects.cend()) {
    // The new object's size covers its header, its count and its one record: 24 + 2 + 34 = 60 for
    // lyrics of three characters. It goes at the end of the header, so nothing already there
    // moves, and the header's count of objects rises by one.
    const QByteArray object =
        kExtendedContentDescription + LeBytes(8, kObjectHeader + 2 + record.size()) + LeBytes(2, 1) + record;
    PutLe(h, 24, 4, Le(h, 24, 4) + 1);
    h += object;
    PutLe(h, 16, 8, quint64(h.size()));
    return h;
  }
  if (value.size() > 0xffff) return fail(Tr("the lyrics are too long for the ASF extended content description"));
  const int holder = int(ecd - parsed.objects.cbegin());
  // After its last record; what may follow that stays behind it.
  qint64 at = ecd->at + kObjectHeader + 2;
  // The last match wins, as records are in order. With no record in the object, `at` stays right
  // after the count.
  for (const Record& r : parsed.records)
    if (r.object == holder) at = r.at + r.size;
  const quint64 count = Le(h, ecd->at + kObjectHeader, 2);
  // One more would wrap the two-byte count to 0, and the records would no longer be found.
  if (count == 0xffff) return fail(Tr("the ASF extended content description holds as many attributes as it can"));
  PutLe(h, ecd->at + kObjectHeader, 2, count + 1);
  // The count was written first and the object's size field lies before `at`, so neither is moved
  // by the insertion.
  h.insert(at, record);
  GrowObject(h, ecd->at, record.size());
  PutLe(h, 16, 8, quint64(h.size()));
  return h;
}

}  // namespace trackfile::AsfObjects
