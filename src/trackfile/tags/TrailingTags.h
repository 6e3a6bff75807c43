#pragma once

// The tags an MP3 file may end with, after its audio: an APEv2 tag and a Lyrics3v2 block (in either
// order), then an ID3v1 tag. Found from the file's end, read by the program itself, and rendered anew
// without their lyrics: an APE tag keeps every other item byte for byte and in its order, a Lyrics3v2
// block every other field.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace trackfile::TrailingTags {

enum class Kind { Ape, Lyrics3, Id3v1 };

struct Piece {
  Kind kind = Kind::Id3v1;
  qint64 offset = 0;  // from the start of the file
  qint64 size = 0;
};

struct Tail {
  qint64 start = 0;     // where the first of them begins: the end of the audio
  QList<Piece> pieces;  // in the file's order
  // Why an APE tag found cannot be followed (its footer does not lead back to its header, or its items do
  // not fill it as it declares), in the user's language; empty when every tag can.
  QString damage;
};

// What the bytes [at, at + n) of the file hold; fewer (or none) where it cannot be read.
using Reader = std::function<QByteArray(qint64 at, qint64 n)>;

// The tags at the end of a file of `size` bytes that starts its audio at `audioStart`. What does not fit
// (an APE footer whose size runs past the audio's start) ends the search: readers take it for audio. An
// APE tag whose bytes `read` gives whole is checked to be one.
Tail Find(const Reader& read, qint64 size, qint64 audioStart);

// One field of an APE tag or a Lyrics3v2 block: its name and what it holds, with the bytes it is
// stored as (an APE item whole, a Lyrics3v2 field with its name and size).
struct Field {
  QByteArray name;
  QByteArray value;
  QByteArray stored;
};
// The items of an APE tag (its bytes, header or footer at either end), in order; the tag's version and
// flags as `version` and `flags`.
QList<Field> ApeItems(const QByteArray& tag, quint32* version = nullptr, quint32* flags = nullptr);
QList<Field> Lyrics3Fields(const QByteArray& block);

// Whether the field holds lyrics: an APE item LYRICS, a Lyrics3v2 field LYR (any letter case).
bool IsLyrics(Kind kind, const QByteArray& name);

// The tag or block without its lyrics; empty for a Lyrics3v2 block left with no field but the one that
// tells whether it holds lyrics (IND, which says no lyrics where it stays).
QByteArray WithoutLyrics(Kind kind, const QByteArray& bytes);

}  // namespace trackfile::TrailingTags
