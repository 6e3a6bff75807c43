#pragma once

// What the frames of an ID3v2 tag (Id3v2Splice::Parse) hold, read as other readers read them rather than
// as the tag library does: UTF-16 text without its byte-order mark is little-endian (as Windows-era
// taggers wrote it), a last string may lack its terminator. And where a tag keeps its lyrics.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "trackfile/tags/Id3v2Splice.h"

namespace trackfile::Id3v2Frames {

// A frame's contents after its header: what its flags put in front (a group, the data length) taken off
// and compressed contents unpacked. Nothing for an encrypted frame, or contents that do not unpack.
std::optional<QByteArray> Contents(const Id3v2Splice::RawTag& tag, const Id3v2Splice::RawFrame& frame);

// The strings `data` holds from `from` on in the text encoding `encoding` (0 Latin-1, 1 UTF-16 with a
// byte-order mark, 2 UTF-16 big-endian, 3 UTF-8), each ended by its terminator; at most `count` of
// them (-1: all), the last of which takes the rest. `end`, when given, is set to where they ended.
QStringList Strings(const QByteArray& data, qsizetype from, int encoding, int count = -1, qsizetype* end = nullptr);

// A text frame's values (T***, but TXXX); a user text frame's description and values (TXXX); a lyrics
// or comment frame's language, description and text (USLT, COMM).
QStringList TextValues(const QByteArray& contents);
struct Described {
  QByteArray language;  // USLT and COMM only
  QString description;
  QString text;  // the values of a TXXX joined by line ends
};
std::optional<Described> UserText(const QByteArray& contents);
std::optional<Described> LanguageText(const QByteArray& contents);

// Where a tag keeps its lyrics: the first lyrics frame (USLT), else the first user text frame whose
// description says lyrics (TXXX LYRICS or UNSYNCEDLYRICS); with the other frames readers show as lyrics
// beside it: every other lyrics frame, whatever its language and description, and those user text frames.
// Timed lyrics (SYLT) are none of them. A write replaces `frame` and drops `others`.
struct Lyrics {
  qsizetype frame = -1;  // among the tag's frames; -1 for none
  QString text;
  QList<qsizetype> others;
  QByteArray language = "XXX";  // of the lyrics frame, and its description and text encoding
  QString description;
  int encoding = -1;
};
Lyrics FindLyrics(const Id3v2Splice::RawTag& tag);

// A lyrics frame (USLT) of the tag's version holding `text`, in the language, description and encoding
// `like` gives (UTF-8 in ID3v2.4 and UTF-16 before where it names none).
QByteArray LyricsFrame(int major, const Lyrics& like, const QString& text);

}  // namespace trackfile::Id3v2Frames
