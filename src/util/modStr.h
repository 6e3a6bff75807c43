#pragma once

// Text helpers used everywhere. Rules shared by all of them: finding, replacing, comparing and
// cutting ignore letter case; positions count from 1 and 0 means "not found"; an empty needle is
// never found; cutting a text at a separator yields fields numbered from 1.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <type_traits>

namespace modStr {

// Position of the first `c` at or after `from`, or -1: Qt's vectorised search without the layers of
// QString::indexOf, which cost more than the search itself when the character is near.
inline qsizetype IndexOfChar(QStringView text, char16_t c, qsizetype from) {
  if (from < 0 || from >= text.size()) return -1;
  const char16_t* const begin = text.utf16();
  const char16_t* const hit = QtPrivate::qustrchr(text.mid(from), c);
  return hit == begin + text.size() ? -1 : hit - begin;
}

// What a regular expression's \s takes of a byte: blank, tab, line feed, vertical tab, form feed,
// carriage return.
inline bool IsRegexSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Module texts and kana tables, set once by Initialize() at start-up and read-only afterwards.
extern QString Tab;
extern QString NL;
// Keys in insertion order are kept beside the hash, since the reverse table is filled by walking them.
struct KanaTable {
  QHash<QString, QString> values;
  QStringList keys;
  bool HasKey(const QString& key) const { return values.contains(key); }
  QString Lookup(const QString& key, const QString& dflt) const { return values.value(key, dflt); }
  QString Value(const QString& key) const;  // throws std::out_of_range for a missing key
  void SetValue(const QString& key, const QString& value);
  qsizetype Count() const { return values.size(); }
};
extern const KanaTable* HiraganaToKatakanaList;
extern const KanaTable* KatakanaToHiraganaList;

void Initialize();

// Raised when a regular expression does not compile; carries the engine's message.
class RegExPatternError : public std::runtime_error {
 public:
  RegExPatternError(const QString& pattern, const QString& message);
  QString pattern;
  QString message;
};

// --- cutting and testing ---
QString Between(const QString& text, const QString& startMarker, const QString& endMarker, qint64 n = 1);
bool Contains(const QString& text, const QString& needle);
bool StartsWith(const QString& text, const QString& prefix);
bool EndsWith(const QString& text, const QString& suffix);
QStringList Split(const QString& text, const QString& separator, qint64 limit = 0);
QString GetRestData(const QString& text, const QString& separator, qint64 count);
QString GetFirstLine(const QString& text);
QString GetURLQuery(const QString& address, const QString& name);
QString RecursiveReplaceAll(const QString& text, const QString& find, const QString& replacement);
QString SuperTrim(const QString& text);
QString RemoveTabReturn(const QString& text);
// The same for a piece of a text: always one copy, without them.
QString RemoveTabReturn(QStringView text);
QStringList ArrayReverse(const QStringList& list);
QString BooleanToStr(bool value);
bool StrToBoolean(const QString& text);

// Field k (from 1) of the text cut at the separator; empty when k is out of range.
QString NthField(const QString& text, const QString& separator, qint64 k);
// Every occurrence replaced in one pass from the left, letter case ignored.
QString ReplaceAll(const QString& text, const QString& find, const QString& replacement);
// Position (from 1) of the first occurrence at or after `start` (from 1); 0 when absent.
qint64 InStr(const QString& text, const QString& needle, qint64 start = 1);

// The same cuts on views into a text, so that a page is read without copying it: positions count from
// 0 and -1 means "not found"; the cuts return views into `text`.
qsizetype IndexOfCI(QStringView text, QStringView needle, qsizetype from = 0);
QStringView BetweenView(QStringView text, QStringView startMarker, QStringView endMarker, qint64 n = 1);
QStringView NthFieldView(QStringView text, QStringView separator, qint64 k);
// What follows the count-th separator (the whole text for a count below 1); empty when there are fewer.
QStringView RestView(QStringView text, QStringView separator, qint64 count);
// The text before the last separator; a null view when it holds none.
QStringView BeforeLast(QStringView text, QStringView separator);
// Calls `row` with each field of the text cut at the separator, in order.
template <typename Row>
void ForEachField(QStringView text, QStringView separator, Row row) {
  qsizetype from = 0;
  if (!separator.isEmpty())
    for (qsizetype at = IndexOfCI(text, separator, 0); at >= 0; at = IndexOfCI(text, separator, from)) {
      row(text.mid(from, at - from));
      from = at + separator.size();
    }
  row(text.mid(from));
}

// --- message placeholders: "%0", "%1", ... filled in ascending order ---
QString Params(const QString& templ, const QStringList& values);
inline QString ParamText(const QString& v) {
  return v;
}
inline QString ParamText(const char* v) {
  return QString::fromUtf8(v);
}
template <typename T>
requires std::is_arithmetic_v<T> QString ParamText(T v) {
  if constexpr (std::is_floating_point_v<T>)
    return QString::number(v, 'g', 7);
  else
    return QString::number(static_cast<qint64>(v));
}
template <typename... Args>
QString Params(const QString& templ, const Args&... values) {
  return Params(templ, QStringList{ParamText(values)...});
}

// --- regular expressions, mark-up, references, encodings, file names ---
QStringList RegExSearch(const QString& text, const QString& pattern);
QString RegExSearch(const QString& text, const QString& pattern, qint64 group);
QString RegExReplace(const QString& text, const QString& pattern, const QString& replacement);
QString RemoveHTMLTags(QString text);
QString RemoveBetween(const QString& text, const QString& startPattern, const QString& endPattern);
QString DecodeHTMLCharRef(const QString& text);
QString DecodeHTMLCharRef(QString&& text);  // decoded in the text's own room where it can be
// The same, numeric references first (a decoded one read again with what surrounds it), then the named
// ones: the reference DecodeHTMLCharRef's one pass is held to.
QString DecodeHTMLCharRefStepwise(const QString& text);
// DecodeHTMLCharRef on units in place, where its one pass may be used: their new count, or -1 where a
// numeric reference yields a unit that may make a further reference (the units then partly decoded).
qsizetype DecodeHTMLCharRefInPlace(QChar* units, qsizetype size);
QString DecodeHTMLCharRef(const QByteArray& bytesWithoutEncoding);
// Bytes that carry no encoding are taken as UTF-8; bytes in a named encoding are converted.
QString UTF8(const QByteArray& bytes);
QString UTF8(const QByteArray& bytes, const char* encoding);
QString ValidateAsFileName(const QString& name, const QString& extension);

// --- Japanese conversions ---
QString Alphabet2BytesTo1Byte(const QString& text);
bool ContainsTwoBytesChar(const QString& text);
QString ConvertEUC2UTF8(const QByteArray& bytes);
QString ConvertJIS2UTF8(const QByteArray& bytes);
QString ConvertHiraganaToKatakana(const QString& text);
QString ConvertKatakanaHalfToFull(const QString& text);
bool IsHiraganaOnly(const QString& text);
bool IsKatakanaOnly(const QString& text);

}  // namespace modStr
