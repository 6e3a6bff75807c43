#pragma once

// The journal's records (JournalRecord.h) as text: a copy's and an in-place write's, as their entries hold
// them and, for a summed record, as its undo file ends with it. Paths are written in hex (any byte a file
// name may hold). Bare records stay readable as they were written.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "trackfile/journal/JournalRecord.h"

namespace trackfile::JournalText {

// A record holds a few paths and numbers, and the sums of a few thousand pieces; anything longer is not
// one of ours.
inline constexpr qint64 kMaxEntrySize = 256 * 1024;

QByteArray Hex(const QString& path);

// "copy hexpath", then "made device inode" once the copy exists, and "on hexpath", where the file system it
// was made on was mounted.
std::optional<JournalRecord::CopyRecord> ParseCopy(const QList<QByteArray>& lines);

// An in-place record's text, with what was found and told or without; and read back from its lines. A
// bare record parses as it always did; a summed record parses only whole, and holds only when its own sum
// does too (CheckHolds).
QByteArray InPlaceText(const JournalRecord::InPlace& write, bool withTold = true);
std::optional<JournalRecord::InPlace> ParseInPlace(const QList<QByteArray>& lines);
// Whether the lines are a summed record's (or what is left of one), and whether the text sums to what it
// says.
bool Summed(const QList<QByteArray>& lines);
bool CheckHolds(const QByteArray& text);
// What a damaged record seems to say: each path that can still be read. Trusted in nothing.
JournalRecord::InPlace Seeming(const QList<QByteArray>& lines);
// What the user was told, from a "told" line.
std::optional<QString> ToldLine(const QByteArray& line);
// The same write, whatever was found or told of it.
bool SameWrite(const JournalRecord::InPlace& a, const JournalRecord::InPlace& b);

// The record as the undo file ends with it (its text, its length and a mark), so that the undo file alone
// tells what it is for when the entry is lost or damaged; and read back from an open undo file, when it
// is whole and the data before it are as long as it says.
QByteArray UndoTrailer(const JournalRecord::InPlace& write);
std::optional<JournalRecord::InPlace> ReadUndoTrailer(int undo);

}  // namespace trackfile::JournalText
