#pragma once

// An ASF (WMA) file's header object, read and written by the program itself: the tag library renders
// every attribute anew when it saves, spreads the values of one name over other objects than they were
// in, and writes an empty string of the content description as a lone NUL. Here every object of the
// header is checked to fit it (the content description's strings, the extended content description's
// and the metadata objects' records too), and a write replaces only the lyrics attribute (WM/Lyrics)
// where it first stands, its other values gone, or adds it to the extended content description: every other byte of the
// header stays.

#include <QByteArray>
#include <QList>
#include <QString>

namespace trackfile::AsfObjects {

// The objects that hold attributes.
enum class Holder { ContentDescription, ExtendedContentDescription, Metadata, MetadataLibrary };

// An attribute as readers take it: where it is kept, its name, and its value's type and bytes.
struct Attribute {
  Holder holder = Holder::ExtendedContentDescription;
  QString name;
  int type = 0;    // 0 text (UTF-16), 1 bytes, 2 boolean, 3 to 5 numbers, 6 GUID
  int stream = 0;  // the metadata objects' stream and language list index
  int language = 0;
  QByteArray value;  // as stored (a text with its terminator, when it has one)
};

struct Layout {
  qint64 size = 0;        // of the header object: the audio data follows it
  QString damage;         // why the header cannot be followed, in the user's language; empty when it can
  bool tooLarge = false;  // with `damage`: the header is larger than what is read of a file
  bool Readable() const { return damage.isEmpty(); }
};

// The header object of the open file, checked, read within `budget` bytes; its bytes in `header`.
Layout Read(int fd, qint64 budget, QByteArray* header = nullptr);

// Every attribute of a header that Read found readable, in the order the file holds them: the five
// strings of the content description first where it comes first.
QList<Attribute> Attributes(const QByteArray& header);

// The header with the first WM/Lyrics attribute holding `lyrics` as text and every other value of it gone,
// or one added at the end of the extended content description (made, at the end of the header, when there is none).
// Empty, with why in `failure`, when it cannot be.
QByteArray WithLyrics(const QByteArray& header, const QString& lyrics, QString* failure);

}  // namespace trackfile::AsfObjects
