#include "util/RemoteHTML.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace RemoteHTML {

namespace {

// Elements whose nesting is counted; those whose end tag may be left out (p, li, td...) are not, as
// an unclosed one would count forever.
const QSet<QString>& NestingElements() {
  static const QSet<QString> names = {
      QStringLiteral("div"),     QStringLiteral("blockquote"), QStringLiteral("ul"),      QStringLiteral("ol"),
      QStringLiteral("dl"),      QStringLiteral("center"),     QStringLiteral("span"),    QStringLiteral("font"),
      QStringLiteral("b"),       QStringLiteral("i"),          QStringLiteral("u"),       QStringLiteral("em"),
      QStringLiteral("strong"),  QStringLiteral("a"),          QStringLiteral("small"),   QStringLiteral("big"),
      QStringLiteral("sub"),     QStringLiteral("sup"),        QStringLiteral("s"),       QStringLiteral("strike"),
      QStringLiteral("code"),    QStringLiteral("pre"),        QStringLiteral("tt"),      QStringLiteral("nobr"),
      QStringLiteral("h1"),      QStringLiteral("h2"),         QStringLiteral("h3"),      QStringLiteral("h4"),
      QStringLiteral("h5"),      QStringLiteral("h6"),         QStringLiteral("q"),       QStringLiteral("cite"),
      QStringLiteral("address"), QStringLiteral("kbd"),        QStringLiteral("var"),     QStringLiteral("samp"),
      QStringLiteral("dfn"),     QStringLiteral("abbr"),       QStringLiteral("acronym"), QStringLiteral("ins"),
      QStringLiteral("del"),     QStringLiteral("label"),      QStringLiteral("section"), QStringLiteral("article")};
  return names;
}

// The parts of a table, dropped with it.
const QSet<QString>& TableParts() {
  static const QSet<QString> names = {QStringLiteral("thead"),   QStringLiteral("tbody"),    QStringLiteral("tfoot"),
                                      QStringLiteral("caption"), QStringLiteral("colgroup"), QStringLiteral("col")};
  return names;
}

// Cells claiming more columns or rows than kMaxCellSpan get that many.
QString BoundSpans(const QString& tag) {
  static const QRegularExpression span(QStringLiteral("((?:col|row)span\\s*=\\s*[\"']?\\s*)(\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype from = 0;
  for (auto it = span.globalMatch(tag); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString digits = m.captured(2);
    if (digits.size() <= 2 && digits.toInt() <= kMaxCellSpan) continue;
    out += QStringView(tag).mid(from, m.capturedStart(2) - from);
    out += QString::number(kMaxCellSpan);
    from = m.capturedEnd(2);
  }
  if (from == 0) return tag;
  out += QStringView(tag).mid(from);
  return out;
}

// One pass over the page. Tables and nesting elements are kept on a stack of our own and written out
// well formed (every close matching, implicit closes made explicit), because Qt builds tables of its
// own from cells it finds out of place and would then nest deeper than counted.
class Cleaner {
 public:
  explicit Cleaner(const QString& html) : in_(html) {}

  QString Run() {
    out_.reserve(in_.size() + 64);
    while (pos_ < in_.size()) {
      const qsizetype open = in_.indexOf(u'<', pos_);
      if (open < 0) {
        out_ += QStringView(in_).mid(pos_);
        break;
      }
      out_ += QStringView(in_).mid(pos_, open - pos_);
      pos_ = open;
      Markup();
    }
    CloseDownTo(0);
    return out_;
  }

 private:
  void Markup() {
    const QStringView rest = QStringView(in_).mid(pos_);
    if (rest.startsWith(u"<!--")) {
      const qsizetype end = in_.indexOf(QLatin1String("-->"), pos_ + 4);
      pos_ = end < 0 ? in_.size() : end + 3;
      return;
    }
    const bool closing = rest.size() > 1 && rest[1] == u'/';
    const qsizetype nameStart = pos_ + (closing ? 2 : 1);
    qsizetype nameEnd = nameStart;
    while (nameEnd < in_.size() && in_[nameEnd].isLetterOrNumber() && in_[nameEnd].unicode() < 128) ++nameEnd;
    const bool declaration = !closing && rest.size() > 1 && (rest[1] == u'!' || rest[1] == u'?');
    const qsizetype end = in_.indexOf(u'>', pos_ + 1);
    const bool named = nameEnd > nameStart && in_[nameStart].isLetter();
    if (end >= 0 && declaration) {  // <!DOCTYPE ...>, <?xml ...?>: nothing to show
      pos_ = end + 1;
      return;
    }
    if (end < 0 || !named) {
      out_ += QStringLiteral("&lt;");  // a lone "<" is text
      ++pos_;
      return;
    }
    const QString name = in_.mid(nameStart, nameEnd - nameStart).toLower();
    const QString tag = in_.mid(pos_, end + 1 - pos_);
    pos_ = end + 1;
    if (!closing && (name == u"script" || name == u"style")) return Raw(tag, name);
    if (name == u"table") return closing ? CloseTable() : OpenTable(tag);
    if (name == u"tr" || name == u"td" || name == u"th" || TableParts().contains(name))
      return TablePart(tag, name, closing);
    if (NestingElements().contains(name)) return closing ? CloseNesting(name) : OpenNesting(tag, name);
    out_ += tag;
  }

  // Nothing in a script or style element is markup, but Qt would read tags in it: a script (never run
  // here) goes whole, a style sheet keeps its text without any "<".
  void Raw(const QString& tag, const QString& name) {
    const qsizetype end = in_.indexOf(QStringLiteral("</") + name, pos_, Qt::CaseInsensitive);
    const qsizetype stop = end < 0 ? in_.size() : end;
    if (name == u"style") {
      out_ += tag;
      out_ += in_.mid(pos_, stop - pos_).replace(u'<', u' ');
      out_ += QStringLiteral("</style>");
    }
    const qsizetype close = end < 0 ? -1 : in_.indexOf(u'>', stop);
    pos_ = close < 0 ? in_.size() : close + 1;
  }

  // --- the stack ---

  // Writes the end tags of the open elements above `depth` and forgets them.
  void CloseDownTo(qsizetype depth) {
    while (open_.size() > depth) {
      const QString name = open_.takeLast();
      out_ += QStringLiteral("</") + name + u'>';
      if (name == u"table")
        --tables_;
      else if (NestingElements().contains(name))
        --nested_;
    }
  }
  // The innermost open element of that name above the innermost table (or anywhere when acrossTables),
  // -1 when none.
  qsizetype Find(const QString& name, bool acrossTables = false) const {
    for (qsizetype i = open_.size() - 1; i >= 0; --i) {
      if (open_[i] == name) return i;
      if (!acrossTables && open_[i] == u"table") return -1;
    }
    return -1;
  }
  qsizetype InnermostTable() const { return Find(QStringLiteral("table"), true); }

  void OpenTable(const QString& tag) {
    if (tables_ >= kMaxTableDepth || droppedTables_ > 0) {
      ++droppedTables_;
      out_ += QStringLiteral("<br>");
      return;
    }
    // A table inside a table stands in a cell.
    if (InnermostTable() >= 0 && Find(QStringLiteral("td")) < 0 && Find(QStringLiteral("th")) < 0)
      TablePart(QStringLiteral("<td>"), QStringLiteral("td"), false);
    open_.append(QStringLiteral("table"));
    ++tables_;
    out_ += tag;
  }

  void CloseTable() {
    if (droppedTables_ > 0) {
      --droppedTables_;
      out_ += QStringLiteral("<br>");
      return;
    }
    const qsizetype table = InnermostTable();
    if (table >= 0) CloseDownTo(table);
  }

  void TablePart(const QString& tag, const QString& name, bool closing) {
    const qsizetype table = InnermostTable();
    if (droppedTables_ > 0 || table < 0) {
      // Out of any kept table: its text stays, rows as line breaks, cells as blanks.
      if (!closing && name == u"tr") out_ += QStringLiteral("<br>");
      if (!closing && (name == u"td" || name == u"th")) out_ += u' ';
      return;
    }
    if (closing) {
      if (const qsizetype at = Find(name); at >= 0) CloseDownTo(at);
      return;
    }
    if (name == u"tbody" || name == u"thead" || name == u"tfoot") {
      CloseDownTo(table + 1);
      open_.append(name);
      out_ += tag;
      return;
    }
    if (name == u"tr") {
      const qsizetype section =
          std::max({Find(QStringLiteral("tbody")), Find(QStringLiteral("thead")), Find(QStringLiteral("tfoot"))});
      CloseDownTo((section >= 0 ? section : table) + 1);
      open_.append(name);
      out_ += tag;
      return;
    }
    if (name == u"td" || name == u"th") {
      const qsizetype row = Find(QStringLiteral("tr"));
      if (row >= 0) {
        CloseDownTo(row + 1);
      } else {
        TablePart(QStringLiteral("<tr>"), QStringLiteral("tr"), false);
      }
      open_.append(name);
      out_ += BoundSpans(tag);
      return;
    }
    // caption, colgroup, col: nothing worth keeping
  }

  void OpenNesting(const QString& tag, const QString& name) {
    if (nested_ >= kMaxNestingDepth) {
      ++dropped_[name];
      return;
    }
    open_.append(name);
    ++nested_;
    out_ += tag;
  }

  void CloseNesting(const QString& name) {
    // Never across a table's part: Qt would close the cell and build a table of its own after it.
    qsizetype at = -1;
    for (qsizetype i = open_.size() - 1; i >= 0 && at < 0; --i) {
      if (open_[i] == name)
        at = i;
      else if (!NestingElements().contains(open_[i]))
        break;
    }
    if (at >= 0) {
      CloseDownTo(at);
      return;
    }
    if (int& dropped = dropped_[name]; dropped > 0) --dropped;
  }

  const QString& in_;
  QString out_;
  qsizetype pos_ = 0;
  QStringList open_;
  int tables_ = 0;
  int droppedTables_ = 0;
  int nested_ = 0;
  QHash<QString, int> dropped_;
};

}  // namespace

QString Clean(const QString& html) {
  if (html.size() <= kMaxCharacters) return Cleaner(html).Run();
  qsizetype cut = kMaxCharacters;
  if (html[cut - 1].isHighSurrogate()) --cut;
  return Cleaner(html.left(cut)).Run() +
         QStringLiteral("<p>……（ページが長すぎるため、ここから先は表示していません）</p>");
}

}  // namespace RemoteHTML
