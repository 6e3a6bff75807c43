/*
 * Turns the journal's copy and in-place write records into lines of text and parses them back,
 * refusing in-place records whose fields disagree with each other. Parsing runs forward through
 * the lines: paths, identities and sizes come first, because the layout and the number of piece
 * sums are checked against them. Parsing does not test a record's own sum; that is a separate
 * check on the raw text, which the undo trailer's reader makes before it parses. One writer serves
 * the record, the trailer and the comparison of two writes.
 */
#include "trackfile/journal/JournalText.h"

#include <QFile>
#include <QtEndian>

#include "trackfile/journal/FileBytes.h"
#include "trackfile/journal/PieceSums.h"

namespace trackfile::JournalText {

using JournalRecord::CopyRecord;
using JournalRecord::InPlace;

namespace {

struct Identity {
  quint64 device = 0;
  quint64 inode = 0;
};

// "word hexpath" or "word hexpath device inode": the absolute path and the identity when given.
std::optional<QByteArray> PathField(const QByteArray& hex) {
  // QByteArray::fromHex skips characters that are not hex digits, so damaged hex could still give
  // a path. Turning the result back into hex and comparing catches that; empty input fails the
  // test for the leading slash.
  const QByteArray path = QByteArray::fromHex(hex);
  if (!path.startsWith('/') || path.contains('\0') || path.toHex() != hex.toLower()) return std::nullopt;
  return path;
}

std::optional<Identity> IdentityFields(const QList<QByteArray>& fields, qsizetype at) {
  if (fields.size() < at + 2) return std::nullopt;
  bool deviceOk = false;
  bool inodeOk = false;
  Identity id{fields.at(at).toULongLong(&deviceOk), fields.at(at + 1).toULongLong(&inodeOk)};
  if (!deviceOk || !inodeOk) return std::nullopt;
  return id;
}

// Needs three lines to be there, and the sizes and `undoOld` of `w` to be set already, since they
// decide how many sums each list must hold.
std::optional<PieceSums::Sums> ParseSums(const QList<QByteArray>& lines, const InPlace& w) {
  const QList<QByteArray> head = lines.at(0).split(' ');
  QList<QByteArray> old = lines.at(1).split(' ');
  QList<QByteArray> fresh = lines.at(2).split(' ');
  // Splitting gives at least one field, so takeFirst has something to take. It leaves the sums
  // alone in the list; a line of just "old" leaves an empty list, which is how no old bytes are
  // written.
  if (head.size() != 4 || head.at(0) != "sums" || old.takeFirst() != "old" || fresh.takeFirst() != "fresh")
    return std::nullopt;
  PieceSums::Sums sums;
  bool ok = false;
  sums.piece = head.at(1).toLongLong(&ok);
  // The fresh sums run to NewEnd(), which can lie past the redo bytes. With sizes 1000 and 1200,
  // 100 bytes shared at the start and 300 at the end, redo is 800 but the fresh sums cover 1100,
  // because the shared end moves too.
  if (!ok || sums.piece <= 0 || !PieceSums::FromHex(head.at(2), &sums.head) ||
      !PieceSums::FromHex(head.at(3), &sums.tail) || old.size() != PieceSums::Count(w.undoOld, sums.piece) ||
      fresh.size() != PieceSums::Count(w.NewEnd() - w.prefix, sums.piece))
    return std::nullopt;
  for (const auto& [hex, out] : {std::pair{&old, &sums.old}, std::pair{&fresh, &sums.fresh}})
    for (const QByteArray& h : *hex)
      if (quint64 sum = 0; PieceSums::FromHex(h, &sum))
        out->append(sum);
      else
        return std::nullopt;
  return sums;
}

const QByteArray kTrailerMark = QByteArrayLiteral("QVUNDO1\n");

}  // namespace

// Hex holds no space or line break, so the parsers can split lines and fields on those whatever
// the file name contains.
QByteArray Hex(const QString& path) {
  return QFile::encodeName(path).toHex();
}

std::optional<CopyRecord> ParseCopy(const QList<QByteArray>& lines) {
  if (lines.isEmpty() || !lines.at(0).startsWith("copy ")) return std::nullopt;
  const std::optional<QByteArray> path = PathField(lines.at(0).mid(5));
  if (!path) return std::nullopt;
  CopyRecord record;
  record.path = *path;
  // The identity is optional: without a readable "made" line the record still counts, as one whose
  // copy was not made yet. The mount is read only after an identity was.
  if (lines.size() > 1 && lines.at(1).startsWith("made ")) {
    if (const std::optional<Identity> made = IdentityFields(lines.at(1).split(' '), 1)) {
      record.made = true;
      record.device = made->device;
      record.inode = made->inode;
    }
  }
  if (record.made && lines.size() > 2 && lines.at(2).startsWith("on "))
    if (const std::optional<QByteArray> mount = PathField(lines.at(2).mid(3))) record.mount = *mount;
  return record;
}

// What the user was told, as "told" and its key; a bare "told", as the earliest bare records have it,
// told only of tracks that could not be found.
std::optional<QString> ToldLine(const QByteArray& line) {
  if (line == "told") return QStringLiteral("missing");
  if (!line.startsWith("told ")) return std::nullopt;
  const QByteArray key = line.mid(5);
  // A key with any other character makes ParseInPlace refuse the whole record, so new keys must
  // keep to lowercase letters and hyphens.
  for (const char c : key)
    if (!((c >= 'a' && c <= 'z') || c == '-')) return std::nullopt;
  return QString::fromLatin1(key);
}

// "inplace", "track", "new" and "undo" lines; then "layout" (what the undo file holds); in a summed
// record "sums", "old" and "fresh" (the pieces' sums) and "check" (the sum of all the lines before); then
// "found" once a settling found what holds for the next, and "told" once the user was told. A bare record
// has four to six lines before "found".
std::optional<InPlace> ParseInPlace(const QList<QByteArray>& lines) {
  // Eleven is the longest form: four lines, "layout", the four lines of sums and check, "found"
  // and "told".
  if (lines.size() < 4 || lines.size() > 11) return std::nullopt;
  const QList<QByteArray> head = lines.at(0).split(' ');
  const QList<QByteArray> track = lines.at(1).split(' ');
  const QList<QByteArray> fresh = lines.at(2).split(' ');
  const QList<QByteArray> undo = lines.at(3).split(' ');
  if (head.size() != 2 || head.at(0) != "inplace" || track.size() != 7 || track.at(0) != "track" || fresh.size() != 4 ||
      fresh.at(0) != "new" || undo.size() != 4 || undo.at(0) != "undo")
    return std::nullopt;
  const auto trackPath = PathField(head.at(1));
  const auto freshPath = PathField(fresh.at(1));
  const auto undoPath = PathField(undo.at(1));
  const auto trackId = IdentityFields(track, 1);
  const auto freshId = IdentityFields(fresh, 2);
  const auto undoId = IdentityFields(undo, 2);
  if (!trackPath || !freshPath || !undoPath || !trackId || !freshId || !undoId) return std::nullopt;
  InPlace w;
  w.track = QFile::decodeName(*trackPath);
  w.trackDevice = trackId->device;
  w.trackInode = trackId->inode;
  bool ok[4] = {};
  w.oldSize = track.at(3).toLongLong(&ok[0]);
  w.newSize = track.at(4).toLongLong(&ok[1]);
  w.prefix = track.at(5).toLongLong(&ok[2]);
  w.suffix = track.at(6).toLongLong(&ok[3]);
  // As neither shared part is negative, this also refuses negative sizes, and it keeps the shared
  // start and end from overlapping in the shorter version.
  if (!(ok[0] && ok[1] && ok[2] && ok[3]) || w.prefix < 0 || w.suffix < 0 ||
      w.prefix + w.suffix > qMin(w.oldSize, w.newSize))
    return std::nullopt;
  w.newVersion = QFile::decodeName(*freshPath);
  w.newDevice = freshId->device;
  w.newInode = freshId->inode;
  w.undo = QFile::decodeName(*undoPath);
  w.undoDevice = undoId->device;
  w.undoInode = undoId->inode;
  // The earliest bare records: the undo file held the old bytes between the shared ends alone.
  w.undoOld = w.oldSize - w.suffix - w.prefix;
  // `next` is the first line not yet used. Each optional part moves it on, so the parts are
  // accepted in this order only.
  qsizetype next = 4;
  if (lines.size() > next && lines.at(next).startsWith("layout ")) {
    const QList<QByteArray> layout = lines.at(next++).split(' ');
    if (layout.size() != 3) return std::nullopt;
    bool undoOk = false;
    bool redoOk = false;
    w.undoOld = layout.at(1).toLongLong(&undoOk);
    w.redo = layout.at(2).toLongLong(&redoOk);
    // With sizes 1000 and 1200, prefix 100 and suffix 300, `undoOld` may be 600 (up to the shared
    // end) or 900 (to the old end), and redo must be 800.
    const qint64 middle = w.oldSize - w.suffix - w.prefix;
    if (!undoOk || !redoOk || (w.undoOld != middle && w.undoOld != w.oldSize - w.prefix) ||
        w.redo != w.newSize - w.suffix - w.prefix)
      return std::nullopt;
  }
  if (lines.size() >= next + 4 && lines.at(next).startsWith("sums ")) {
    const std::optional<PieceSums::Sums> sums = ParseSums(lines.mid(next, 3), w);
    // A negative redo here means there was no "layout" line, which a summed record must have. Only
    // the start of the "check" line is looked at; its sum is for CheckHolds.
    if (!sums || w.redo < 0 || !lines.at(next + 3).startsWith("check ")) return std::nullopt;
    w.sums = *sums;
    next += 4;
  }
  if (lines.size() > next && lines.at(next).startsWith("found ")) {
    const QByteArray found = lines.at(next++).mid(6);
    if (found != JournalRecord::kTheirs.toLatin1() && found != JournalRecord::kDone.toLatin1()) return std::nullopt;
    w.found = QString::fromLatin1(found);
  }
  if (lines.size() > next) {
    const std::optional<QString> told = ToldLine(lines.at(next++));
    if (!told) return std::nullopt;
    w.told = *told;
  }
  // A line left over refuses the record.
  if (lines.size() > next) return std::nullopt;
  return w;
}

QByteArray InPlaceText(const InPlace& w, bool withTold) {
  const auto n = [](auto v) { return QByteArray::number(v); };
  QByteArray text = "inplace " + Hex(w.track) + "\ntrack " + n(w.trackDevice) + ' ' + n(w.trackInode) + ' ' +
                    n(w.oldSize) + ' ' + n(w.newSize) + ' ' + n(w.prefix) + ' ' + n(w.suffix) + "\nnew " +
                    Hex(w.newVersion) + ' ' + n(w.newDevice) + ' ' + n(w.newInode) + "\nundo " + Hex(w.undo) + ' ' +
                    n(w.undoDevice) + ' ' + n(w.undoInode) + "\nlayout " + n(w.undoOld) + ' ' + n(w.redo) + '\n';
  if (w.sums.piece > 0) {
    text += "sums " + n(w.sums.piece) + ' ' + PieceSums::Hex(w.sums.head) + ' ' + PieceSums::Hex(w.sums.tail) + "\nold";
    for (const quint64 sum : w.sums.old) text += ' ' + PieceSums::Hex(sum);
    text += "\nfresh";
    for (const quint64 sum : w.sums.fresh) text += ' ' + PieceSums::Hex(sum);
    text += '\n';
    // The sum is taken before this line is appended, so it covers everything up to and including
    // the line break before "check". "found" and "told" come after it and can change without
    // touching it.
    text += "check " + PieceSums::Hex(PieceSums::Of(text.constData(), text.size())) + '\n';
  }
  if (withTold && !w.found.isEmpty()) text += "found " + w.found.toLatin1() + '\n';
  if (withTold && !w.told.isEmpty()) text += "told " + w.told.toLatin1() + '\n';
  return text;
}

// Whether the entry is a summed record's (more lines than a bare record has, or sums), and then whether
// its text up to its "check" line sums to what that line says.
bool Summed(const QList<QByteArray>& lines) {
  // A bare record has at most the four lines, "layout", "found" and "told".
  if (lines.size() > 7) return true;
  // One of these words is enough, so a summed record that lost lines is not taken for a bare one.
  for (const QByteArray& line : lines) {
    const QByteArray word = line.left(line.indexOf(' '));
    if (word == "sums" || word == "old" || word == "fresh" || word == "check") return true;
  }
  return false;
}
bool CheckHolds(const QByteArray& text) {
  const qsizetype at = text.startsWith("check ") ? 0 : text.indexOf("\ncheck ");
  if (at < 0) return false;
  // `at` is the line break before "check", which belongs to the summed text. For "a\ncheck ..."
  // `at` is 1, `start` is 2, and the first two bytes are summed.
  const qsizetype start = at == 0 ? 0 : at + 1;
  const qsizetype end = text.indexOf('\n', start);
  quint64 sum = 0;
  return end > start && PieceSums::FromHex(text.mid(start + 6, end - start - 6), &sum) &&
         sum == PieceSums::Of(text.constData(), start);
}

// What a damaged entry seems to say: each path that can still be read.
InPlace Seeming(const QList<QByteArray>& lines) {
  InPlace w;
  // Each path is read on its own and stays empty if its line is short, misnamed or damaged, so one
  // bad line does not cost the others.
  const auto path = [&](qsizetype line, const char* word, qsizetype field) {
    if (lines.size() <= line) return QString();
    const QList<QByteArray> fields = lines.at(line).split(' ');
    if (fields.size() <= field || fields.at(0) != word) return QString();
    const std::optional<QByteArray> p = PathField(fields.at(field));
    return p ? QFile::decodeName(*p) : QString();
  };
  w.track = path(0, "inplace", 1);
  w.newVersion = path(2, "new", 1);
  w.undo = path(3, "undo", 1);
  return w;
}

bool SameWrite(const InPlace& a, const InPlace& b) {
  // Every field that is written counts, identities and sums included.
  return InPlaceText(a, false) == InPlaceText(b, false);
}

QByteArray UndoTrailer(const InPlace& w) {
  const QByteArray text = InPlaceText(w, false);
  // The length has a fixed width and byte order, so a reader can find it from the file's end
  // without knowing where the text starts.
  QByteArray length(8, Qt::Uninitialized);
  qToLittleEndian(quint64(text.size()), length.data());
  return text + length + kTrailerMark;
}

// Reads from the end backwards. With 1400 bytes of data and a text of 900, the file is 2316 bytes:
// length and mark start at 2300, the text at 1400.
std::optional<InPlace> ReadUndoTrailer(int undo) {
  const qint64 size = FileBytes::SizeOf(undo);
  const qint64 end = 8 + kTrailerMark.size();
  QByteArray last(end, Qt::Uninitialized);
  qint64 got = 0;
  if (size < end || FileBytes::ReadAt(undo, last.data(), end, size - end, &got) != 0 || got != end ||
      !last.endsWith(kTrailerMark))
    return std::nullopt;
  const qint64 length = qint64(qFromLittleEndian<quint64>(last.constData()));
  // Checked before the buffer is allocated. A length too large for a signed number turns negative
  // and is refused as well.
  if (length <= 0 || length > kMaxEntrySize || length > size - end) return std::nullopt;
  QByteArray text(length, Qt::Uninitialized);
  if (FileBytes::ReadAt(undo, text.data(), length, size - end - length, &got) != 0 || got != length ||
      !text.endsWith('\n') || !CheckHolds(text))
    return std::nullopt;
  // Without this the split would end in an empty line, which ParseInPlace refuses as a bad "told"
  // line.
  text.chop(1);
  const std::optional<InPlace> w = ParseInPlace(text.split('\n'));
  // The data before it are as long as the record says.
  if (!w || w->sums.piece == 0 || size - end - length != w->undoOld + w->redo) return std::nullopt;
  return w;
}

}  // namespace trackfile::JournalText
