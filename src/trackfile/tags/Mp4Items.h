#pragma once

// An MP4 file's boxes, read and written by the program itself: the tag library renders every item of the
// tag anew when it saves (a text item padded with zeros comes back cut at the first zero). Here the
// top-level boxes are checked to fit the file, the movie box's tree and each movie fragment's to fit
// their boxes, and the chunk offsets after the movie box to point into media data; a write replaces only
// the lyrics item of the item list: every other item, and every other box, keeps its bytes. Free space
// behind the item list, or behind the movie box, takes up the difference where it can; else the chunk
// offsets are moved with the media data, and so are the offsets the movie fragments and their random
// access table hold (FragmentPatches).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace trackfile::Mp4Items {

struct Layout {
  qint64 moov = -1;                    // where the movie box starts
  qint64 moovSize = 0;                 // its whole size
  qint64 after = 0;                    // where the box after it starts (the file's size when none)
  qint64 afterFree = 0;                // the size of a free box right after the movie box; 0 for none
  bool mediaData = false;              // a media data box follows the movie box
  bool fragments = false;              // the file has movie fragments
  QList<QPair<qint64, qint64>> boxes;  // each movie fragment box and fragment random access box: where, how large
  QString damage;         // why the file's boxes cannot be followed, in the user's language; empty when they can
  bool noAudio = false;   // with `damage`: the file has no media data box
  bool tooLarge = false;  // with `damage`: the metadata runs past what is read of a file
  bool Readable() const { return damage.isEmpty(); }
};

// The top-level boxes of the open file, the movie box read within `budget` bytes.
Layout Read(int fd, qint64 budget);

// Changes of some bytes of the file: where (in the old file) and what goes there.
using Patches = QList<QPair<qint64, QByteArray>>;

// The offsets into the file that the movie fragments (their track fragments' base data offsets) and the
// fragment random access table (its fragments' places) hold, moved by `delta` where they point at or past
// `from`: what follows there moves. 0 or the error that kept them from being read.
int FragmentPatches(int fd, const Layout& layout, qint64 from, qint64 delta, Patches* patches);

// The items of the movie box's item list (moov/udta/meta/ilst), each box whole; empty when there is none.
QList<QByteArray> Items(const QByteArray& moov);

// The movie box with the lyrics item (©lyr) replaced by one holding `lyrics`, or added: the movie box, and
// what follows it up to `layout.after` when that free box took up the difference (`replaced` says how many
// bytes from the movie box's start the result stands for). The chunk offsets of media data after the movie
// box are moved where it grew. Empty, with why in `failure`, when it cannot be.
QByteArray WithLyrics(const Layout& layout, const QByteArray& moov, const QString& lyrics, qint64* replaced,
                      QString* failure);

}  // namespace trackfile::Mp4Items
