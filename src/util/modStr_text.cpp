// Cutting, testing and joining texts. Every comparison ignores letter case.

#include "util/modStr.h"

namespace modStr {

namespace {
constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// The fields of `text` cut at `sep`, as views into the text.
QList<QStringView> Fields(QStringView text, QStringView sep) {
  QList<QStringView> out;
  if (sep.isEmpty()) {
    out.append(text);
    return out;
  }
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(sep, from, CI);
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

QString NthField(const QString& text, const QString& separator, qint64 k) {
  if (k < 1) return QString();
  if (separator.isEmpty()) return k == 1 ? text : QString();
  qsizetype from = 0;
  for (qint64 i = 1; i < k; ++i) {
    const qsizetype at = text.indexOf(separator, from, CI);
    if (at < 0) return QString();
    from = at + separator.size();
  }
  const qsizetype end = text.indexOf(separator, from, CI);
  return end < 0 ? text.mid(from) : text.mid(from, end - from);
}

qint64 CountFields(const QString& text, const QString& separator) {
  if (separator.isEmpty()) return 1;
  return text.count(separator, CI) + 1;
}

QString ReplaceAll(const QString& text, const QString& find, const QString& replacement) {
  if (find.isEmpty()) return text;
  QString out = text;
  return out.replace(find, replacement, CI);
}

qint64 InStr(const QString& text, const QString& needle, qint64 start) {
  if (needle.isEmpty() || start < 1) return 0;
  const qsizetype at = text.indexOf(needle, start - 1, CI);
  return at < 0 ? 0 : at + 1;
}

QString Between(const QString& text, const QString& startMarker, const QString& endMarker, qint64 n) {
  return NthField(NthField(text, startMarker, n + 1), endMarker, 1);
}

bool Contains(const QString& text, const QString& needle) {
  return !needle.isEmpty() && text.contains(needle, CI);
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
  QString out = text;
  // A replacement that holds the find text would never converge: one pass is all it gets.
  if (replacement.contains(find, CI)) return out.replace(find, replacement, CI);
  while (out.contains(find, CI)) out.replace(find, replacement, CI);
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
  QString out;
  out.reserve(text.size());
  for (const QChar c : text)
    if (c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) out += c;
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
