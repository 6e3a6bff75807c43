#include "sites/CharsetDeclaration.h"

#include <cstring>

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

}  // namespace CharsetDeclaration
