// Kashi Navi: a Windows code page 932 page, decoded as a whole before any marker is sought; credits
// as "label：value" lines separated by <br>.

#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

QString ParsePage_kashinavi(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString text = modStr::DecodeHTMLCharRef(SiteParsing::FromCP932(page));
  const QString colon = QStringLiteral("：");

  // "artist「title」歌詞"; the artist runs up to the last "「" that still leaves a title.
  const QString heading =
      modStr::RemoveTabReturn(modStr::Between(text, QStringLiteral("<h1>"), QStringLiteral("</h1>")));
  const QStringList match = modStr::RegExSearch(heading, QStringLiteral("(.+)「(.+?)」歌詞"));
  const QString title = modStr::DecodeHTMLCharRef(match.value(2));
  const QString artist = modStr::DecodeHTMLCharRef(match.value(1));

  QString credit;
  const QString block = modStr::Between(text, QStringLiteral("<div style=\"text-align:left; display: inline-block;\">"),
                                        QStringLiteral("</div>"));
  for (const QString& piece : SiteText::Pieces(block, QStringLiteral("<br>"))) {
    const QString entry = modStr::RemoveHTMLTags(piece);
    credit +=
        SiteParsing::CreditLine(modStr::NthField(entry, colon, 1), modStr::NthField(entry, colon, 2)) + modStr::NL;
  }

  QString words = modStr::RemoveTabReturn(
      modStr::Between(text, QStringLiteral("<div class=\"kashi\" oncopy=\"return false;\" unselectable=\"on;\">"),
                      QStringLiteral("</div>")));
  words = modStr::RegExReplace(words, QStringLiteral("<\\s*/?\\s*(br|p)\\s*/?\\s*>"), modStr::NL);

  lyrics.Title = title;
  lyrics.Artist = artist;
  lyrics.Credit = modStr::SuperTrim(credit);
  lyrics.LyricsText = modStr::SuperTrim(words);
  SiteParsing::Complete(lyrics, QStringLiteral("Kashi Navi"));
  return QString();
}

}  // namespace modQV
