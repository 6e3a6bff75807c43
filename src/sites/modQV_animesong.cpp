// The anime-song lyrics site: a Windows code page 932 page whose <PRE> sheet holds blocks separated by
// blank lines: the title, a header of "label：value" entries separated by "／", then the lyrics.

#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

QString ParsePage_animesong(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  QString text = SiteParsing::FromCP932(page);
  // The site draws hearts with triangles.
  text = modStr::ReplaceAll(text, QStringLiteral("▼"), QStringLiteral("♥"));
  text = modStr::ReplaceAll(text, QStringLiteral("▽"), QStringLiteral("♡"));
  text = modStr::DecodeHTMLCharRef(text);

  const QString sheet = SiteParsing::ReplaceLineEndings(
      modStr::RemoveHTMLTags(modStr::Between(text, QStringLiteral("<PRE>"), QStringLiteral("</PRE>"))));
  const QString blankLine = modStr::NL + modStr::NL;
  const QString colon = QStringLiteral("：");

  QString artist, credit;
  const QString header = modStr::RemoveTabReturn(modStr::NthField(sheet, blankLine, 2));
  for (const QString& piece : SiteText::Pieces(header, QStringLiteral("／"))) {
    const QString entry = modStr::ReplaceAll(piece.trimmed(), QStringLiteral("　　"), QString());
    const QString label = modStr::NthField(entry, colon, 1);
    const QString value = modStr::NthField(entry, colon, 2);
    if (SiteText::Same(label, QStringLiteral("歌"))) artist = value;
    credit += SiteParsing::CreditLine(label, value) + modStr::NL;
  }

  lyrics.Title = modStr::NthField(sheet, blankLine, 1);
  lyrics.Artist = artist;
  lyrics.Credit = modStr::SuperTrim(credit);
  lyrics.LyricsText = modStr::GetRestData(sheet, blankLine, 2);
  SiteParsing::Complete(lyrics, QStringLiteral("アニメソングの歌詞ならここにおまかせ？"));
  return QString();
}

}  // namespace modQV
