// UtaMap: the song page gives title and credits and names a key=value document with the lyrics.

#include "sites/SiteHosts.h"
#include "sites/SiteParsing.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kSiteName = QStringLiteral("UtaMap");
const QString kCreditTableStart = QStringLiteral(R"(<table border="0" cellpadding="0" cellspacing="0">)");
const QString kTitleStart = QStringLiteral(R"(<td class="kasi1">)");
const QString kLyricsPath = QStringLiteral("/phpflash/flashfalsephp.php?unum=");
const QString kSingerLabel = QStringLiteral("唄");

// The site has served Shift_JIS, UTF-8 and EUC-JP pages over the years.
QString DecodePage(const QByteArray& page) {
  const QString text = QLatin1StringView(page).contains(QLatin1StringView("charset=Shift_JIS"), Qt::CaseInsensitive)
                           ? SiteParsing::FromCP932(page)
                           : QString::fromUtf8(page);
  if (text.contains(QStringLiteral("歌詞")) || text.contains(QStringLiteral("うたまっぷ"))) return text;
  return modStr::ConvertEUC2UTF8(page);
}
}  // namespace

QString ParsePage_utamap(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  const QString text = DecodePage(page);

  // Cells of the credit table end in "</td>"; a NUL keeps the cell boundaries once tags are gone.
  QString table = modStr::RemoveTabReturn(modStr::Between(text, kCreditTableStart, QStringLiteral("</table>")));
  table.replace(QLatin1String("</td>"), QString(QChar(0)), Qt::CaseSensitive);
  table = modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(table));

  lyrics.Title = modStr::DecodeHTMLCharRef(modStr::Between(text, kTitleStart, QStringLiteral("</td>")));

  const QStringList cells = table.split(QChar(0));
  QString singer, credit;
  for (qsizetype i = 0; i + 1 < cells.size(); i += 2) {
    const QString label = cells[i].trimmed();
    const QString value = cells[i + 1].trimmed();
    if (label.compare(kSingerLabel, Qt::CaseInsensitive) == 0)
      singer = value;
    else
      credit += SiteParsing::CreditLine(label, value) + modStr::NL;
  }
  lyrics.Artist = singer;
  lyrics.Credit = modStr::SuperTrim(SiteParsing::CreditLine(kSingerLabel, singer) + modStr::NL + credit);

  return u"https://" + QString(SiteHosts::kUtaMapHost) + kLyricsPath + modStr::GetURLQuery(url, QStringLiteral("surl"));
}

void ParseLyrics_utamap(const QByteArray& content, Lyrics& lyrics) {
  const QString text = modStr::DecodeHTMLCharRef(QString::fromUtf8(content));
  // A key=value document: its start counts as the "&" before the first key.
  const QString words = modStr::GetURLQuery(u"?" + text, QStringLiteral("test2"));
  lyrics.LyricsText = SiteParsing::ReplaceLineEndings(words);
  SiteParsing::Complete(lyrics, kSiteName);
}

}  // namespace modQV
