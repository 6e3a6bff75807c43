// The hosted wiki's markup as plain text, line by line: comments go, plugins leave the text they
// show, links leave their link text.

#include <QList>

#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kComment = QStringLiteral(R"(^\s*(\/\/))");
const QString kInlinePlugin = QStringLiteral(R"(&[a-z_]+\(([^\{\}]*?)\)(\{([^\{\}]+?)\})?)");
const QString kBlockWithBody = QStringLiteral(R"(^#[a-z_]+\(([^\{\}]*?)\)\{([^\{\}]+?)\}\s*$)");
const QString kBlockWithoutBody = QStringLiteral(R"(^#[a-z_]+(\(([^\{\}]*?)\))?\s*$)");
const int kMaxPluginPasses = 32;
const QString kLink = QStringLiteral(R"(\[\[(.+?)((>|>>)(.+?))?\]\])");
// A block plugin whose body runs over the following lines, up to as many "}" as it opened with "{".
const QString kBlockOpening = QStringLiteral(R"(^#[a-z_]+\(([^\{\}]*?)\)(\{+)\s*$)");

bool Matches(const QString& line, const QString& pattern) {
  return modStr::RegExSearch(line, pattern).size() > 1;
}

// Exactly `braces` closing braces, blanks after them allowed.
bool ClosesBlock(const QString& line, qsizetype braces) {
  qsizetype end = line.size();
  while (end > 0 && QStringView(u" \t\r\n\f\v").contains(line[end - 1])) --end;
  if (end != braces) return false;
  for (qsizetype i = 0; i < end; ++i)
    if (line[i] != QLatin1Char('}')) return false;
  return true;
}
}  // namespace

QString X_AtWikiToString(const QString& markup) {
  QString out;
  QList<qsizetype> openBlocks;  // brace count of each multi-line block we are inside
  for (QString line : modStr::Split(markup, modStr::NL)) {
    if (Matches(line, kComment)) continue;
    // The block's own opening and closing lines show nothing; what lies between is read as usual.
    if (!openBlocks.isEmpty() && ClosesBlock(line, openBlocks.last())) {
      openBlocks.removeLast();
      continue;
    }
    if (const QString braces = modStr::RegExSearch(line, kBlockOpening, 2); !braces.isEmpty()) {
      openBlocks.append(braces.size());
      continue;
    }

    // Removing a plugin can join the text around it into another; real pages nest a few deep, and
    // the cap keeps a line built to need one pass per character from freezing the program.
    QString before;
    for (int pass = 0; pass < kMaxPluginPasses && before != line; ++pass) {
      before = line;
      line = modStr::RegExReplace(line, kInlinePlugin, QStringLiteral("$3"));
    }
    if (const QStringList body = modStr::RegExSearch(line, kBlockWithBody); body.size() > 2 && !body[2].isEmpty())
      line = body[2];
    else if (Matches(line, kBlockWithoutBody))
      line.clear();
    line = modStr::RegExReplace(line, kLink, QStringLiteral("$1"));
    out += line + modStr::NL;
  }
  return modStr::SuperTrim(out);
}

}  // namespace modQV
