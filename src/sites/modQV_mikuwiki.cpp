// The Hatsune Miku wiki: song pages are read from their wiki source, shown by the wiki's backup
// command, rather than from the rendered page.

#include "sites/SiteHosts.h"
#include "sites/SiteParsing.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kSiteName = QStringLiteral("MikuWiki");
const QString kPageIdPattern = QStringLiteral(R"(/(\d+).html$)");
const QString kSourcePath = QStringLiteral("/hmiku/?cmd=backup&action=source&pageid=");
const QString kTitlePattern = QStringLiteral("^(.+)の編集履歴ソース");
const QString kSourceStart = QStringLiteral(R"(<pre class="cmd_backup" style="overflow:scroll;" >)");
const QString kCreditPattern = QStringLiteral("^(作詞|作曲|編曲|唄)[:：](.+)$");
const QString kNotePattern = QStringLiteral(R"(^\s*[(（](.+?)[)）]\s*$)");
const QString kLyricsHeadingWord = QStringLiteral("歌詞");
const QString kSingerLabel = QStringLiteral("唄");

// "**" but not "***": the level of heading that opens and closes the lyrics section.
bool IsLevel2Heading(const QString& line) {
  return line.startsWith(QLatin1String("**")) && (line.size() == 2 || line[2] != QLatin1Char('*'));
}
}  // namespace

QString ParsePage_mikuwiki(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(page);
  Q_UNUSED(lyrics);
  const QString pageId = modStr::RegExSearch(url, kPageIdPattern, 1);
  return u"https://" + QString(SiteHosts::kMikuWikiHostW) + kSourcePath + pageId + u"&num=0";
}

void ParseLyrics_mikuwiki(const QByteArray& content, Lyrics& lyrics) {
  const QString body = QString::fromUtf8(content);
  const QString title = modStr::DecodeHTMLCharRef(modStr::RegExSearch(
      modStr::Between(body, QStringLiteral("<title>"), QStringLiteral("</title>")), kTitlePattern, 1));
  const QString source =
      modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(modStr::Between(body, kSourceStart, QStringLiteral("</pre>"))));

  bool inLyrics = false;
  QStringList lines;
  QString credit, singer;
  for (const QString& line : source.split(QStringLiteral("\r\n"))) {
    if (IsLevel2Heading(line)) {
      if (line.contains(kLyricsHeadingWord, Qt::CaseInsensitive)) {
        inLyrics = true;
        continue;
      }
      if (inLyrics) break;
    }
    if (inLyrics) {
      lines.append(line);
      continue;
    }
    // Credits count only above the lyrics heading.
    const QStringList m = modStr::RegExSearch(line, kCreditPattern);
    if (m.size() < 3) continue;
    const QString value = X_AtWikiToString(m[2]);
    credit += SiteParsing::CreditLine(m[1], value) + modStr::NL;
    if (m[1] == kSingerLabel) singer = value;
  }
  // A first line that is only a note in parentheses is the wiki's remark, not a lyric.
  if (lines.size() >= 2 && !modStr::RegExSearch(lines.first(), kNotePattern, 1).isEmpty()) lines.removeFirst();

  lyrics.Title = title;
  lyrics.Artist = singer;
  lyrics.Credit = modStr::SuperTrim(credit);
  lyrics.LyricsText = modStr::SuperTrim(X_AtWikiToString(lines.join(modStr::NL)));
  SiteParsing::Complete(lyrics, kSiteName);
}

}  // namespace modQV
