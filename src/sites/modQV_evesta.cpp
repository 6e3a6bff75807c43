// evesta: one UTF-8 page; the credits are paragraphs of "label：value" after the heading.

#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

// Reads the whole record from one document, so the returned address is empty. The artist has no
// marker of its own: it's picked out of the credit paragraphs while they are collected.
QString ParsePage_evesta(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString text = SiteText::FromUTF8(page);
  const QString colon = QStringLiteral("：");
  // The end marker includes " 歌詞", which keeps that suffix out of the title.
  const QString title = modStr::Between(text, QStringLiteral("<h1>"), QStringLiteral(" 歌詞</h1>"));

  QString artist, credit;
  const QString info =
      modStr::RemoveTabReturn(modStr::Between(text, QStringLiteral("</h1>"), QStringLiteral("</div>")));
  for (const QString& piece : SiteText::Pieces(info, QStringLiteral("</p>"))) {
    const QString entry = modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(piece));
    const QString label = modStr::NthField(entry, colon, 1);
    // Pieces without a label, such as bare markup after the last paragraph, give no credit line.
    if (label.isEmpty()) continue;
    // A value may hold further colons.
    const QString value = modStr::GetRestData(entry, colon, 1);
    // If several paragraphs carry this label, the last one sets the artist, while each keeps its
    // credit line.
    if (SiteText::Same(label, QStringLiteral("歌"))) artist = value;
    credit += SiteParsing::CreditLine(label, value) + modStr::NL;
  }

  QString words = modStr::RemoveTabReturn(
      modStr::Between(text, QStringLiteral("<div id=\"lyricbody\">"), QStringLiteral("</div>")));
  words = modStr::ReplaceAll(words, QStringLiteral("<br>"), modStr::NL);

  lyrics.Title = title;
  lyrics.Artist = artist;
  lyrics.Credit = modStr::SuperTrim(credit);
  lyrics.LyricsText = SiteText::Clean(words);
  SiteParsing::Complete(lyrics, QStringLiteral("evesta"));
  return QString();
}

}  // namespace modQV
