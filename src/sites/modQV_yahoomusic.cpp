// Yahoo! Music (GYAO!): one UTF-8 page with the title in h1, the artist in h2, a definition list of
// credits and the lyrics in paragraphs.

#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kSite = QStringLiteral("Yahoo! Music");
}  // namespace

QString ParsePage_yahoomusic(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString text = SiteText::FromUTF8(page);
  const QString title =
      SiteText::CleanBetween(text, QStringLiteral("<h1 class=\"lyrics-title\">"), QStringLiteral("</h1>"));
  const QString artist =
      SiteText::CleanBetween(text, QStringLiteral("<h2 class=\"lyrics-sub-title\">"), QStringLiteral("</h2>"));

  QString credit = SiteParsing::CreditLine(QStringLiteral("唄"), artist);
  const QString list = modStr::RemoveTabReturn(
      modStr::Between(text, QStringLiteral("<dl class=\"lyrics-details\">"), QStringLiteral("</dl>")));
  const QStringList entries = modStr::Split(list, QStringLiteral("</dd>"));
  // What follows the last "</dd>" is no entry.
  for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
    const QString label = SiteText::Clean(modStr::NthField(entries[i], QStringLiteral("</dt>"), 1));
    const QString value = SiteText::Clean(modStr::NthField(entries[i], QStringLiteral("</dt>"), 2));
    credit += modStr::NL + SiteParsing::CreditLine(label, value);
  }

  QString words = modStr::Between(text, QStringLiteral("<div class=\"lyrics-texts\">"), QStringLiteral("</div>"));
  words = modStr::ReplaceAll(words, QStringLiteral("</p>"), QStringLiteral("<br>"));
  words = modStr::ReplaceAll(words, QStringLiteral("<br>"), modStr::NL);

  lyrics.Title = title;
  lyrics.Artist = artist;
  lyrics.Credit = credit;
  lyrics.LyricsText = SiteText::Clean(words);
  SiteParsing::Complete(lyrics, kSite);
  return QString();
}

}  // namespace modQV
