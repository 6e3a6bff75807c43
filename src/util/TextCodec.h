#pragma once

// The one place that turns bytes into text and back for the encodings the lyrics sites use.
// Names are ICU converter names or aliases; the constants below name the ones the program relies on.

#include <QByteArray>
#include <QString>

namespace TextCodec {

// Windows code page 932: what the program means by "Shift_JIS".
inline constexpr const char* kShiftJIS = "ibm-943_P15A-2003";
// Shift_JIS without Microsoft's extensions, for the one site that needs it.
inline constexpr const char* kShiftJISStrict = "ibm-943_P130-1999";
inline constexpr const char* kEUCJP = "EUC-JP";
inline constexpr const char* kLatin1 = "ISO-8859-1";
inline constexpr const char* kUTF8 = "UTF-8";
inline constexpr const char* kWindows1252 = "windows-1252";

// Bytes that are not valid in the encoding become U+FFFD. An unknown encoding name throws
// std::invalid_argument.
QString Decode(const QByteArray& bytes, const char* encoding);
// Decode, a piece at a time: `stop` sees each newly decoded piece in order, and the first true answer
// ends the work with `*stopped` set and a null text. Otherwise the same text as Decode.
QString DecodeUnless(const QByteArray& bytes, const char* encoding, bool (*stop)(QStringView piece), bool* stopped);
// Reads what the first Decode from `encoding` (kShiftJIS or kEUCJP; others have nothing to read), and
// for kEUCJP the first DecodeEUCJPThroughCP932, would otherwise read on its way. Safe from any thread:
// a Decode meanwhile waits for it.
void Prepare(const char* encoding);
// Characters the encoding cannot hold become "?".
QByteArray Encode(const QString& text, const char* encoding);
// EUC-JP bytes kept to what code page 932 holds: each character it cannot hold becomes "?", every other
// is what the code page reads back for it. The text of Decode(Encode(Decode(bytes, kEUCJP), kShiftJIS),
// kShiftJIS), read in one pass.
QString DecodeEUCJPThroughCP932(const QByteArray& bytes);

// The encoding a charset name (a page's declaration, an answer's Content-Type) stands for, as a name
// Decode takes: the program's own constant for Shift_JIS, EUC-JP, UTF-8 and ISO-2022-JP, windows-1252 for ISO-8859-1
// and US-ASCII (as web browsers read them), else the converter's name for any encoding it knows that reads ASCII as
// ASCII, so that a page's markup stays markup. nullptr for any other name, or none.
const char* ForCharsetName(const QString& name);

inline constexpr const char* kISO2022JP = "ISO-2022-JP";
// The Japanese encoding the bytes are most likely written in (kUTF8, kShiftJIS, kEUCJP or kISO2022JP);
// nullptr when they cannot tell: plain ASCII, or bytes that fit none of them.
const char* GuessJapanese(const QByteArray& bytes);
// Decode in the encoding GuessJapanese names, or in `otherwise` when it names none. Bytes that the guess
// takes for EUC-JP by the kana they hold are read once, the guess and the text in one pass.
QString DecodeGuessingJapanese(const QByteArray& bytes, const char* otherwise);

}  // namespace TextCodec
