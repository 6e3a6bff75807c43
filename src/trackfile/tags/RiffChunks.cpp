#include "trackfile/tags/RiffChunks.h"

#include <QCoreApplication>
#include <QtEndian>
#include <algorithm>

#include "trackfile/journal/FileBytes.h"

namespace trackfile::RiffChunks {

namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::RiffChunks", text);
}

QByteArray Bytes(int fd, qint64 at, qint64 n) {
  QByteArray out(n, '\0');
  qint64 got = 0;
  if (FileBytes::ReadAt(fd, out.data(), n, at, &got) != 0) got = 0;
  out.truncate(got);
  return out;
}

quint32 Size(const Layout& layout, const QByteArray& b, qsizetype at) {
  return layout.bigEndian ? qFromBigEndian<quint32>(b.constData() + at)
                          : qFromLittleEndian<quint32>(b.constData() + at);
}

bool IsId3(const QByteArray& id) {
  return id == "id3 " || id == "ID3 ";
}

}  // namespace

Layout Follow(const std::function<QByteArray(qint64 at, qint64 n)>& read, qint64 fileSize, qint64 budget) {
  Layout layout;
  const auto damaged = [&](const QString& why) {
    layout.damage = why;
    return layout;
  };
  const QByteArray head = read(0, 12);
  if (head.size() < 12) return damaged(Tr("the file ends within its first chunk's header"));
  if (head.startsWith("RF64") || head.startsWith("BW64")) {
    layout.otherKind = true;
    return damaged(Tr("the file is a WAV of 64-bit sizes (%1), which the program does not write lyrics into")
                       .arg(QString::fromLatin1(head.left(4))));
  }
  layout.bigEndian = head.startsWith("FORM");
  layout.form = head.mid(8, 4);
  const quint32 declared = Size(layout, head, 4);
  // A streaming writer that did not know the length left the size at 0 or 0xFFFFFFFF: readers follow the
  // chunks to the end of the file.
  layout.sizeShown = !layout.bigEndian && (declared == 0 || declared == 0xffffffffu);
  layout.end = layout.sizeShown ? fileSize : 8 + qint64(declared);
  // What follows the form (an ID3v1 tag some programs append) stays; a form larger than the file does not fit.
  if (layout.end > fileSize)
    return damaged(Tr("the %1 chunk declares %2 bytes, more than the file holds")
                       .arg(QString::fromLatin1(head.left(4)))
                       .arg(layout.end - 8));
  // The chunk, taken for the file's ID3 chunk where it is one; false when it cannot be.
  const auto take = [&](const Chunk& chunk) {
    if (IsId3(chunk.id)) {
      if (layout.id3 >= 0) {
        layout.damage = Tr("the file holds two ID3 chunks");
        return false;
      }
      if (chunk.size > budget) {
        layout.tooLarge = true;
        layout.damage = Tr("the ID3 chunk is too large to read");
        return false;
      }
      layout.id3 = layout.chunks.size();
    }
    layout.chunks.append(chunk);
    return true;
  };
  for (qint64 pos = 12; pos < layout.end;) {
    const QByteArray header = pos + 8 <= layout.end ? read(pos, 8) : QByteArray();
    if (header.size() < 8) return damaged(Tr("the chunk at byte %1 is cut off by the end of its form").arg(pos));
    Chunk chunk{header.left(4), pos, qint64(Size(layout, header, 4))};
    if (!layout.bigEndian && chunk.id == "data" && (chunk.size == 0 || chunk.size == 0xffffffffLL)) {
      // A data chunk whose size says nothing: readers play what follows it to the end of the file, and
      // so would they a tag put after it.
      chunk.size = fileSize - pos - 8;
      if (chunk.size == 0) {
        layout.noAudio = true;
        return damaged(Tr("the data chunk of the WAV file holds no audio"));
      }
      if (chunk.size >= 0xffffffffLL) return damaged(Tr("the audio of the WAV file is too large for its sizes"));
      layout.openData = layout.chunks.size();
      layout.sizeShown = true;
      layout.end = fileSize;
      layout.chunks.append(chunk);
      return layout;
    }
    // The last chunk's pad byte may be missing.
    if (chunk.offset + 8 + chunk.size > layout.end)
      return damaged(Tr("the chunk \"%1\" at byte %2 declares %3 bytes, which run past the end of its form")
                         .arg(QString::fromLatin1(chunk.id))
                         .arg(pos)
                         .arg(chunk.size));
    // Readers stop at a list too short to name its kind.
    if (!layout.bigEndian && chunk.id.compare("LIST", Qt::CaseInsensitive) == 0 && chunk.size < 4)
      return damaged(Tr("the LIST chunk at byte %1 declares %2 bytes, fewer than the 4 that name its kind")
                         .arg(pos)
                         .arg(chunk.size));
    if (!take(chunk)) return layout;
    pos = std::min(chunk.End(), layout.end);
  }
  // A tagger that appended its ID3 chunk and left the form's size as it was: readers that follow chunks to
  // the end of the file take it for the file's tag, and so does a write.
  if (layout.id3 < 0 && layout.end + 8 <= fileSize) {
    const QByteArray header = read(layout.end, 8);
    if (header.size() == 8 && IsId3(header.left(4))) {
      const Chunk chunk{header.left(4), layout.end, qint64(Size(layout, header, 4))};
      if (chunk.offset + 8 + chunk.size <= fileSize) {
        if (!take(chunk)) return layout;
        layout.end = std::min(chunk.End(), fileSize);
        layout.sizeShown = true;
      }
    }
  }
  return layout;
}

Layout Read(int fd, qint64 budget) {
  return Follow([fd](qint64 at, qint64 n) { return Bytes(fd, at, n); }, FileBytes::SizeOf(fd), budget);
}

QByteArray Id3Tag(int fd, const Layout& layout) {
  if (layout.id3 < 0) return QByteArray();
  const Chunk& chunk = layout.chunks[layout.id3];
  return Bytes(fd, chunk.offset + 8, chunk.size);
}

QByteArray ChunkBytes(const Layout& layout, const QByteArray& id, const QByteArray& data) {
  return id + FormSize(layout, data.size()) + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

QByteArray FormSize(const Layout& layout, qint64 size) {
  QByteArray out(4, '\0');
  if (layout.bigEndian)
    qToBigEndian(quint32(size), out.data());
  else
    qToLittleEndian(quint32(size), out.data());
  return out;
}

}  // namespace trackfile::RiffChunks
