#include "ui/main/PdfTextLayer.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace PdfTextLayer {
namespace {

// Lyrics print to a few pages: a file far beyond that is not one this program wrote.
constexpr qint64 kLargestFile = 64 * 1024 * 1024;

bool IsRadical(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2EFF) || (c >= 0x2F00 && c <= 0x2FDF);
}

quint32 GlyphOf(const QRawFont& font, char32_t c) {
  const QString one = QString::fromUcs4(&c, 1);
  const QList<quint32> glyphs = font.glyphIndexesForString(one);
  return glyphs.size() == 1 ? glyphs.first() : 0;
}

// radical -> the character of the printed text drawn with its glyph.
QHash<char32_t, char32_t> Replacements(const QString& printed, const QList<QRawFont>& fonts) {
  QSet<char32_t> characters;
  for (const char32_t c : printed.toUcs4()) characters.insert(c);
  QHash<char32_t, QSet<char32_t>> candidates;
  for (const QRawFont& font : fonts) {
    if (!font.isValid()) continue;
    QHash<quint32, QSet<char32_t>> drawnWith;  // glyph -> characters of the text
    for (const char32_t c : characters)
      if (!IsRadical(c) && c <= 0xFFFF)
        if (const quint32 glyph = GlyphOf(font, c)) drawnWith[glyph].insert(c);
    for (char32_t radical = 0x2E80; radical <= 0x2FDF; ++radical) {
      if (characters.contains(radical)) continue;
      if (const quint32 glyph = GlyphOf(font, radical)) candidates[radical] += drawnWith.value(glyph);
    }
  }
  QHash<char32_t, char32_t> out;
  for (auto it = candidates.cbegin(); it != candidates.cend(); ++it)
    if (it.value().size() == 1) out.insert(it.key(), *it.value().begin());
  return out;
}

// Rewrites the 4-digit destination codes of one map's body in place.
void RewriteMap(char* body, qsizetype size, const QHash<char32_t, char32_t>& to) {
  const QByteArray text = QByteArray::fromRawData(body, size);
  bool inChar = false, inRange = false;
  qsizetype at = 0;
  while (at < size) {
    qsizetype end = text.indexOf('\n', at);
    if (end < 0) end = size;
    const QByteArray line = text.mid(at, end - at).trimmed();
    if (line.endsWith("beginbfchar"))
      inChar = true;
    else if (line.endsWith("beginbfrange"))
      inRange = true;
    else if (line == "endbfchar")
      inChar = false;
    else if (line == "endbfrange")
      inRange = false;
    else if (inChar || inRange) {
      // The codes on the line: the first one (two in a range) is the font's; the rest are characters.
      qsizetype sources = inChar ? 1 : 2;
      qsizetype codes = 0;
      QList<qsizetype> starts;
      for (qsizetype i = at; i < end; ++i)
        if (body[i] == '<') starts.append(i);
      const bool array = text.mid(at, end - at).contains('[');
      // A range that is not an array maps consecutive glyphs to consecutive characters from its one
      // code: only a range of one glyph can take another character there.
      if (inRange && !array && starts.size() == 3) {
        const QByteArray first = text.mid(starts[0], 6), second = text.mid(starts[1], 6);
        if (first != second) starts.clear();
      }
      for (const qsizetype s : starts) {
        if (codes++ < sources) continue;
        if (s + 5 >= end || body[s + 5] != '>') continue;
        bool ok = false;
        const char32_t code = char32_t(text.mid(s + 1, 4).toUInt(&ok, 16));
        if (!ok || !to.contains(code)) continue;
        const QByteArray hex = QByteArray::number(quint32(to.value(code)), 16).toUpper().rightJustified(4, '0');
        if (hex.size() == 4) memcpy(body + s + 1, hex.constData(), 4);
      }
    }
    at = end + 1;
  }
}

}  // namespace

QByteArray RestoreIdeographs(const QByteArray& pdf, const QString& printed, const QList<QRawFont>& fonts) {
  if (!pdf.contains("/ToUnicode")) return pdf;
  const QHash<char32_t, char32_t> to = Replacements(printed, fonts);
  if (to.isEmpty()) return pdf;
  QByteArray out = pdf;
  static const QRegularExpression reference(QStringLiteral("/ToUnicode (\\d+) 0 R"));
  const QString latin = QString::fromLatin1(pdf);
  QSet<QByteArray> done;
  for (auto m = reference.globalMatch(latin); m.hasNext();) {
    const QByteArray number = m.next().captured(1).toLatin1();
    if (done.contains(number)) continue;
    done.insert(number);
    const QByteArray head = '\n' + number + " 0 obj";
    const qsizetype object = out.indexOf(head);
    if (object < 0) continue;
    const qsizetype dictEnd = out.indexOf(">>", object);
    const qsizetype stream = out.indexOf("stream\n", object);
    if (dictEnd < 0 || stream < 0 || dictEnd > stream) continue;
    // An encoded map (a filter) is left alone: it cannot be edited in place.
    if (out.mid(object, stream - object).contains("/Filter")) continue;
    const qsizetype body = stream + 7;
    const qsizetype bodyEnd = out.indexOf("endstream", body);
    if (bodyEnd < 0) continue;
    RewriteMap(out.data() + body, bodyEnd - body, to);
  }
  return out;
}

bool RestoreIdeographsInFile(const QString& path, const QString& printed, const QList<QRawFont>& fonts) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly) || in.size() > kLargestFile) return false;
  const QByteArray before = in.readAll();
  in.close();
  const QByteArray after = RestoreIdeographs(before, printed, fonts);
  if (after == before) return true;
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(after) == after.size() && file.commit();
}

}  // namespace PdfTextLayer
