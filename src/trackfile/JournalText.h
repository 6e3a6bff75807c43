#pragma once

// The journal's records as text: a copy's and an in-place write's, as their entries hold them and, for an
// in-place write, as its undo file ends with it. Paths are written in hex (any byte a file name may hold),
// and from this version on an in-place record carries the sums of both versions' pieces and a sum of its
// own text, so that a damaged record is known as damaged. Records of older runs stay readable.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "trackfile/CopyJournal.h"

namespace trackfile::JournalText {

// A record holds a few paths and numbers, and the sums of a few thousand pieces; anything longer is not
// one of ours.
inline constexpr qint64 kMaxEntrySize = 256 * 1024;

QByteArray Hex(const QString& path);

// "copy hexpath", then "made device inode" once the copy exists.
std::optional<CopyJournal::CopyRecord> ParseCopy(const QList<QByteArray>& lines);

// An in-place record's text, with what the user was told or without; and read back from its lines. An
// older run's record parses as it always did; one of this version parses only whole, and holds only when
// its own sum does too (CheckHolds).
QByteArray InPlaceText(const CopyJournal::InPlace& write, bool withTold = true);
std::optional<CopyJournal::InPlace> ParseInPlace(const QList<QByteArray>& lines);
// Whether the lines are of this version's kind (sums), and whether the text sums to what it says.
bool Summed(const QList<QByteArray>& lines);
bool CheckHolds(const QByteArray& text);
// What a damaged record seems to say: each path that can still be read. Trusted in nothing.
CopyJournal::InPlace Seeming(const QList<QByteArray>& lines);
// What the user was told, from a "told" line.
std::optional<QString> ToldLine(const QByteArray& line);
// The same write, whatever the user was told of it.
bool SameWrite(const CopyJournal::InPlace& a, const CopyJournal::InPlace& b);

// The record as the undo file ends with it (its text, its length and a mark), so that the undo file alone
// tells what it is for when the entry is lost or damaged; and read back from an open undo file, when it
// is whole and the data before it are as long as it says.
QByteArray UndoTrailer(const CopyJournal::InPlace& write);
std::optional<CopyJournal::InPlace> ReadUndoTrailer(int undo);

}  // namespace trackfile::JournalText
