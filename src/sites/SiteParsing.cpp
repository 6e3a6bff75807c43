#include "sites/SiteParsing.h"

#include <algorithm>

#include "util/DebugLog.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace SiteParsing {

QString FromCP932(const QByteArray& bytes) {
  return TextCodec::Decode(bytes, TextCodec::kShiftJIS);
}

QString ReplaceLineEndings(const QString& text) {
  return ReplaceLineEndings(text, modStr::NL);
}

QString ReplaceLineEndings(const QString& text, const QString& separator) {
  const qsizetype firstCR = modStr::IndexOfChar(text, u'\r', 0);
  const bool hasCR = firstCR >= 0;
  if (separator == QLatin1String("\n")) {
    if (!hasCR) return text;
    // The common case, written straight into a buffer: the text can only shrink. The stretches
    // between CRs are copied whole.
    QString out(text.size(), Qt::Uninitialized);
    QChar* w = out.data();
    const QChar* const r = text.constData();
    qsizetype from = 0;
    for (qsizetype cr = firstCR; cr >= 0; cr = modStr::IndexOfChar(text, u'\r', from)) {
      w = std::copy(r + from, r + cr, w);
      *w++ = u'\n';
      from = cr + 1 < text.size() && r[cr + 1] == u'\n' ? cr + 2 : cr + 1;
    }
    w = std::copy(r + from, r + text.size(), w);
    out.truncate(w - out.constData());
    return out;
  }
  if (!hasCR && !text.contains(QLatin1Char('\n'))) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
      out += separator;
    } else if (c == QLatin1Char('\n')) {
      out += separator;
    } else {
      out += c;
    }
  }
  return out;
}

QString CreditLine(const QString& label, const QString& value) {
  return label + QChar(0x3000) + value;
}

void Complete(Lyrics& lyrics, const QString& siteName) {
  lyrics.Ready = !modStr::SuperTrim(lyrics.LyricsText).isEmpty();
  if (!lyrics.Ready)
    DebugLog::Event(QStringLiteral("Error"), siteName + QStringLiteral(": Failed to parse (format changed)"));
}

}  // namespace SiteParsing
