// The chord sheets shown as "楽器.me": strict Shift_JIS pages; credits as label/value pairs separated
// by ideographic spaces.

#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace modQV {

// Fills the record from one page: title, artist and credit data come from the sheet's head, the
// words from the code area. The artist stands outside the credit data, so its credit line is added
// separately, ahead of the others.
QString ParsePage_gakkime(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString text = TextCodec::Decode(page, TextCodec::kShiftJISStrict);
  const QString head = modStr::RemoveTabReturn(
      modStr::Between(text, QStringLiteral("<div id=\"gakufu_head2\">"), QStringLiteral("<dl id=\"chg_key\">")));
  const QString heading = modStr::Between(head, QStringLiteral("<h2 class=\"tit\">"), QStringLiteral("</h2>"));
  const QString title = SiteText::Clean(modStr::Between(heading, QStringLiteral("「"), QStringLiteral("」")));
  // This marker spans two tags and matches only when they touch, which is why line ends were
  // removed from the head first.
  const QString artist = SiteText::Clean(modStr::Between(head, QStringLiteral("</h2><p>"), QStringLiteral("</p>")));
  const QString data =
      SiteText::Clean(modStr::Between(head, QStringLiteral("<p class=\"data\">"), QStringLiteral("</p>")));

  QString words = modStr::RemoveTabReturn(
      modStr::Between(text, QStringLiteral("<div id=\"code_area\">"), QStringLiteral("</div>")));
  // Both tags must become line ends before the remaining tags are stripped, or the lines would run
  // together.
  words = modStr::ReplaceAll(words, QStringLiteral("<br>"), modStr::NL);
  words = modStr::ReplaceAll(words, QStringLiteral("</p>"), modStr::NL);
  // References are decoded after trimming: a space written as a reference keeps its place.
  words = modStr::DecodeHTMLCharRef(modStr::SuperTrim(modStr::RemoveHTMLTags(words)));

  QString credit;
  if (!artist.isEmpty()) credit = SiteParsing::CreditLine(QStringLiteral("アーティスト"), artist) + modStr::NL;
  const QStringList fields = SiteText::Pieces(data, QStringLiteral("　"));
  // Even positions hold labels, odd ones their values: four fields make two credit lines. With an
  // odd count, value() gives the last label an empty value instead of reading past the end.
  for (qsizetype i = 0; i < fields.size(); i += 2)
    credit += SiteParsing::CreditLine(fields[i], fields.value(i + 1)) + modStr::NL;

  lyrics.Title = title;
  lyrics.Artist = artist;
  lyrics.Credit = modStr::SuperTrim(credit);
  lyrics.LyricsText = words;
  lyrics.FixedWidth = true;
  SiteParsing::Complete(lyrics, QStringLiteral("楽器.me"));
  return QString();
}

}  // namespace modQV
