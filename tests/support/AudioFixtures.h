#pragma once

// Small audio files made byte by byte for the tests: MP3 with ID3v2.3/2.4 (and ID3v1), FLAC, Ogg
// (Vorbis, Opus, Speex, FLAC), M4A, Monkey's Audio, WavPack and ASF. The audio is filler that no decoder
// would play, but every container is well formed, so the tag library reads and writes them as it would
// real files.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace testsupport::audio {

using Fields = QList<QPair<QString, QString>>;  // tag field name, value

struct Id3Frame {
  QByteArray id;
  QByteArray payload;
};
// The payload of a text frame in Latin-1 (0) or UTF-16 with BOM (1).
QByteArray Id3Text(const QString& text, int encoding = 0);
// The payload of a lyrics frame (USLT) in UTF-16 with BOM.
QByteArray Id3Lyrics(const QString& text, const QByteArray& language = "jpn");
QByteArray Id3Tag(int major, const QList<Id3Frame>& frames, int padding);
QByteArray Id3v1(const QString& title, const QString& artist);
// A few MPEG-1 Layer III frames.
QByteArray MpegAudio();

QByteArray Flac(const Fields& comments);
QByteArray OggVorbis(const Fields& comments);
QByteArray OggOpus(const Fields& comments);
QByteArray OggSpeex(const Fields& comments);
QByteArray OggFlac(const Fields& comments);
// Ogg FLAC as ffmpeg makes it: no padding, the comment block the last metadata block.
QByteArray OggFlacCommentLast(const Fields& comments);
QByteArray M4a(const QString& title, const QString& artist);
// Monkey's Audio with an APEv2 tag and an ID3v1 tag; WavPack with an APEv2 tag; ASF without a tag.
QByteArray Ape(const Fields& items);
QByteArray WavPack(const Fields& items);
QByteArray Asf();

// Little helpers shared by the fixtures and by tests that take files apart.
QByteArray BigEndian32(quint32 v);
quint32 ReadBigEndian32(const QByteArray& b, qint64 at);
quint32 ReadLittleEndian32(const QByteArray& b, qint64 at);
// Sets the checksum of the Ogg page at `pageAt` to what its bytes now need.
void SetOggChecksum(QByteArray& stream, qint64 pageAt);
// The packets of an Ogg stream, in order.
QList<QByteArray> OggPackets(const QByteArray& stream);

// Writes the bytes to dir/name and answers the path.
QString WriteFile(const QString& dir, const QString& name, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace testsupport::audio
