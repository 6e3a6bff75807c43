/*
 * Decodes the contents of ID3v2 frames, finds the ones that hold lyrics and builds a new lyrics
 * frame. Contents undoes what a frame's flags did to its data; Strings then splits the data by the
 * encoding its first byte names, and UserText and LanguageText give the pieces their roles.
 * FindLyrics runs these over the frames of a parsed tag and returns indexes into its frame list,
 * so its result holds for that tag alone. That result can go to LyricsFrame, which takes language,
 * description and encoding from it.
 */
#include "trackfile/tags/Id3v2Frames.h"

#include <QtEndian>
#include <algorithm>

namespace trackfile::Id3v2Frames {

namespace {

quint32 Be32(const QByteArray& b, qsizetype at) {
  return qFromBigEndian<quint32>(b.constData() + at);
}

// Seven bits count in each byte: 00 00 02 01 is 257. A set top bit is masked off, not refused.
quint32 SyncSafe32(const QByteArray& b, qsizetype at) {
  quint32 v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 7) | (quint8(b.at(at + i)) & 0x7f);
  return v;
}

bool Wide(int encoding) {
  return encoding == 1 || encoding == 2;
}

// One string of UTF-16: with its byte-order mark, or little-endian without one (big-endian for encoding
// 2); an odd last byte is a character's low byte.
QString Utf16(QByteArray bytes, int encoding) {
  bool big = encoding == 2;
  // A mark is looked for in encoding 1 alone; in encoding 2 it would stay in the text as a
  // character.
  if (encoding == 1 && bytes.size() >= 2) {
    const quint8 a = quint8(bytes.at(0)), b = quint8(bytes.at(1));
    if ((a == 0xff && b == 0xfe) || (a == 0xfe && b == 0xff)) {
      big = a == 0xfe;
      bytes.remove(0, 2);
    }
  }
  // The missing high byte is added as zero, after the odd byte in little-endian and before it in
  // big-endian, so a lone 41 reads as "A" either way.
  if (bytes.size() % 2) bytes.insert(big ? bytes.size() - 1 : bytes.size(), '\0');
  QString out(bytes.size() / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < out.size(); ++i) {
    const quint8 hi = quint8(bytes.at(2 * i + (big ? 0 : 1))), lo = quint8(bytes.at(2 * i + (big ? 1 : 0)));
    out[i] = QChar(char16_t(hi << 8 | lo));
  }
  return out;
}

// Where the string from `pos` on ends: its terminator, a zero of the encoding's width; -1 for none.
qsizetype Terminator(const QByteArray& data, qsizetype pos, qsizetype unit) {
  // Steps in whole characters from `pos`, so zeros of two neighbours are not taken for a
  // terminator: in little-endian 41 00 00 01, the middle pair belongs to two characters.
  for (qsizetype i = pos; i + unit <= data.size(); i += unit)
    if (data.at(i) == '\0' && (unit == 1 || data.at(i + 1) == '\0')) return i;
  return -1;
}

// An encoding number outside 0 to 3 is read as Latin-1, matching the one-byte terminator it gets.
QString Decoded(const QByteArray& bytes, int encoding) {
  if (Wide(encoding)) return Utf16(bytes, encoding);
  if (encoding == 3) return QString::fromUtf8(bytes);
  return QString::fromLatin1(bytes);
}

}  // namespace

std::optional<QByteArray> Contents(const Id3v2Splice::RawTag& tag, const Id3v2Splice::RawFrame& frame) {
  // An ID3v2.2 header is six bytes long and has no flags, so there is nothing to undo.
  if (tag.major == 2) return tag.bytes.mid(frame.offset + 6, frame.size - 6);
  const QByteArray whole = tag.Frame(frame);
  const quint8 flags = quint8(whole.at(9));
  QByteArray data = whole.mid(Id3v2Splice::kHeaderSize);
  if (tag.major == 3) {
    const bool compressed = flags & 0x80;
    if (flags & 0x40) return std::nullopt;  // encrypted
    // ID3v2.3 puts the unpacked size (4 bytes) before the group byte.
    qsizetype skip = (compressed ? 4 : 0) + ((flags & 0x20) ? 1 : 0);
    if (data.size() < skip) return std::nullopt;
    if (!compressed) return data.mid(skip);
    // qUncompress expects the unpacked size, big-endian, in front of the zlib data. ID3v2.3 stores
    // it in that form, so it stays and the group byte behind it is left out.
    QByteArray packed = data.left(4) + data.mid(skip);
    QByteArray out = qUncompress(packed);
    // An empty result means failure unless the frame declared a size of zero.
    if (out.isEmpty() && Be32(data, 0) != 0) return std::nullopt;
    return out;
  }
  // ID3v2.4 uses other bits than ID3v2.3 and puts the group byte before the length. The
  // unsynchronisation bit needs no handling, because Parse has already decoded such frames and
  // cleared it.
  if (flags & 0x04) return std::nullopt;  // encrypted
  const qsizetype group = (flags & 0x40) ? 1 : 0, length = (flags & 0x01) ? 4 : 0;
  if (data.size() < group + length) return std::nullopt;
  if (!(flags & 0x08)) return data.mid(group + length);
  if (!length) return std::nullopt;
  QByteArray packed(4, '\0');
  // The length is syncsafe here, so it is rewritten as the plain number qUncompress expects: 00 00
  // 02 01 becomes 00 00 01 01.
  qToBigEndian<quint32>(SyncSafe32(data, group), packed.data());
  QByteArray out = qUncompress(packed + data.mid(group + length));
  if (out.isEmpty()) return std::nullopt;
  return out;
}

QStringList Strings(const QByteArray& data, qsizetype from, int encoding, int count, qsizetype* end) {
  QStringList out;
  const qsizetype unit = Wide(encoding) ? 2 : 1;
  qsizetype pos = from;
  while (pos < data.size() && (count < 0 || out.size() < count)) {
    // The last string wanted is not searched for a terminator, so zeros inside it stay part of its
    // text.
    const qsizetype stop = count >= 0 && out.size() + 1 == count ? -1 : Terminator(data, pos, unit);
    if (stop >= 0) {
      out.append(Decoded(data.mid(pos, stop - pos), encoding));
      pos = stop + unit;
      continue;
    }
    // The rest is the last string: without its terminator, or a stray byte of one.
    QString last = Decoded(data.mid(pos), encoding);
    while (last.endsWith(QChar(u'\0'))) last.chop(1);
    // Trailing zeros are gone by now, including half a UTF-16 terminator, which Utf16 has filled
    // up to a zero character.
    out.append(last);
    pos = data.size();
  }
  // Zeros after the last value (ID3v2.3 and before padded values so) are no values.
  while (count < 0 && out.size() > 1 && out.last().isEmpty()) out.removeLast();
  if (end) *end = pos;
  return out;
}

QStringList TextValues(const QByteArray& contents) {
  if (contents.isEmpty()) return {};
  return Strings(contents, 1, quint8(contents.at(0)));
}

std::optional<Described> UserText(const QByteArray& contents) {
  if (contents.isEmpty()) return std::nullopt;
  const QStringList all = Strings(contents, 1, quint8(contents.at(0)));
  // Contents of just the encoding byte give an empty description and text, not nothing.
  return Described{QByteArray(), all.value(0), all.mid(1).join(u'\n')};
}

std::optional<Described> LanguageText(const QByteArray& contents) {
  // One encoding byte and three of language come first; four bytes alone are valid and give empty
  // strings.
  if (contents.size() < 4) return std::nullopt;
  const int encoding = quint8(contents.at(0));
  const QStringList parts = Strings(contents, 4, encoding, 2);
  return Described{contents.mid(1, 3), parts.value(0), parts.value(1)};
}

Lyrics FindLyrics(const Id3v2Splice::RawTag& tag) {
  Lyrics out;
  const QByteArray lyricsId = tag.major == 2 ? "ULT" : "USLT", userId = tag.major == 2 ? "TXX" : "TXXX";
  // User text frames wait here until all frames are seen, so that a lyrics frame wins even when it
  // comes after them.
  QList<qsizetype> users;
  for (qsizetype i = 0; i < tag.frames.size(); ++i) {
    const Id3v2Splice::RawFrame& f = tag.frames[i];
    if (f.id != lyricsId && f.id != userId) continue;
    const std::optional<QByteArray> contents = Contents(tag, f);
    // A frame that cannot be read is left out of both `frame` and `others`, so a write that
    // follows them keeps it.
    if (!contents || contents->isEmpty()) continue;
    if (f.id == userId) {
      const std::optional<Described> user = UserText(*contents);
      const QString what = user ? user->description.toUpper() : QString();
      if (what == u"LYRICS" || what == u"UNSYNCEDLYRICS") users.append(i);
      continue;
    }
    const std::optional<Described> words = LanguageText(*contents);
    if (!words) continue;
    if (out.frame < 0) {
      out.frame = i;
      out.text = words->text;
      out.language = words->language;
      out.description = words->description;
      out.encoding = quint8(contents->at(0));
    } else {
      // Readers show every lyrics frame, of whatever language ("XXX", "xxx", blanks) or description.
      out.others.append(i);
    }
  }
  for (const qsizetype i : users) {
    if (out.frame >= 0) {
      out.others.append(i);
      continue;
    }
    out.frame = i;
    // The first loop has already read this frame, so both optionals hold a value. Language,
    // description and encoding keep their defaults.
    out.text = UserText(*Contents(tag, tag.frames[i]))->text;
  }
  // User text frames were appended after the lyrics frames. With TXXX lyrics at 0 and USLT at 2
  // and 5, `frame` is 2 and `others` goes from 5, 0 to 0, 5.
  std::sort(out.others.begin(), out.others.end());
  return out;
}

QByteArray LyricsFrame(int major, const Lyrics& like, const QString& text) {
  int encoding = like.encoding;
  // Encodings 2 and 3 came with ID3v2.4, so older tags fall back to UTF-16 with a mark.
  if (encoding < 0 || encoding > 3 || (major < 4 && encoding > 1)) encoding = major == 4 ? 3 : 1;
  // Latin-1 holds only what it can; UTF-16 the rest.
  if (encoding == 0) {
    bool latin = true;
    // One encoding byte covers both strings, so a single character past U+00FF in either, such as
    // the euro sign, moves both to Unicode.
    const QString both = text + like.description;
    for (const QChar c : both) latin = latin && c.unicode() < 0x100;
    if (!latin) encoding = major == 4 ? 3 : 1;
  }
  const auto encoded = [encoding](const QString& s) -> QByteArray {
    switch (encoding) {
      case 0: return s.toLatin1() + '\0';
      case 3: return s.toUtf8() + '\0';
      default: {
        // In encoding 1 each string carries its own mark, so description and text both get one.
        QByteArray out = encoding == 1 ? QByteArray("\xff\xfe", 2) : QByteArray();
        for (const QChar c : s) {
          const char16_t u = c.unicode();
          if (encoding == 1)
            out.append(char(u & 0xff)).append(char(u >> 8));
          else
            out.append(char(u >> 8)).append(char(u & 0xff));
        }
        return out + QByteArray(2, '\0');
      }
    }
  };
  // Has to be three bytes, since readers such as LanguageText expect the description at byte 4.
  const QByteArray language = like.language.size() == 3 ? like.language : QByteArray("XXX");
  QByteArray words = encoded(text);
  words.chop(encoding == 0 || encoding == 3 ? 1 : 2);  // the text ends the frame
  const QByteArray contents = char(encoding) + language + encoded(like.description) + words;
  // The two zero bytes are the flags: the contents are stored plain. The size leaves out the ten
  // header bytes, so UTF-8 "hi" with no description counts 1 + 3 + 1 + 2 = 7.
  return "USLT" + Id3v2Splice::FrameSize(major, contents.size()) + QByteArray(2, '\0') + contents;
}

}  // namespace trackfile::Id3v2Frames
