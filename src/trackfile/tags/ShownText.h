#pragma once

// Text stored without a word on its encoding (an ID3v1 tag, an ID3v2 frame said to be Latin-1 that
// holds other bytes, a Lyrics3v2 block), as the user's player showed it: carried into a tag that names
// its encoding (an ID3v2 frame in UTF-8, a comment block), it must read as it did, never as other
// characters.

#include <QByteArray>
#include <QString>
#include <optional>

namespace trackfile::ShownText {

// The text the bytes stand for where that is sure: ASCII as it is, valid UTF-8 as UTF-8, else the
// Japanese encoding the program's own guess finds them in (the one the lyrics pages are read by), when
// the whole decodes cleanly, every character it reads is one a Japanese text holds, some are kana and
// every kanji is a common one (of the JIS table's first level). Nothing otherwise (Western, Cyrillic or
// Korean text in a code page, Japanese of kanji alone, or bytes no encoding explains).
std::optional<QString> Sure(const QByteArray& bytes);

// The text where it is sure, else the bytes read as Latin-1, as most readers read such a tag.
QString AsShown(const QByteArray& bytes);

}  // namespace trackfile::ShownText
