/*
 * Builds the texts that leave a record. Composed lays out title, credit and lyrics, Whole flattens
 * that through PlainText, and Expand cuts the lyrics back out of the flattened text, so the layout
 * in Composed and the cut in Expand must change together. Templates go through Replaced, and both
 * Expand and ExpandName give an empty text until Ready is set.
 */
#include "sites/LyricsFormat.h"

#include <QList>

#include "sites/Lyrics.h"
#include "sites/ReplacementRuleRunner.h"
#include "util/modStr.h"

namespace {

// The name includes its brackets and is what the template is matched against.
struct Token {
  QString name;
  QString value;
};

// Every token replaced by its value in one pass over the template, letter case ignored: a value is
// never read again, so text that came from a page cannot pose as a token.
QString Replaced(const QString& format, const QList<Token>& tokens) {
  QString out;
  out.reserve(format.size());
  qsizetype i = 0;
  while (i < format.size()) {
    const Token* hit = nullptr;
    if (format[i] == QLatin1Char('[')) {
      const QStringView rest = QStringView(format).mid(i);
      // No name is a prefix of another, because each ends in its own "]", so "[title]" cannot
      // catch "[title:ipod]" and the order of the list does not matter.
      for (const Token& t : tokens)
        if (rest.startsWith(t.name, Qt::CaseInsensitive)) {
          hit = &t;
          break;
        }
    }
    if (hit) {
      out += hit->value;
      i += hit->name.size();
    } else {
      // A "[" that opens no known token is copied like other text. With the title "A[artist]", the
      // template "[Title] [x]" gives "A[artist] [x]".
      out += format[i++];
    }
  }
  return out;
}

// "%" first, so the "%26" that an ampersand becomes is not escaped again.
QString EscapeForIpodLink(const QString& value) {
  // "A&B 50%" becomes "A&B 50%25" and then "A%26B 50%25"; the other order would give "A%2526B
  // 50%25".
  return modStr::ReplaceAll(modStr::ReplaceAll(value, QStringLiteral("%"), QStringLiteral("%25")), QStringLiteral("&"),
                            QStringLiteral("%26"));
}

}  // namespace

namespace LyricsFormat {

QString Composed(const Lyrics& record, const QString& lyrics) {
  const QString& nl = modStr::NL;
  return record.Title + nl + nl + record.Credit + nl + nl + lyrics;
}

QString PlainText(const QString& text) {
  QString plain = text;
  // Pairs are joined before the loop, which would otherwise turn CR LF into two line ends and so
  // into a blank line.
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // What a text document makes of them: the two frame marks of Qt's text documents end a paragraph too.
  for (QChar& c : plain) {
    switch (c.unicode()) {
      case u'\r':
      case QChar::ParagraphSeparator:
      case QChar::LineSeparator:
      case 0xfdd0:
      case 0xfdd1: c = QLatin1Char('\n'); break;
      case QChar::Nbsp: c = QLatin1Char(' '); break;
      default: break;
    }
  }
  // Comes last, when "\n" is the only line end left, so one replacement reaches them all.
  if (modStr::NL != QLatin1String("\n")) plain.replace(QLatin1Char('\n'), modStr::NL);
  return plain;
}

QString Whole(const Lyrics& record, const QString& lyrics) {
  return PlainText(Composed(record, lyrics));
}

QString Expand(const QString& format, const Lyrics& record, const QString& whole) {
  if (!record.Ready) return QString();
  // An empty credit still leaves both separators: title, four line ends, lyrics. The cut after the
  // second pair therefore lands on the lyrics.
  const QString body = modStr::GetRestData(whole, modStr::NL + modStr::NL, 2);
  return Replaced(format, {{QStringLiteral("[return]"), modStr::NL},
                           {QStringLiteral("[original]"), whole},
                           {QStringLiteral("[title]"), record.Title},
                           {QStringLiteral("[artist]"), record.Artist},
                           {QStringLiteral("[credit]"), record.Credit},
                           {QStringLiteral("[lyrics]"), body},
                           {QStringLiteral("[source]"), record.Source},
                           {QStringLiteral("[title:ipod]"), EscapeForIpodLink(record.Title)},
                           {QStringLiteral("[artist:ipod]"), EscapeForIpodLink(record.Artist)}});
}

QString ComposedAfter(const Lyrics& record, const ReplacementRuleRunner* rules) {
  // PlainText is not applied here, so line ends and no-break spaces stay as the record has them,
  // unlike in Whole.
  return Composed(record, ReplacementRuleRunner::Applied(rules, record.LyricsText, true));
}

QString TrackText(const QString& format, const Lyrics& record, const ReplacementRuleRunner* rules) {
  const QString lyrics = ReplacementRuleRunner::Applied(rules, record.LyricsText, false);
  return Expand(format, record, Whole(record, lyrics));
}

QString ExpandName(const QString& format, const Lyrics& record) {
  if (!record.Ready) return QString();
  // The removal runs after the tokens are replaced, so it also reaches tabs and line ends that
  // came in with a record's values.
  return modStr::RemoveTabReturn(Replaced(format, {{QStringLiteral("[title]"), record.Title},
                                                   {QStringLiteral("[artist]"), record.Artist},
                                                   {QStringLiteral("[source]"), record.Source}}));
}

}  // namespace LyricsFormat
