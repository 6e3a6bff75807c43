#include "sites/CharsetDeclaration.h"

#include <cstring>
#include <utility>

#include "util/modStr.h"

namespace CharsetDeclaration {

const QString kPattern = QStringLiteral(
    R"(<META\s+(name|http-equiv)=['"]Content-Type['"]\s+content=['"]text/html;\s*charset=(.*?)['"]\s*/?\s*>)");

namespace {

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}
bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

class Scanner {
 public:
  explicit Scanner(const QByteArray& page) : p_(page.constData()), n_(page.size()) {}

  QString Find() {
    for (const char* lt = Next(p_); lt; lt = Next(lt + 1)) {
      qsizetype valueStart = 0;
      if (!Declaration(lt - p_, valueStart)) continue;
      const qsizetype close = Closing(valueStart);
      if (close >= 0) return QString::fromLatin1(p_ + valueStart, close - valueStart);
    }
    return QString();
  }

 private:
  const char* Next(const char* from) const {
    return static_cast<const char*>(std::memchr(from, '<', size_t(p_ + n_ - from)));
  }

  // `word` (ASCII, lower case) at i, letter case ignored; i moves behind it.
  bool Word(qsizetype& i, const char* word) const {
    const qsizetype len = qsizetype(std::strlen(word));
    if (n_ - i < len) return false;
    for (qsizetype k = 0; k < len; ++k) {
      const char c = p_[i + k];
      const char lower = (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
      if (lower != word[k]) return false;
    }
    i += len;
    return true;
  }
  qsizetype Spaces(qsizetype i) const {
    while (i < n_ && modStr::IsRegexSpace(p_[i])) ++i;
    return i;
  }
  bool Quote(qsizetype& i) const {
    if (i >= n_ || !IsQuote(p_[i])) return false;
    ++i;
    return true;
  }

  // Everything up to "charset=" at `at`; `valueStart` is where the name begins.
  bool Declaration(qsizetype at, qsizetype& valueStart) const {
    qsizetype i = at;
    if (!Word(i, "<meta")) return false;
    const qsizetype afterSpaces = Spaces(i);
    if (afterSpaces == i) return false;
    i = afterSpaces;
    if (!Word(i, "name") && !Word(i, "http-equiv")) return false;
    if (!Word(i, "=") || !Quote(i) || !Word(i, "content-type") || !Quote(i)) return false;
    const qsizetype beforeContent = i;
    i = Spaces(i);
    if (i == beforeContent) return false;
    if (!Word(i, "content=") || !Quote(i) || !Word(i, "text/html;")) return false;
    i = Spaces(i);
    if (!Word(i, "charset=")) return false;
    valueStart = i;
    return true;
  }

  // A quote that the pattern's end, ['"]\s*/?\s*>, can begin at.
  bool EndsDeclaration(qsizetype q) const {
    qsizetype i = Spaces(q + 1);
    if (i < n_ && p_[i] == '/') i = Spaces(i + 1);
    return i < n_ && p_[i] == '>';
  }

  // The first quote at or behind `from`, on the same line, that ends a declaration; -1 when the line
  // ends first. A later name on the same line starts behind this one, so the last answer is reused
  // for it, and every byte is looked at once.
  qsizetype Closing(qsizetype from) {
    if (from >= scannedFrom_ && from <= scannedTo_) return found_;
    qsizetype i = from;
    found_ = -1;
    for (; i < n_ && !IsLineEnd(p_[i]); ++i) {
      if (IsQuote(p_[i]) && EndsDeclaration(i)) {
        found_ = i;
        break;
      }
    }
    scannedFrom_ = from;
    scannedTo_ = i;
    return found_;
  }

  const char* p_;
  qsizetype n_;
  qsizetype scannedFrom_ = 1;
  qsizetype scannedTo_ = 0;
  qsizetype found_ = -1;
};

}  // namespace

QString Find(const QByteArray& page) {
  if (page.isEmpty()) return QString();
  return Scanner(page).Find();
}

namespace {

// HTML's blanks.
bool IsBlank(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}
bool IsLetter(char c) {
  return Lower(c) >= 'a' && Lower(c) <= 'z';
}
// `word` (ASCII, lower case) at p, letter case ignored.
bool StartsWith(const char* p, const char* end, const char* word) {
  for (; *word; ++word, ++p)
    if (p == end || Lower(*p) != *word) return false;
  return true;
}

// The name in a content value, or in a Content-Type header, as HTML extracts it from a meta element's
// content: a null text when there is none.
QByteArray ContentCharset(const char* p, const char* end) {
  for (;;) {
    while (p != end && !StartsWith(p, end, "charset")) ++p;
    if (p == end) return QByteArray();
    p += 7;
    const char* q = p;
    while (q != end && IsBlank(*q)) ++q;
    if (q == end || *q != '=') continue;  // another "charset" may follow
    ++q;
    while (q != end && IsBlank(*q)) ++q;
    if (q == end) return QByteArray();
    if (*q == '"' || *q == '\'') {
      const char* close = static_cast<const char*>(std::memchr(q + 1, *q, size_t(end - q - 1)));
      return close ? QByteArray(q + 1, close - q - 1) : QByteArray();
    }
    const char* e = q;
    while (e != end && !IsBlank(*e) && *e != ';') ++e;
    return QByteArray(q, e - q);
  }
}

// A browser's first look at a page, before it knows the encoding: tags and comments as the bytes
// show them, and the attributes of each tag.
class Prescan {
 public:
  explicit Prescan(const QByteArray& page) : p_(page.constData()), end_(page.constData() + page.size()) {}

  // The name the first meta element declaring one gives; a null text when none does before the body.
  QByteArray Declared() {
    while (const char* lt = static_cast<const char*>(std::memchr(p_, '<', size_t(end_ - p_)))) {
      p_ = lt;
      if (StartsWith(p_, end_, "<!--")) {
        // The first "-->" whose hyphens may be those of the opening.
        const char* close = p_ + 2;
        while (close != end_ && !StartsWith(close, end_, "-->")) ++close;
        if (close == end_) return QByteArray();
        p_ = close + 2;
      } else if (StartsWith(p_, end_, "<meta") && p_ + 5 != end_ && (IsBlank(p_[5]) || p_[5] == '/')) {
        p_ += 5;
        if (QByteArray name = MetaCharset(); !name.isNull()) return name;
      } else if (p_ + 1 != end_ && (IsLetter(p_[1]) || (p_[1] == '/' && p_ + 2 != end_ && IsLetter(p_[2])))) {
        if (StartsWith(p_, end_, "<body") && (p_ + 5 == end_ || IsBlank(p_[5]) || p_[5] == '/' || p_[5] == '>'))
          return QByteArray();
        while (p_ != end_ && !IsBlank(*p_) && *p_ != '>') ++p_;
        Attribute ignored;
        while (NextAttribute(ignored)) {
        }
      } else if (p_ + 1 != end_ && (p_[1] == '!' || p_[1] == '/' || p_[1] == '?')) {
        const char* gt = static_cast<const char*>(std::memchr(p_, '>', size_t(end_ - p_)));
        if (!gt) return QByteArray();
        p_ = gt;
      }
      if (p_ == end_) return QByteArray();
      ++p_;
    }
    return QByteArray();
  }

 private:
  struct Attribute {
    QByteArray name, value;  // in small letters
  };

  // The charset the meta element's attributes declare; a null text when they declare none (an empty
  // name is none: the next meta element may declare one).
  QByteArray MetaCharset() {
    // Only the first attribute of each name counts; only these three names matter.
    bool seenHttpEquiv = false, seenContent = false, seenCharset = false;
    bool gotPragma = false;
    enum { Unknown, Pragma, Attr } need = Unknown;  // where the charset came from
    QByteArray charset;
    Attribute a;
    while (NextAttribute(a)) {
      if (a.name == "http-equiv" && !std::exchange(seenHttpEquiv, true)) {
        gotPragma = a.value == "content-type";
      } else if (a.name == "content" && !std::exchange(seenContent, true)) {
        if (charset.isNull()) {
          charset = ContentCharset(a.value.constData(), a.value.constData() + a.value.size());
          if (!charset.isNull()) need = Pragma;
        }
      } else if (a.name == "charset" && !std::exchange(seenCharset, true)) {
        charset = a.value;
        need = Attr;
      }
    }
    if (need == Unknown || (need == Pragma && !gotPragma) || charset.isEmpty()) return QByteArray();
    return charset.startsWith("utf-16") ? QByteArray("utf-8") : charset;
  }

  // The next attribute of the tag, or false at its end (at its ">", or the page's).
  bool NextAttribute(Attribute& a) {
    while (p_ != end_ && (IsBlank(*p_) || *p_ == '/')) ++p_;
    if (p_ == end_ || *p_ == '>') return false;
    a.name.clear();
    a.value.clear();
    for (;; ++p_) {
      if (p_ == end_) return false;
      if (*p_ == '=' && !a.name.isEmpty()) break;
      if (IsBlank(*p_)) {
        while (p_ != end_ && IsBlank(*p_)) ++p_;
        if (p_ == end_) return false;
        if (*p_ != '=') return true;
        break;
      }
      if (*p_ == '/' || *p_ == '>') return true;
      a.name += Lower(*p_);
    }
    ++p_;  // the "="
    while (p_ != end_ && IsBlank(*p_)) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '"' || *p_ == '\'') {
      const char quote = *p_++;
      for (; p_ != end_ && *p_ != quote; ++p_) a.value += Lower(*p_);
      if (p_ == end_) return false;
      ++p_;
      return true;
    }
    if (*p_ == '>') return true;
    for (; p_ != end_ && !IsBlank(*p_) && *p_ != '>'; ++p_) a.value += Lower(*p_);
    return p_ != end_;
  }

  const char* p_;
  const char* const end_;
};

}  // namespace

QString FromMetaElement(const QByteArray& page) {
  return QString::fromLatin1(Prescan(page).Declared());
}

QString FromContentType(const QString& value) {
  const QByteArray bytes = value.toLatin1();
  return QString::fromLatin1(ContentCharset(bytes.constData(), bytes.constData() + bytes.size()));
}

}  // namespace CharsetDeclaration
