// Kashi Time: one UTF-8 page; title and credit rows in one block, the lyrics in a script string.

#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

QString ParsePage_kashitime(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString text = SiteText::FromUTF8(page);
  const QString block = modStr::RemoveTabReturn(
      modStr::Between(text, QStringLiteral("<div class=\"person_list_and_other\">"), QStringLiteral("</div>")));
  const QString title = modStr::SuperTrim(
      modStr::DecodeHTMLCharRef(modStr::Between(block, QStringLiteral("<h1>"), QStringLiteral("</h1>"))));

  // Row i runs from the i-th "<tr>" to the next "</tr>" or "<tr>"; there are as many rows as "</tr>".
  // Walking the "<tr>" pieces once keeps a page with thousands of rows linear.
  QString artist, credit;
  const qint64 rows = block.count(QStringLiteral("</tr>"), Qt::CaseInsensitive);
  const QStringList afterTr = modStr::Split(block, QStringLiteral("<tr>"));
  for (qint64 i = 1; i <= rows && i < afterTr.size(); ++i) {
    const QString row = modStr::NthField(afterTr[i], QStringLiteral("</tr>"), 1);
    const QString label = SiteText::Clean(modStr::NthField(row, QStringLiteral("</th>"), 1));
    const QString value = SiteText::Clean(modStr::Between(row, QStringLiteral("<td>"), QStringLiteral("　</td>")));
    if (!value.isEmpty()) credit += SiteParsing::CreditLine(label, value) + modStr::NL;
    if (modStr::Contains(label, QStringLiteral("歌"))) artist = value;
  }

  QString words = modStr::Between(text, QStringLiteral("var lyrics = '"), QStringLiteral("';"));
  words = modStr::DecodeHTMLCharRef(modStr::ReplaceAll(words, QStringLiteral("<br>"), modStr::NL));

  lyrics.Title = title;
  lyrics.Artist = artist;
  lyrics.Credit = modStr::SuperTrim(credit);
  lyrics.LyricsText = modStr::RemoveHTMLTags(words);
  SiteParsing::Complete(lyrics, QStringLiteral("Kashi Time"));
  return QString();
}

}  // namespace modQV
