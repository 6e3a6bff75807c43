/*
 * Holds the steps site parsers share, from decoding bytes to finishing a record. Complete must run
 * after LyricsText is set, since it derives Ready from it.
 */
#include "sites/SiteParsing.h"

#include <algorithm>

#include "util/DebugLog.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace SiteParsing {

QString FromCP932(const QByteArray& bytes) {
  return TextCodec::Decode(bytes, TextCodec::kShiftJIS);
}

QString ReplaceLineEndings(QString text) {
  return ReplaceLineEndings(std::move(text), modStr::NL);
}

QString ReplaceLineEndings(QString text, const QString& separator) {
  const qsizetype firstCR = modStr::IndexOfChar(text, u'\r', 0);
  const bool hasCR = firstCR >= 0;
  if (separator == QLatin1String("\n")) {
    if (!hasCR) return text;
    // The common case, done in place: the text can only shrink, so what is written never passes what
    // is still to be read. The stretches between CRs are moved whole.
    QChar* const base = text.data();
    // Everything before the first CR is already in place. For "a\r\nb\rc", writing starts at 1,
    // each line end shrinks to one "\n", and the six characters end as the five of "a\nb\nc".
    QChar* w = base + firstCR;
    qsizetype from = firstCR;
    for (qsizetype cr = firstCR; cr >= 0; cr = modStr::IndexOfChar(text, u'\r', from)) {
      w = std::copy(base + from, base + cr, w);
      *w++ = u'\n';
      from = cr + 1 < text.size() && base[cr + 1] == u'\n' ? cr + 2 : cr + 1;
    }
    w = std::copy(base + from, base + text.size(), w);
    // `base` points into the text's own buffer, so the length changes only after its last use.
    text.truncate(w - base);
    return text;
  }
  if (!hasCR && !text.contains(QLatin1Char('\n'))) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r')) {
      // Skipping the LF makes the pair yield one separator, not two.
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
  // Trimming serves the test only: lyrics of nothing but blanks leave the record unready, and
  // LyricsText itself is not changed.
  lyrics.Ready = !modStr::SuperTrim(lyrics.LyricsText).isEmpty();
  if (!lyrics.Ready)
    DebugLog::Event(QStringLiteral("Error"), siteName + QStringLiteral(": Failed to parse (format changed)"));
}

}  // namespace SiteParsing
