#pragma once

// An Ogg file's header pages, read and written by the program itself: the tag library renders the
// comment anew (its fields sorted by name, an old-style cover field turned into a picture field, an entry
// without "=" dropped), and where the comment then takes more pages, it numbers the pages after them anew
// only up to the first gap between pages. Here the comment keeps every entry byte for byte but the
// lyrics, the header packets go onto as many pages as they took where they fit, and where they take
// more, every later page of the stream is numbered anew, across the gaps that readers step over.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace trackfile::OggPages {

enum class Codec { Vorbis, Opus, Speex, Flac };

struct Layout {
  bool known = false;  // the first packet names a codec whose comment the program writes
  QByteArray mark;     // else the first bytes of that packet, which name its kind
  Codec codec = Codec::Vorbis;
  quint32 serial = 0;
  qint64 from = 0;            // the first page after the one of the identification header
  qint64 to = 0;              // the end of the page that ends the last header packet
  quint32 sequence = 0;       // the page number at `from`
  int pages = 0;              // from `from` to `to`
  bool endsStream = false;    // the last of those pages ends the stream
  QList<QByteArray> packets;  // the header packets after the identification header, each whole
  int comment = -1;           // which of them holds the comment; -1 for none (Ogg FLAC)
  QString damage;             // why the headers cannot be followed, in the user's language; empty when they can
  QString unwritable;         // why the program cannot lay out such headers anew, in the user's language
  bool tooLarge = false;      // with `damage`: the headers run past what is read of a file
  bool Readable() const { return damage.isEmpty() && unwritable.isEmpty(); }
};

// The header pages of the logical stream that starts the open file, read within `budget` bytes.
Layout Read(int fd, qint64 budget);

// The comment entries of a comment packet of the codec (NAME=value as stored; an entry without "=" too),
// and its vendor; false when they do not fit the packet.
bool CommentFields(Codec codec, const QByteArray& packet, QByteArray* vendor, QList<QByteArray>* fields);

// The comment packet with the first LYRICS entry holding `lyrics` where it stands, a later one dropped, or
// one added after the last; every other byte as it was. Empty, with why in `failure`, when it cannot be.
QByteArray WithLyrics(Codec codec, const QByteArray& packet, const QString& lyrics, QString* failure);

// Pages that hold `packets` in place of those from `layout.from` to `layout.to`: as many as those were
// where the packets fit them, else as few as hold them (`pages` takes how many).
QByteArray Pages(const Layout& layout, const QList<QByteArray>& packets, int* pages);

// Changes of some bytes of the file: where (in the old file) and what goes there.
using Patches = QList<QPair<qint64, QByteArray>>;
// The page numbers (and checksums) of the stream's pages after `layout.to` moved by `delta`: each page up
// to the one that ends the stream, found as readers find them (across bytes between pages that are none).
// A page whose checksum was wrong keeps it; one cut short by the end of the file takes its number alone.
// Reads a whole pass over the file (FileBytes::ReadPiece); 0 or the error that stopped it.
int Renumbered(int fd, const Layout& layout, int delta, Patches* patches);

// The checksum of the whole page of `size` bytes at `page`, as its header's checksum field should be.
quint32 Checksum(const uchar* page, qint64 size);

// Bytes of a file: `n` of them at `at`, within the file; null where they cannot be read. What one call
// answers may be gone after the next.
using Bytes = std::function<const uchar*(qint64 at, qint64 n)>;
// The size of the whole page of the stream of `serial`, with a right checksum, that starts at `at` of a
// file of `size` bytes; 0 where none does.
qint64 PageAt(const Bytes& bytes, qint64 size, qint64 at, quint32 serial);
// Where the next such page starts from `from` on, as readers find the next page after bytes that are
// none: -1 where none does.
qint64 NextPage(const Bytes& bytes, qint64 size, qint64 from, quint32 serial);

}  // namespace trackfile::OggPages
