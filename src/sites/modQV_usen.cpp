// USEN: every field comes from "lyrics.php" beside the song page, a plain-text file whose head holds
// title, artist and credit lines, then a blank line and the lyrics.

#include "sites/SiteParsing.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kSiteName = QStringLiteral("USEN");
const QString kLyricsFile = QStringLiteral("lyrics.php");
const QString kColon = QStringLiteral("：");
}  // namespace

QString ParsePage_usen(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(page);
  Q_UNUSED(lyrics);
  QStringList fields = modStr::Split(url, QStringLiteral("/"));
  fields.last() = kLyricsFile;
  return fields.join(QLatin1Char('/'));
}

void ParseLyrics_usen(const QByteArray& content, Lyrics& lyrics) {
  const QString text = SiteParsing::ReplaceLineEndings(modStr::DecodeHTMLCharRef(SiteParsing::FromCP932(content)));
  const QString blankLine = modStr::NL + modStr::NL;
  const QString head = modStr::NthField(text, blankLine, 1);
  const QString words = modStr::GetRestData(text, blankLine, 1);

  const QStringList headLines = modStr::Split(head, modStr::NL);
  lyrics.Title = headLines.value(0);
  lyrics.Artist = headLines.value(1);

  QString credit;
  for (qsizetype i = 2; i < headLines.size(); ++i) {
    const QString line = QString(headLines[i]).remove(QChar(0x3000));
    credit +=
        SiteParsing::CreditLine(modStr::NthField(line, kColon, 1), modStr::GetRestData(line, kColon, 1)) + modStr::NL;
  }
  lyrics.Credit = credit + SiteParsing::CreditLine(QStringLiteral("歌"), lyrics.Artist);
  lyrics.LyricsText = modStr::SuperTrim(words);
  SiteParsing::Complete(lyrics, kSiteName);
}

}  // namespace modQV
