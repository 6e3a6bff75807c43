// KashiGet: one UTF-8 page; credits in a table of th/td rows, lyrics between two scripts inside the
// lyrics block.

#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

// One pass over one document: the heading gives the title, the table rows give credits and artist,
// and the lyrics block gives the words. The returned address is empty because nothing more has to
// be fetched.
QString ParsePage_kashiget(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString text = SiteText::FromUTF8(page);
  // References are decoded after the tags are stripped, so a "<" written as a reference stays in
  // the title as text.
  const QString title = modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(modStr::RemoveTabReturn(
      modStr::Between(text, QStringLiteral("<div id=\"status-heading\">"), QStringLiteral("</div>")))));

  QString artist, credit;
  const QString table = modStr::RemoveTabReturn(
      modStr::Between(text, QStringLiteral("<table class=\"lyric-data\">"), QStringLiteral("</table>")));
  // The separator joins two closing tags, so it finds row ends only after the line ends between
  // them are removed.
  for (const QString& row : SiteText::Pieces(table, QStringLiteral("</td></tr>"))) {
    const QString label = modStr::DecodeHTMLCharRef(
        modStr::RemoveHTMLTags(modStr::Between(row, QStringLiteral("<th>"), QStringLiteral("</th>"))));
    // What follows the last row has no header cell and is skipped here.
    if (label.isEmpty()) continue;
    const QString value = modStr::DecodeHTMLCharRef(
        modStr::RemoveHTMLTags(modStr::Between(row, QStringLiteral("<td>"), QStringLiteral("</td>"))));
    if (SiteText::Same(label, QStringLiteral("アーティスト"))) artist = value;
    credit += SiteParsing::CreditLine(label, value) + modStr::NL;
  }

  // The block is closed by its comment rather than by "</div>", so a nested div can't cut it
  // short.
  const QString trunk =
      modStr::Between(text, QStringLiteral("<div id=\"lyric-trunk\">"), QStringLiteral("<!-- close #lyric-trunk -->"));
  // The words lie between the end of the block's first script and the start of the next one.
  QString words =
      modStr::RemoveTabReturn(modStr::Between(trunk, QStringLiteral("</script>"), QStringLiteral("<script>")));
  words = modStr::DecodeHTMLCharRef(modStr::ReplaceAll(words, QStringLiteral("<br />"), modStr::NL));

  lyrics.Title = title;
  lyrics.Artist = artist;
  lyrics.Credit = modStr::SuperTrim(credit);
  lyrics.LyricsText = words;
  SiteParsing::Complete(lyrics, QStringLiteral("KashiGet"));
  return QString();
}

}  // namespace modQV
