#include "trackfile/tags/RiffChunks.h"

#include <QCoreApplication>
#include <QtEndian>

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

Layout Read(int fd, qint64 budget) {
  Layout layout;
  const auto damaged = [&](const QString& why) {
    layout.damage = why;
    return layout;
  };
  const qint64 fileSize = FileBytes::SizeOf(fd);
  const QByteArray head = Bytes(fd, 0, 12);
  if (head.size() < 12) return damaged(Tr("the file ends within its first chunk's header"));
  layout.bigEndian = head.startsWith("FORM");
  layout.form = head.mid(8, 4);
  layout.end = 8 + qint64(Size(layout, head, 4));
  // What follows the form (an ID3v1 tag some programs append) stays; a form larger than the file does not fit.
  if (layout.end > fileSize)
    return damaged(Tr("the %1 chunk declares %2 bytes, more than the file holds")
                       .arg(QString::fromLatin1(head.left(4)))
                       .arg(layout.end - 8));
  for (qint64 pos = 12; pos < layout.end;) {
    const QByteArray header = Bytes(fd, pos, 8);
    if (header.size() < 8 || pos + 8 > layout.end)
      return damaged(Tr("the chunk at byte %1 is cut off by the end of its form").arg(pos));
    const Chunk chunk{header.left(4), pos, qint64(Size(layout, header, 4))};
    // The last chunk's pad byte may be missing.
    if (chunk.offset + 8 + chunk.size > layout.end)
      return damaged(Tr("the chunk \"%1\" at byte %2 declares %3 bytes, which run past the end of its form")
                         .arg(QString::fromLatin1(chunk.id))
                         .arg(pos)
                         .arg(chunk.size));
    if (IsId3(chunk.id)) {
      if (layout.id3 >= 0) return damaged(Tr("the file holds two ID3 chunks"));
      if (chunk.size > budget) {
        layout.tooLarge = true;
        return damaged(Tr("the ID3 chunk is too large to read"));
      }
      layout.id3 = layout.chunks.size();
    }
    layout.chunks.append(chunk);
    pos = std::min(chunk.End(), layout.end);
  }
  return layout;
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
