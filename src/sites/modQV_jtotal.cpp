// J-Total Music and Kashizo share one layout of chord sheets, in Windows code page 932. The header
// comes as an old table or a newer box; the sheet comes as marked-up text or as a script argument
// with its bytes written "\xNN".

#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kHeaderTable = QStringLiteral(
    "<table width=\"815\" border=\"0\" cellpadding=\"4\" cellspacing=\"0\" bgcolor=\"#F4FAFF\" align=\"center\">");
const QString kColon = QStringLiteral("：");

QString CleanHeader(const QString& raw) {
  QString s = modStr::RemoveTabReturn(modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(raw)));
  return modStr::SuperTrim(modStr::RecursiveReplaceAll(s, QStringLiteral("  "), QStringLiteral(" ")));
}

QString SheetText(const QString& page) {
  QString raw;
  if (modStr::Contains(page, QStringLiteral("<!--HPSTART-->"))) {
    raw = modStr::Between(page, QStringLiteral("<!--HPSTART-->"), QStringLiteral("<!--HPEND-->"));
  } else {
    raw = modStr::RegExSearch(page, QStringLiteral("hp_d00\\(\"(.+)\"\\);"), 1);
    raw = modStr::ReplaceAll(raw, QStringLiteral("\\x"), QStringLiteral("%"));
    raw = QString::fromUtf8(QByteArray::fromPercentEncoding(raw.toUtf8()));
  }
  // Source line ends and the indentation after them are layout, not lyrics: only <br> breaks a line.
  raw = modStr::RemoveTabReturn(modStr::RegExReplace(raw, QStringLiteral("\\n\\s+"), QString()));
  raw = modStr::ReplaceAll(raw, QStringLiteral("<br>"), modStr::NL);
  return modStr::SuperTrim(modStr::RemoveHTMLTags(raw));
}
}  // namespace

QString ParsePage_jtotal(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString text = SiteParsing::FromCP932(page);

  QString title, list, extra;
  if (modStr::Contains(text, kHeaderTable)) {
    const QString header = modStr::NthField(text, kHeaderTable, 2).replace(QChar(0x3000), QLatin1Char(' '));
    title = modStr::NthField(header, QStringLiteral("</td>"), 1);
    list = modStr::NthField(header, QStringLiteral("</td>"), 2);
    extra = modStr::NthField(header, QStringLiteral("</td>"), 3);
  } else {
    const QString box = modStr::Between(text, QStringLiteral("<div class=\"box2\">"), QStringLiteral("</div>"));
    title = modStr::Between(box, QStringLiteral("<h1>"), QStringLiteral("</h1>"));
    list = modStr::Between(box, QStringLiteral("<h2>"), QStringLiteral("</h2>"));
    extra = modStr::Between(box, QStringLiteral("<h3>"), QStringLiteral("</h3>"));
  }

  QString artist, credit;
  for (const QString& part : SiteText::Pieces(CleanHeader(list), QStringLiteral("/"))) {
    const QString entry = part.trimmed();
    const QString label = modStr::NthField(entry, kColon, 1);
    const QString value = modStr::NthField(entry, kColon, 2);
    if (SiteText::Same(label, QStringLiteral("歌"))) artist = value;
    credit += SiteParsing::CreditLine(label, value) + modStr::NL;
  }
  // The extra text closes the credit as it stands, with no line end after it.
  credit += CleanHeader(extra);

  lyrics.Title = CleanHeader(title);
  lyrics.Artist = artist;
  lyrics.Credit = credit;
  lyrics.LyricsText = SheetText(text);
  lyrics.FixedWidth = true;
  // Kashizo pages come here too; the log names the site that was matched.
  SiteParsing::Complete(lyrics, lyrics.Source.isEmpty() ? QStringLiteral("J-Total Music") : lyrics.Source);
  return QString();
}

}  // namespace modQV
