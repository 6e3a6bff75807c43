#pragma once

// A FLAC file's metadata blocks, read and written by the program itself: the tag library keeps only the
// first comment block of a file that has several, and reads a block by its declared size wherever its
// contents end. Here every block is checked to end where the next one, or the first frame, begins, and
// a write changes only the lyrics: in the first comment block (the one the tag library reads), and
// old ones taken out of any other, keeping every other byte of the metadata; the padding takes up the
// difference where it can.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace trackfile::FlacBlocks {

enum Type { StreamInfo = 0, Padding = 1, VorbisComment = 4, Picture = 6 };

struct Block {
  int type = 0;
  qint64 offset = 0;  // of its header, from the start of the file
  qint64 size = 0;    // of its data
};

struct Layout {
  qint64 start = 0;  // of the stream mark "fLaC"
  QList<Block> blocks;
  qint64 audio = 0;       // where the first frame begins
  QString damage;         // why the metadata cannot be followed, in the user's language; empty when it can
  bool noAudio = false;   // with `damage`: the metadata ends the file, no frame follows
  bool tooLarge = false;  // with `damage`: the metadata runs past what is read of a file
  bool Readable() const { return damage.isEmpty(); }
};

// A block's type as the user is told it ("picture", "cue sheet").
QString BlockName(int type);

// The metadata of the FLAC stream whose mark is at `start` of the open file, read within `budget` bytes.
Layout Read(int fd, qint64 start, qint64 budget);

// The fields of a comment block's data, in order (NAME=value, as stored), and its vendor; false when
// they do not fill the data exactly. With `end`, the data may go on after them (an Ogg comment packet's
// framing bit): `end` takes where they end, and false means that they do not fit the data.
bool CommentFields(const QByteArray& data, QByteArray* vendor, QList<QByteArray>* fields, qint64* end = nullptr);

// A comment's data (its vendor, and its fields as stored) with the first LYRICS field holding `lyrics`
// where it stands, any later LYRICS field dropped, or one added after the last field.
QByteArray CommentWithLyrics(const QByteArray& vendor, const QList<QByteArray>& fields, const QString& lyrics);

// The metadata (from the stream mark to the first frame) with the lyrics in the first comment block, in a
// LYRICS field where its first lyrics field (LYRICS, UNSYNCEDLYRICS) stood or after its last field, and
// every other lyrics field of every comment block gone: where no block has comments, a new one holds
// `carried` (NAME=value fields) and the lyrics. Empty, with why in `failure`, when it cannot be.
QByteArray WithLyrics(const Layout& layout, const QByteArray& metadata, const QString& lyrics,
                      const QList<QByteArray>& carried, QString* failure);

}  // namespace trackfile::FlacBlocks
