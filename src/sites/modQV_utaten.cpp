// UtaTen: one UTF-8 page; the lyrics carry ruby readings in spans of their own, which are dropped.

#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

QString ParsePage_utaten(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString text = SiteText::FromUTF8(page);
  const QString title = SiteText::CleanBetween(text, QStringLiteral("<h2 class=\"newLyricTitle__main\">"),
                                               QStringLiteral("<span class=\"newLyricTitle_afterTxt\">"));
  const QString artist =
      SiteText::CleanBetween(text, QStringLiteral("<dt class=\"newLyricWork__name\">"), QStringLiteral("</dt>"));

  // Line ends of the page source are the lyrics' line ends; the br tags go with the other tags.
  QString words = modStr::Between(text, QStringLiteral("<div class=\"medium\">"), QStringLiteral("</div>"));
  words = modStr::RegExReplace(words, QStringLiteral("<span class=\"rt\">(.+?)</span>"), QString());

  lyrics.Title = title;
  lyrics.Artist = artist;
  lyrics.Credit = SiteParsing::CreditLine(QStringLiteral("歌"), artist);
  lyrics.LyricsText = SiteText::Clean(words);
  SiteParsing::Complete(lyrics, QStringLiteral("UtaTen"));
  return QString();
}

}  // namespace modQV
