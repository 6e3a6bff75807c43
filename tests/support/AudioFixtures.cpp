#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <QFile>

namespace testsupport::audio {

namespace {

QByteArray LittleEndian32(quint32 v) {
  QByteArray out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

QByteArray Filler(int size, int seed) {
  QByteArray out(size, '\0');
  for (int i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + seed) & 0x7f);
  return out;
}

QByteArray XiphComment(const Fields& fields) {
  const QByteArray vendor = "Quavero test vendor";
  QByteArray out = LittleEndian32(vendor.size()) + vendor + LittleEndian32(fields.size());
  for (const auto& [name, value] : fields) {
    const QByteArray entry = name.toUtf8() + '=' + value.toUtf8();
    out += LittleEndian32(entry.size()) + entry;
  }
  return out;
}

// --- Ogg ---

quint32 OggCrc(const QByteArray& page) {
  quint32 crc = 0;
  for (char c : page) {
    crc ^= static_cast<quint32>(static_cast<quint8>(c)) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

QByteArray OggPage(const QList<QByteArray>& packets, quint8 type, quint64 granule, quint32 sequence) {
  QByteArray lacing, body;
  for (const QByteArray& p : packets) {
    qsizetype left = p.size();
    while (left >= 255) {
      lacing.append(static_cast<char>(255));
      left -= 255;
    }
    lacing.append(static_cast<char>(left));
    body += p;
  }
  QByteArray page = "OggS";
  page.append('\0');
  page.append(static_cast<char>(type));
  for (int i = 0; i < 8; ++i) page.append(static_cast<char>((granule >> (8 * i)) & 0xff));
  page += LittleEndian32(0x5156u) + LittleEndian32(sequence) + LittleEndian32(0);
  page.append(static_cast<char>(lacing.size()));
  page += lacing + body;
  const QByteArray crc = LittleEndian32(OggCrc(page));
  page.replace(22, 4, crc);
  return page;
}

// --- MP4 ---

QByteArray Atom(const char* name, const QByteArray& payload) {
  return BigEndian32(8 + payload.size()) + QByteArray(name, 4) + payload;
}

QByteArray FullAtom(const char* name, const QByteArray& payload) {
  return Atom(name, QByteArray(4, '\0') + payload);
}

QByteArray Be16(quint16 v) {
  QByteArray out(2, '\0');
  out[0] = static_cast<char>(v >> 8);
  out[1] = static_cast<char>(v & 0xff);
  return out;
}

QByteArray Matrix() {
  return BigEndian32(0x10000) + QByteArray(12, '\0') + BigEndian32(0x10000) + QByteArray(12, '\0') +
         BigEndian32(0x40000000);
}

QByteArray Moov(const QString& title, const QString& artist, quint32 chunkOffset) {
  const QByteArray mvhd =
      FullAtom("mvhd", BigEndian32(0) + BigEndian32(0) + BigEndian32(1000) + BigEndian32(1000) + BigEndian32(0x10000) +
                           Be16(0x100) + QByteArray(10, '\0') + Matrix() + QByteArray(24, '\0') + BigEndian32(2));
  const QByteArray tkhd =
      Atom("tkhd", BigEndian32(7) + BigEndian32(0) + BigEndian32(0) + BigEndian32(1) + BigEndian32(0) +
                       BigEndian32(1000) + QByteArray(8, '\0') + Be16(0) + Be16(0) + Be16(0x100) + Be16(0) + Matrix() +
                       BigEndian32(0) + BigEndian32(0));
  const QByteArray mdhd = FullAtom(
      "mdhd", BigEndian32(0) + BigEndian32(0) + BigEndian32(44100) + BigEndian32(2048) + Be16(0x55c4) + Be16(0));
  const QByteArray hdlr =
      FullAtom("hdlr", BigEndian32(0) + QByteArray("soun") + QByteArray(12, '\0') + QByteArray(1, '\0'));
  const QByteArray mp4a = Atom("mp4a", QByteArray(6, '\0') + Be16(1) + QByteArray(8, '\0') + Be16(2) + Be16(16) +
                                           Be16(0) + Be16(0) + BigEndian32(44100u << 16));
  const QByteArray stbl =
      Atom("stbl", FullAtom("stsd", BigEndian32(1) + mp4a) +
                       FullAtom("stts", BigEndian32(1) + BigEndian32(2) + BigEndian32(1024)) +
                       FullAtom("stsc", BigEndian32(1) + BigEndian32(1) + BigEndian32(2) + BigEndian32(1)) +
                       FullAtom("stsz", BigEndian32(0) + BigEndian32(2) + BigEndian32(8) + BigEndian32(8)) +
                       FullAtom("stco", BigEndian32(1) + BigEndian32(chunkOffset)));
  const QByteArray dinf = Atom("dinf", FullAtom("dref", BigEndian32(1) + Atom("url ", BigEndian32(1))));
  const QByteArray minf = Atom("minf", FullAtom("smhd", BigEndian32(0)) + dinf + stbl);
  const QByteArray trak = Atom("trak", tkhd + Atom("mdia", mdhd + hdlr + minf));

  auto text = [](const char* name, const QString& value) -> QByteArray {
    return Atom(name, Atom("data", BigEndian32(1) + BigEndian32(0) + value.toUtf8()));
  };
  const QByteArray trkn =
      Atom("trkn", Atom("data", BigEndian32(0) + BigEndian32(0) + Be16(0) + Be16(3) + Be16(10) + Be16(0)));
  const QByteArray ilst = Atom("ilst", text("\251nam", title) + text("\251ART", artist) + trkn);
  const QByteArray metaHdlr = FullAtom(
      "hdlr", BigEndian32(0) + QByteArray("mdir") + QByteArray("appl") + QByteArray(8, '\0') + QByteArray(1, '\0'));
  const QByteArray udta = Atom("udta", FullAtom("meta", metaHdlr + ilst));
  return Atom("moov", mvhd + trak + udta);
}

}  // namespace

QByteArray BigEndian32(quint32 v) {
  QByteArray out(4, '\0');
  for (int i = 0; i < 4; ++i) out[3 - i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

quint32 ReadBigEndian32(const QByteArray& b, qint64 at) {
  quint32 v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<quint8>(b.at(at + i));
  return v;
}

quint32 ReadLittleEndian32(const QByteArray& b, qint64 at) {
  quint32 v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<quint8>(b.at(at + i));
  return v;
}

QByteArray Id3Text(const QString& text, int encoding) {
  if (encoding == 0) return QByteArray(1, '\0') + text.toLatin1();
  QByteArray out(1, '\1');
  out += QByteArray("\xff\xfe", 2);
  for (QChar c : text) {
    out.append(static_cast<char>(c.unicode() & 0xff));
    out.append(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

QByteArray Id3Lyrics(const QString& text, const QByteArray& language) {
  // Encoding, language, empty description (BOM and terminator), then the text.
  return QByteArray(1, '\1') + language + QByteArray("\xff\xfe\0\0", 4) + Id3Text(text, 1).mid(1);
}

QByteArray Id3Tag(int major, const QList<Id3Frame>& frames, int padding) {
  QByteArray body;
  for (const Id3Frame& f : frames) {
    const quint32 n = static_cast<quint32>(f.payload.size());
    const quint32 size =
        major == 4 ? ((n & 0x7f) | ((n << 1) & 0x7f00) | ((n << 2) & 0x7f0000) | ((n << 3) & 0x7f000000)) : n;
    body += f.id + BigEndian32(size) + QByteArray(2, '\0') + f.payload;
  }
  body += QByteArray(padding, '\0');
  const quint32 n = static_cast<quint32>(body.size());
  QByteArray header = "ID3";
  header.append(static_cast<char>(major));
  header.append('\0');
  header.append('\0');
  for (int shift : {21, 14, 7, 0}) header.append(static_cast<char>((n >> shift) & 0x7f));
  return header + body;
}

QByteArray Id3v1(const QString& title, const QString& artist) {
  auto field = [](const QString& s, int size) -> QByteArray { return s.toLatin1().leftJustified(size, '\0', true); };
  return "TAG" + field(title, 30) + field(artist, 30) + field(QString(), 30) + QByteArray("2024") +
         field(QString(), 28) + QByteArray("\0\x05\x0c", 3);
}

QByteArray MpegAudio() {
  QByteArray out;
  for (int i = 0; i < 6; ++i) out += QByteArray("\xff\xfb\x90\x64", 4) + Filler(413, i);
  return out;
}

QByteArray Flac(const Fields& comments) {
  auto block = [](int type, bool last, const QByteArray& data) -> QByteArray {
    QByteArray h(1, static_cast<char>((last ? 0x80 : 0) | type));
    h += BigEndian32(data.size()).mid(1);
    return h + data;
  };
  const quint64 packed = (quint64(44100) << 44) | (quint64(1) << 41) | (quint64(15) << 36) | quint64(44100);
  QByteArray info = Be16(4096) + Be16(4096) + QByteArray(6, '\0');
  for (int i = 7; i >= 0; --i) info.append(static_cast<char>((packed >> (8 * i)) & 0xff));
  info += QByteArray(16, '\0');
  return "fLaC" + block(0, false, info) + block(2, false, "qvts" + Filler(12, 3)) +
         block(4, false, XiphComment(comments)) + block(1, true, QByteArray(64, '\0')) +
         QByteArray("\xff\xf8\x69\x08", 4) + Filler(300, 9);
}

QByteArray OggVorbis(const Fields& comments) {
  const QByteArray ident = QByteArray("\x01vorbis") + LittleEndian32(0) + QByteArray(1, '\2') + LittleEndian32(44100) +
                           LittleEndian32(0) + LittleEndian32(128000) + LittleEndian32(0) + QByteArray("\xb8\x01", 2);
  const QByteArray comment = QByteArray("\x03vorbis") + XiphComment(comments) + QByteArray(1, '\1');
  const QByteArray setup = QByteArray("\x05vorbis") + Filler(40, 5);
  return OggPage({ident}, 0x02, 0, 0) + OggPage({comment, setup}, 0x00, 0, 1) +
         OggPage({Filler(90, 1), Filler(300, 2)}, 0x00, 1024, 2) + OggPage({Filler(70, 4)}, 0x04, 2048, 3);
}

QByteArray M4a(const QString& title, const QString& artist) {
  const QByteArray ftyp = Atom("ftyp", QByteArray("M4A ") + BigEndian32(0) + QByteArray("M4A mp42isom"));
  const qint64 moovSize = Moov(title, artist, 0).size();
  const quint32 audioAt = static_cast<quint32>(ftyp.size() + moovSize + 8);
  return ftyp + Moov(title, artist, audioAt) + Atom("mdat", Filler(16, 7));
}

QList<QByteArray> OggPackets(const QByteArray& stream) {
  QList<QByteArray> packets;
  QByteArray current;
  qint64 pos = 0;
  while (pos + 27 <= stream.size() && stream.mid(pos, 4) == "OggS") {
    const int segments = static_cast<quint8>(stream.at(pos + 26));
    qint64 body = pos + 27 + segments;
    for (int i = 0; i < segments; ++i) {
      const int len = static_cast<quint8>(stream.at(pos + 27 + i));
      current += stream.mid(body, len);
      body += len;
      if (len < 255) {
        packets.append(current);
        current.clear();
      }
    }
    pos = body;
  }
  return packets;
}

QString WriteFile(const QString& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir + '/' + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    ADD_FAILURE() << "cannot write " << path.toStdString();
  return path;
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

}  // namespace testsupport::audio
