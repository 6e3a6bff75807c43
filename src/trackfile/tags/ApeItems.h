#pragma once

// The APE tag at the end of a file (Monkey's Audio, WavPack, and MP3 beside its ID3 tags), read and
// written by the program itself: the tag library sorts every item by its name when it saves, so a file
// with a front and a back cover shows the back one first. Here the tag is checked to fit the file and
// its items to fill it, and a write replaces only the lyrics item where it stands, or adds it after the
// last: every other item keeps its bytes and its place.

#include <QByteArray>
#include <QList>
#include <QString>

namespace trackfile::ApeItems {

struct Item {
  QByteArray key;  // as stored; readers take it without regard to letter case
  quint32 flags = 0;
  QByteArray value;
};

struct Layout {
  qint64 start = -1;      // where the tag starts (its header, when it has one); -1 for no tag
  qint64 end = 0;         // where it ends, or where a new one goes: before an ID3v1 tag that ends the file
  QString damage;         // why the tag cannot be followed, in the user's language; empty when it can
  bool tooLarge = false;  // with `damage`: the tag is larger than what is read of a file
  bool Readable() const { return damage.isEmpty(); }
};

// The APE tag that ends the open file, or comes right before the ID3v1 tag that ends it, read within
// `budget` bytes; its bytes in `tag`.
Layout Read(int fd, qint64 budget, QByteArray* tag = nullptr);

// The items of a tag that Read found readable, in the order the file holds them.
QList<Item> Items(const QByteArray& tag);

// The tag with its first lyrics item (LYRICS in any letter case) holding `lyrics` where it stands, or one
// added after the last item; a later item of that name, which readers would take instead, goes.
QByteArray WithLyrics(const QByteArray& tag, const QString& lyrics);

}  // namespace trackfile::ApeItems
