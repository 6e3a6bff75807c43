// Cutting, testing and joining texts. Every comparison ignores letter case.

#include <QVarLengthArray>
#include <algorithm>
#include <array>

#include "util/modStr.h"

namespace modStr {

namespace {
constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// Qt's case-insensitive search folds every character it passes, which makes it many times slower
// than an exact one. Most needles (markers of web pages) hold a character that nothing else folds
// to: ASCII punctuation and digits, kana, kanji. Such a character is looked for exactly, and the
// needle compared only where it occurs; the result is the same.
bool IsCaselessAnchor(char16_t c) {
  if (c < 0x80) return !((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
}

// Equal apart from letter case; ASCII is settled here, anything else by Qt's folding.
bool EqualCI(QStringView a, QStringView b) {
  for (qsizetype i = 0; i < a.size(); ++i) {
    const char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x == y) continue;
    if (x >= 0x80 || y >= 0x80) return a.mid(i).compare(b.mid(i), CI) == 0;
    const char16_t lx = x | 0x20;
    if (lx != (y | 0x20) || lx < u'a' || lx > u'z') return false;
  }
  return true;
}

// The fields of `text` cut at `sep`, as views into the text.
QList<QStringView> Fields(QStringView text, QStringView sep) {
  QList<QStringView> out;
  if (sep.isEmpty()) {
    out.append(text);
    return out;
  }
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = IndexOfCI(text, sep, from);
    if (at < 0) break;
    out.append(text.mid(from, at - from));
    from = at + sep.size();
  }
  out.append(text.mid(from));
  return out;
}

QString Join(const QList<QStringView>& fields, qsizetype first, const QString& sep) {
  QString out;
  for (qsizetype i = first; i < fields.size(); ++i) {
    if (i > first) out += sep;
    out += fields[i];
  }
  return out;
}
}  // namespace

namespace {
// How seldom a caseless character is expected in a page, to look for the rarest one of a needle:
// the characters of mark-up come everywhere.
int Rarity(char16_t c) {
  if (!IsCaselessAnchor(c)) return -1;
  if (c >= 0x80) return 2;
  return c == u'<' || c == u'>' || c == u'/' || c == u'"' || c == u' ' || c == u'=' ? 0 : 1;
}
}  // namespace

namespace {
// A character as an ASCII needle compares it: ASCII letters in lower case, and the two characters that
// fold to an ASCII letter (long s, Kelvin sign); 0x80 stands for every other one, which matches none.
char16_t FoldForAscii(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? c | 0x20 : c;
  if (c == 0x017F) return u's';
  if (c == 0x212A) return u'k';
  return 0x80;
}

// An ASCII needle of mark-up and letters only (no rare anchor) in a long text: Horspool's search on
// folded characters, which steps over most of the text by the needle's length instead of stopping at
// every "<" or blank.
qsizetype IndexOfAsciiCI(QStringView text, QStringView needle, qsizetype from) {
  const qsizetype m = needle.size();
  QVarLengthArray<char16_t, 64> folded(m);
  std::array<quint8, 0x81> shift;  // at most 255: a shorter step is still a safe one
  shift.fill(static_cast<quint8>(std::min<qsizetype>(m, 255)));
  for (qsizetype i = 0; i < m; ++i) {
    folded[i] = FoldForAscii(needle[i].unicode());
    if (i < m - 1) shift[folded[i]] = static_cast<quint8>(std::min<qsizetype>(m - 1 - i, 255));
  }
  const char16_t* const t = text.utf16();
  for (qsizetype start = from; start + m <= text.size();) {
    const char16_t last = FoldForAscii(t[start + m - 1]);
    if (last == folded[m - 1]) {
      qsizetype i = m - 2;
      while (i >= 0 && FoldForAscii(t[start + i]) == folded[i]) --i;
      if (i < 0) return start;
    }
    start += shift[last];
  }
  return -1;
}

bool IsAscii(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}
}  // namespace

qsizetype IndexOfCI(QStringView text, QStringView needle, qsizetype from) {
  qsizetype k = -1;
  int best = -1;
  for (qsizetype i = 0; i < needle.size() && best < 2; ++i)
    if (const int r = Rarity(needle[i].unicode()); r > best) {
      best = r;
      k = i;
    }
  if (from >= 0 && best < 1 && needle.size() >= 12 && text.size() - from >= 1024 && IsAscii(needle))
    return IndexOfAsciiCI(text, needle, from);
  if (k < 0 || from < 0) return text.indexOf(needle, from, CI);
  const QChar anchor = needle[k];
  const qsizetype lastStart = text.size() - needle.size();
  for (qsizetype a = IndexOfChar(text, anchor.unicode(), from + k); a >= 0;
       a = IndexOfChar(text, anchor.unicode(), a + 1)) {
    const qsizetype start = a - k;
    if (start > lastStart) break;
    if (EqualCI(text.mid(start, needle.size()), needle)) return start;
  }
  return -1;
}

namespace {
// The position just after the count-th separator (a non-empty one), or -1 when there are fewer.
qsizetype AfterNth(QStringView text, QStringView separator, qint64 count) {
  qsizetype from = 0;
  for (qint64 i = 0; i < count && from >= 0; ++i) {
    const qsizetype at = IndexOfCI(text, separator, from);
    from = at < 0 ? -1 : at + separator.size();
  }
  return from;
}
}  // namespace

QStringView NthFieldView(QStringView text, QStringView separator, qint64 k) {
  if (k < 1) return {};
  if (separator.isEmpty()) return k == 1 ? text : QStringView();
  const qsizetype from = AfterNth(text, separator, k - 1);
  if (from < 0) return {};
  const qsizetype end = IndexOfCI(text, separator, from);
  return end < 0 ? text.mid(from) : text.mid(from, end - from);
}

QStringView RestView(QStringView text, QStringView separator, qint64 count) {
  if (count < 1) return text;
  const qsizetype from = separator.isEmpty() ? -1 : AfterNth(text, separator, count);
  return from < 0 ? QStringView() : text.mid(from);
}

QStringView BeforeLast(QStringView text, QStringView separator) {
  qsizetype last = -1;
  if (!separator.isEmpty())
    for (qsizetype at = IndexOfCI(text, separator, 0); at >= 0; at = IndexOfCI(text, separator, at + separator.size()))
      last = at;
  return last < 0 ? QStringView() : text.left(last);
}

QStringView BetweenView(QStringView text, QStringView startMarker, QStringView endMarker, qint64 n) {
  if (n < 1 || startMarker.isEmpty() || endMarker.isEmpty())
    return NthFieldView(NthFieldView(text, startMarker, n + 1), endMarker, 1);
  // After the n-th start marker, up to the end marker, unless a start marker begins before the end
  // marker is over: the field after the n-th start marker, cut at the end marker.
  const qsizetype from = AfterNth(text, startMarker, n);
  if (from < 0) return {};
  const qsizetype end = IndexOfCI(text, endMarker, from);
  const qsizetype reach =
      end < 0 ? text.size() : std::min(text.size(), end + endMarker.size() - 1 + startMarker.size());
  const qsizetype next = IndexOfCI(text.left(reach), startMarker, from);
  const qsizetype stop = next >= 0 ? next : (end >= 0 ? end : text.size());
  return text.mid(from, stop - from);
}

QString NthField(const QString& text, const QString& separator, qint64 k) {
  if (separator.isEmpty() && k == 1) return text;  // shared, not copied
  return NthFieldView(text, separator, k).toString();
}

QString ReplaceAll(const QString& text, const QString& find, const QString& replacement) {
  if (find.isEmpty()) return text;
  qsizetype at = IndexOfCI(text, find, 0);
  if (at < 0) return text;
  QString out;
  out.reserve(text.size());
  qsizetype from = 0;
  for (; at >= 0; at = IndexOfCI(text, find, from)) {
    out += QStringView(text).mid(from, at - from);
    out += replacement;
    from = at + find.size();
  }
  out += QStringView(text).mid(from);
  return out;
}

qint64 InStr(const QString& text, const QString& needle, qint64 start) {
  if (needle.isEmpty() || start < 1) return 0;
  const qsizetype at = IndexOfCI(text, needle, start - 1);
  return at < 0 ? 0 : at + 1;
}

QString Between(const QString& text, const QString& startMarker, const QString& endMarker, qint64 n) {
  return BetweenView(text, startMarker, endMarker, n).toString();
}

bool Contains(const QString& text, const QString& needle) {
  return !needle.isEmpty() && IndexOfCI(text, needle, 0) >= 0;
}

bool StartsWith(const QString& text, const QString& prefix) {
  return !prefix.isEmpty() && text.startsWith(prefix, CI);
}

bool EndsWith(const QString& text, const QString& suffix) {
  return !suffix.isEmpty() && text.endsWith(suffix, CI);
}

QStringList Split(const QString& text, const QString& separator, qint64 limit) {
  const QList<QStringView> fields = Fields(text, separator);
  QStringList out;
  if (limit <= 0 || fields.size() <= limit) {
    for (const QStringView f : fields) out.append(f.toString());
    return out;
  }
  for (qsizetype i = 0; i < limit - 1; ++i) out.append(fields[i].toString());
  out.append(Join(fields, limit - 1, separator));
  return out;
}

QString GetRestData(const QString& text, const QString& separator, qint64 count) {
  const QList<QStringView> fields = Fields(text, separator);
  if (count >= fields.size()) return QString();
  return Join(fields, count > 0 ? count : 0, separator);
}

QString GetFirstLine(const QString& text) {
  for (const QStringView line : Fields(text, NL.isEmpty() ? QStringLiteral("\n") : NL))
    if (!line.isEmpty()) return line.toString();
  return QString();
}

QString GetURLQuery(const QString& address, const QString& name) {
  QString s = address;
  const qsizetype q = s.indexOf(QLatin1Char('?'));
  if (q >= 0) s[q] = QLatin1Char('&');
  return NthField(NthField(s, QLatin1Char('&') + name + QLatin1Char('='), 2), QStringLiteral("&"), 1);
}

QString Params(const QString& templ, const QStringList& values) {
  QString out = templ;
  for (qsizetype i = 0; i < values.size(); ++i) out.replace(QLatin1Char('%') + QString::number(i), values[i]);
  return out;
}

QString RecursiveReplaceAll(const QString& text, const QString& find, const QString& replacement) {
  if (find.isEmpty()) return text;
  // A replacement that holds the find text would never converge: one pass is all it gets.
  if (Contains(replacement, find)) return ReplaceAll(text, find, replacement);
  QString out = text;
  if (replacement.size() < find.size()) {
    // Every pass that finds something shortens the text, so this ends.
    while (Contains(out, find)) out = ReplaceAll(out, find, replacement);
    return out;
  }
  // A replacement at least as long can form the find text again where it meets its neighbours, pass
  // after pass ("aab" with "ab" -> "bbaa" grows by two characters each time). Whether that ends cannot
  // be told beforehand, so the passes get a budget far beyond what any ending case of a realistic size
  // needs; a pair that has not ended within it is treated like one whose replacement holds the find
  // text.
  const qsizetype budget = std::max<qsizetype>(qsizetype(1) << 24, 64 * text.size());
  qsizetype spent = 0;
  QString firstPass;
  while (Contains(out, find)) {
    out = ReplaceAll(out, find, replacement);
    if (firstPass.isNull()) firstPass = out;
    spent += out.size();
    if (spent > budget) return firstPass;
  }
  return out;
}

QString SuperTrim(const QString& text) {
  auto blank = [](QChar c) {
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 13 || u == 32;
  };
  qsizetype b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.mid(b, e - b);
}

QString RemoveTabReturn(const QString& text) {
  const auto removed = [](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; };
  const QChar* const begin = text.constData();
  const QChar* const end = begin + text.size();
  const QChar* const first = std::find_if(begin, end, removed);
  if (first == end) return text;  // nothing to remove: the text is shared, not copied
  // One buffer of the input's size, written in runs; it only shrinks.
  QString out(text.size(), Qt::Uninitialized);
  QChar* const w = std::remove_copy_if(first, end, std::copy(begin, first, out.data()), removed);
  out.truncate(w - out.constData());
  return out;
}

QString RemoveTabReturn(QStringView text) {
  QString out(text.size(), Qt::Uninitialized);
  QChar* const w = std::remove_copy_if(text.begin(), text.end(), out.data(),
                                       [](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; });
  out.truncate(w - out.constData());
  return out;
}

QStringList ArrayReverse(const QStringList& list) {
  QStringList out;
  out.reserve(list.size());
  for (auto it = list.crbegin(); it != list.crend(); ++it) out.append(*it);
  return out;
}

QString BooleanToStr(bool value) {
  return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool StrToBoolean(const QString& text) {
  return text.compare(QLatin1String("True"), CI) == 0;
}

}  // namespace modStr
