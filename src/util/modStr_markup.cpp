// Regular expressions, mark-up removal, character references, encodings and file names.

#include <QRegularExpression>
#include <algorithm>

#include "util/TextCodec.h"
#include "util/modStr.h"

namespace modStr {

RegExPatternError::RegExPatternError(const QString& p, const QString& m)
    : std::runtime_error(QStringLiteral("%1 (pattern: %2)").arg(m, p).toStdString()), pattern(p), message(m) {}

namespace {

// Each helper has its own line-end convention; PCRE2 takes it as a leading verb.
enum class LineEnds { AnyCrLf, LfOnly };

// Parsers call the helpers with the same constant patterns over and over; compiling once keeps a
// page parse cheap. Single-threaded, bounded.
const QRegularExpression& Compiled(const QString& pattern, LineEnds ends, bool dotAll) {
  struct Key {
    QString pattern;
    int flags;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return qHash(k.pattern) ^ size_t(k.flags); }
  };
  static std::unordered_map<Key, QRegularExpression, KeyHash> cache;
  const Key key{pattern, (ends == LineEnds::LfOnly ? 1 : 0) | (dotAll ? 2 : 0)};
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  QRegularExpression::PatternOptions opts =
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption;
  if (dotAll) opts |= QRegularExpression::DotMatchesEverythingOption;
  const QString verb = ends == LineEnds::LfOnly ? QStringLiteral("(*LF)") : QStringLiteral("(*ANYCRLF)");
  QRegularExpression re(verb + pattern, opts);
  if (!re.isValid()) throw RegExPatternError(pattern, re.errorString());
  re.optimize();
  if (cache.size() > 512) cache.clear();
  return cache.emplace(key, std::move(re)).first->second;
}

// "$n" and "\n" stand for group n; everything else is copied.
QString ExpandReplacement(const QString& replacement, const QRegularExpressionMatch& m) {
  QString out;
  for (qsizetype i = 0; i < replacement.size(); ++i) {
    const QChar c = replacement[i];
    if ((c == QLatin1Char('$') || c == QLatin1Char('\\')) && i + 1 < replacement.size() &&
        replacement[i + 1].isDigit() && replacement[i + 1].unicode() < 128) {
      out += m.captured(replacement[i + 1].unicode() - '0');
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

QString ReplaceEvery(const QString& text, const QRegularExpression& re, const QString& replacement, bool expand) {
  QString out;
  qsizetype last = 0;
  bool any = false;
  for (auto it = re.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    any = true;
    out += QStringView(text).mid(last, m.capturedStart() - last);
    out += expand ? ExpandReplacement(replacement, m) : replacement;
    last = m.capturedEnd();
  }
  if (!any) return text;
  out += QStringView(text).mid(last);
  return out;
}

}  // namespace

QStringList RegExSearch(const QString& text, const QString& pattern) {
  const QRegularExpression& re = Compiled(pattern, LineEnds::AnyCrLf, false);
  QStringList out{QString()};
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return out;
  for (int i = 1; i <= re.captureCount(); ++i) out.append(m.captured(i));
  return out;
}

QString RegExSearch(const QString& text, const QString& pattern, qint64 group) {
  const QStringList groups = RegExSearch(text, pattern);
  if (group < 0 || groups.size() - 1 < group) return QString();
  return groups[group];
}

QString RegExReplace(const QString& text, const QString& pattern, const QString& replacement) {
  return ReplaceEvery(text, Compiled(pattern, LineEnds::LfOnly, false), replacement, true);
}

QString RemoveHTMLTags(QString text) {
  // Same result as removing "<!--.*?-->" and then "<.+?>" (dot matching line ends), in one linear pass
  // each, in place: the text only shrinks, so what is kept is written behind what is still to be read.
  auto strip = [](QString& in, QStringView open, QStringView close, qsizetype minInner) {
    // One-character markers go to the character search, which is much faster than the text search.
    auto find = [&in](QStringView s, qsizetype at) {
      // A longer marker is looked for by its first character, then compared.
      for (qsizetype i = IndexOfChar(in, s[0].unicode(), at); i >= 0; i = IndexOfChar(in, s[0].unicode(), i + 1))
        if (i + s.size() <= in.size() && std::equal(s.begin(), s.end(), in.constData() + i)) return i;
      return qsizetype(-1);
    };
    QChar* base = nullptr;
    QChar* w = nullptr;
    qsizetype from = 0;
    for (;;) {
      const qsizetype b = find(open, from);
      if (b < 0) break;
      const qsizetype e = find(close, b + open.size() + minInner);
      if (e < 0) break;  // no later start can find an end either
      if (!base) {
        base = in.data();
        w = base + from;
      }
      w = std::copy(base + from, base + b, w);
      from = e + close.size();
    }
    if (!base) return;
    w = std::copy(base + from, base + in.size(), w);
    in.truncate(w - base);
  };
  strip(text, u"<!--", u"-->", 0);
  strip(text, u"<", u">", 1);
  return text;
}

QString RemoveBetween(const QString& text, const QString& startPattern, const QString& endPattern) {
  const QRegularExpression& re = Compiled(startPattern + QStringLiteral(".*?") + endPattern, LineEnds::AnyCrLf, true);
  const QString out = ReplaceEvery(text, re, QStringLiteral(" "), false);
  return out.isEmpty() ? text : out;
}

namespace {
bool IsAsciiDigit(QChar c) {
  return c.unicode() >= '0' && c.unicode() <= '9';
}
bool IsHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return IsAsciiDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Length of the numeric reference "&#(\d{1,5}|x[\da-fA-F]{1,4});" at `at`, or 0; `cp` receives its value.
qsizetype NumericRefAt(QStringView s, qsizetype at, char32_t& cp) {
  if (at + 3 >= s.size() || s[at] != QLatin1Char('&') || s[at + 1] != QLatin1Char('#')) return 0;
  qsizetype i = at + 2;
  const bool hex = s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X');
  if (hex) ++i;
  const qsizetype digitsFrom = i;
  const qsizetype maxDigits = hex ? 4 : 5;
  char32_t v = 0;
  while (i < s.size() && i - digitsFrom < maxDigits && (hex ? IsHexDigit(s[i]) : IsAsciiDigit(s[i]))) {
    const char16_t u = s[i].unicode();
    v = v * (hex ? 16 : 10) + (u <= '9' ? u - '0' : (u | 0x20) - 'a' + 10);
    ++i;
  }
  if (i == digitsFrom || i >= s.size() || s[i] != QLatin1Char(';')) return 0;
  cp = v;
  return i + 1 - at;
}

// Writes the units of a decoded code point at `to`; returns how many.
qsizetype CodePointUnits(char32_t cp, QChar* to) {
  // No character for 0 or a lone surrogate: the replacement character says something was there.
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp > 0xFFFF) {
    to[0] = QChar(QChar::highSurrogate(cp));
    to[1] = QChar(QChar::lowSurrogate(cp));
    return 2;
  }
  to[0] = QChar(char16_t(cp));
  return 1;
}

void AppendCodePoint(QString& out, char32_t cp) {
  QChar units[2];
  out.append(units, CodePointUnits(cp, units));
}

struct NamedRef {
  QLatin1StringView name;  // without "&" and ";"
  char16_t ch;
};
constexpr NamedRef kNamedRefs[] = {
    {QLatin1StringView("nbsp"), u' '},        {QLatin1StringView("quot"), u'"'},
    {QLatin1StringView("ldquo"), u'\u201C'},  {QLatin1StringView("rdquo"), u'\u201D'},
    {QLatin1StringView("gt"), u'>'},          {QLatin1StringView("lt"), u'<'},
    {QLatin1StringView("copy"), u'\u00A9'},   {QLatin1StringView("hellip"), u'\u2026'},
    {QLatin1StringView("spades"), u'\u2660'}, {QLatin1StringView("clubs"), u'\u2663'},
    {QLatin1StringView("hearts"), u'\u2665'}, {QLatin1StringView("diams"), u'\u2666'},
    {QLatin1StringView("rarr"), u'\u2192'},   {QLatin1StringView("larr"), u'\u2190'},
    {QLatin1StringView("amp"), u'&'},
};

// The named reference at `at`, a table entry, or none. A name holds no ";", so only the names as long as
// what lies before the first ";" may match, and at most one does.
const NamedRef* NamedRefAt(QStringView s, qsizetype at) {
  constexpr qsizetype kLongest = 6;
  qsizetype semicolon = at + 1;
  while (semicolon < s.size() && semicolon <= at + kLongest + 1 && s[semicolon] != QLatin1Char(';')) ++semicolon;
  const qsizetype n = semicolon - at - 1;
  if (semicolon >= s.size() || n > kLongest) return nullptr;
  // Names are lower-case ASCII: an ASCII unit folds as its letter does; any other goes to the library's
  // compare, as a letter beyond ASCII may fold to one of them.
  const QStringView name = s.mid(at + 1, n);
  const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
  for (const NamedRef& r : kNamedRefs) {
    if (r.name.size() != n) continue;
    if (ascii ? std::equal(name.begin(), name.end(), r.name.begin(),
                           [](QChar c, char l) { return (c.unicode() | 0x20) == l; })
              : name.compare(r.name, Qt::CaseInsensitive) == 0)
      return &r;
  }
  return nullptr;
}

QString DecodeNumericRefs(const QString& text) {
  // Replacing the leftmost reference and searching again from the start, done in linear time: a match
  // that a decoded character helps form starts at most 7 characters before it, and nothing further
  // left can change, so only the tail of the output is looked at again after each decoding.
  qsizetype firstRef = text.indexOf(u'&');
  while (firstRef >= 0 && (firstRef + 1 >= text.size() || text[firstRef + 1] != u'#'))
    firstRef = text.indexOf(u'&', firstRef + 1);
  if (firstRef < 0) return text;
  QString out;
  out.reserve(text.size());
  const QStringView in(text);
  qsizetype i = 0;
  QString window;
  auto decodedAgain = [&]() {
    const qsizetype tail = std::min<qsizetype>(7, out.size());
    window = QStringView(out).right(tail) + in.mid(i, 8);
    for (qsizetype o = 0; o < tail; ++o) {
      char32_t cp = 0;
      const qsizetype len = NumericRefAt(window, o, cp);
      if (len == 0) continue;
      out.truncate(out.size() - tail + o);
      i += std::max<qsizetype>(0, len - (tail - o));
      AppendCodePoint(out, cp);
      return true;
    }
    return false;
  };
  for (;;) {
    const qsizetype amp = in.indexOf(u'&', i);
    if (amp < 0) break;
    out += in.mid(i, amp - i);
    i = amp;
    char32_t cp = 0;
    if (const qsizetype len = NumericRefAt(in, i, cp)) {
      i += len;
      AppendCodePoint(out, cp);
      // Only a character that can be part of a reference can form a new one.
      const bool mayForm = cp == '&' || cp == '#' || cp == ';' || cp == 'x' || cp == 'X' ||
                           (cp < 128 && IsHexDigit(QChar(char16_t(cp))));
      if (mayForm)
        while (decodedAgain()) {
        }
    } else {
      out += in[i];
      ++i;
    }
  }
  out += in.mid(i);
  return out;
}

QString DecodeNamedRefs(const QString& text) {
  // The named references cannot form one another (none of them yields a letter, and "&amp;" comes
  // last), so one pass trying them in order at each "&" equals replacing them one after the other.
  const qsizetype first = text.indexOf(u'&');
  if (first < 0) return text;
  QString out;
  out.reserve(text.size());
  const QStringView in(text);
  qsizetype i = 0;
  for (qsizetype amp = first; amp >= 0; amp = in.indexOf(u'&', i)) {
    out += in.mid(i, amp - i);
    if (const NamedRef* r = NamedRefAt(in, amp)) {
      out += QChar(r->ch);
      i = amp + r->name.size() + 2;
    } else {
      out += QLatin1Char('&');
      i = amp + 1;
    }
  }
  out += in.mid(i);
  return out;
}

// Whether a numeric reference's character may take part in a further reference once decoded: an ASCII
// one, or one whose case folds to ASCII, which a name compared with case ignored may take in.
bool IsReferenceUnit(char32_t cp) {
  return cp < 0x80 || (cp <= 0xFFFF && QChar::toCaseFolded(char16_t(cp)) < 0x80);
}

// Whether a numeric reference yields a unit of a further reference.
bool YieldsReferenceUnit(QStringView s) {
  for (qsizetype amp = IndexOfChar(s, u'&', 0); amp >= 0; amp = IndexOfChar(s, u'&', amp + 1)) {
    char32_t cp = 0;
    if (NumericRefAt(s, amp, cp) && IsReferenceUnit(cp)) return true;
  }
  return false;
}

// Both passes in one, in place: where no numeric reference yields a unit of another reference, the named
// pass reads the same references in the text as it does in what the numeric pass leaves. A reference is
// never shorter than what it yields, so what is written never passes what is still to be read. With
// `check`, -1 at the first numeric reference that yields such a unit, what was decoded before it left.
qsizetype DecodeRefsInPlace(QChar* d, qsizetype size, bool check = false) {
  const QStringView in(d, size);
  qsizetype r = IndexOfChar(in, u'&', 0);
  if (r < 0) return size;
  qsizetype w = r;
  while (r < size) {
    char32_t cp = 0;
    if (const qsizetype len = NumericRefAt(in, r, cp)) {
      if (check && IsReferenceUnit(cp)) return -1;
      r += len;
      w += CodePointUnits(cp, d + w);
    } else if (const NamedRef* named = NamedRefAt(in, r)) {
      r += named->name.size() + 2;
      d[w++] = QChar(named->ch);
    } else {
      d[w++] = d[r++];
    }
    // The run up to the next reference moves as one.
    qsizetype next = IndexOfChar(in, u'&', r);
    if (next < 0) next = size;
    if (w != r) std::copy(d + r, d + next, d + w);
    w += next - r;
    r = next;
  }
  return w;
}
}  // namespace

qsizetype DecodeHTMLCharRefInPlace(QChar* units, qsizetype size) {
  return DecodeRefsInPlace(units, size, true);
}

QString DecodeHTMLCharRefStepwise(const QString& text) {
  return DecodeNamedRefs(DecodeNumericRefs(text));
}

QString DecodeHTMLCharRef(const QString& text) {
  if (!text.contains(u'&')) return text;
  return DecodeHTMLCharRef(QString(text));
}

QString DecodeHTMLCharRef(QString&& text) {
  if (!text.contains(u'&')) return std::move(text);
  if (YieldsReferenceUnit(text)) return DecodeHTMLCharRefStepwise(text);
  QString out = std::move(text);
  out.truncate(DecodeRefsInPlace(out.data(), out.size()));
  return out;
}

QString DecodeHTMLCharRef(const QByteArray& bytesWithoutEncoding) {
  return DecodeHTMLCharRef(UTF8(bytesWithoutEncoding));
}

QString UTF8(const QByteArray& bytes) {
  return QString::fromUtf8(bytes);
}

QString UTF8(const QByteArray& bytes, const char* encoding) {
  return TextCodec::Decode(bytes, encoding);
}

QString ValidateAsFileName(const QString& name, const QString& extension) {
  const qint64 limit = extension.isEmpty() ? 255 : 254 - extension.toUcs4().size();
  QString n;
  n.reserve(name.size());
  // Control characters (NUL included) have no place in a file name.
  for (const QChar c : name)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F) n += c;
  n = n.trimmed();
  const QString ext = extension.trimmed();
  for (const char16_t bad : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
    n.replace(QChar(bad), QLatin1Char('_'));

  qint64 bytes = n.toUtf8().size();
  while (bytes > limit && !n.isEmpty()) {
    qsizetype cut = 1;
    if (n.size() >= 2 && n.back().isLowSurrogate() && n[n.size() - 2].isHighSurrogate()) cut = 2;
    bytes -= QStringView(n).right(cut).toUtf8().size();
    n.chop(cut);
  }
  bool dotsOnly = true;
  for (const QChar c : n)
    if (c != QLatin1Char('.')) dotsOnly = false;
  if (n.isEmpty() || dotsOnly) n = QStringLiteral("Untitled");
  return ext.isEmpty() ? n : n + QLatin1Char('.') + ext;
}

}  // namespace modStr
