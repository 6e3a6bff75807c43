// ListenJapan: the store's song page gives title and credits; the lyrics are on a page of their own.

#include "sites/SiteHosts.h"
#include "sites/SiteParsing.h"
#include "sites/modQV.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kSiteName = QStringLiteral("ListenJapan");
// The span markers stop before the tag's ">", so further attributes may follow the id; SpanContent
// skips them.
const QString kTitleSpan = QStringLiteral(R"(<span id="title")");
const QString kLyricistSpan = QStringLiteral(R"(<span id="sakushisha")");
const QString kComposerSpan = QStringLiteral(R"(<span id="sakkyokusha")");
const QString kLyricsSpan = QStringLiteral(R"(<span id="Artistword1_word")");
const QString kLyricsPath = QStringLiteral("/store/artistWordDetail.aspx?aid=");
const QString kSlash = QStringLiteral("／");  // the heading reads artist／titleの歌詞

// What the span opened by `spanStart` holds, after the end of its opening tag.
QString SpanContent(const QString& page, const QString& spanStart) {
  // From `<span id="title" class="x">A</span>` Between leaves ` class="x">A`, and the rest after
  // the first ">" is "A". Later ">" characters stay in the content.
  return modStr::GetRestData(modStr::Between(page, spanStart, QStringLiteral("</span>")), QStringLiteral(">"), 1);
}
}  // namespace

// First phase: stores artist, title and credit, then builds the lyrics page's address from the two
// numbers in the song page's address. Complete is left to ParseLyrics_listenjapan, since the words
// are still to come.
QString ParsePage_listenjapan(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  const QString text = SiteParsing::FromCP932(page);
  const QString heading = SpanContent(text, kTitleSpan);
  lyrics.Artist = modStr::NthField(heading, kSlash, 1).trimmed();
  // "A／Bの歌詞" gives artist "A" and title "B".
  lyrics.Title = modStr::Between(heading, kSlash, QStringLiteral("の歌詞")).trimmed();
  const QString lyricist = SpanContent(text, kLyricistSpan).trimmed();
  const QString composer = SpanContent(text, kComposerSpan).trimmed();
  lyrics.Credit = SiteParsing::CreditLine(QStringLiteral("歌"), lyrics.Artist) + modStr::NL +
                  SiteParsing::CreditLine(QStringLiteral("作詞"), lyricist) + modStr::NL +
                  SiteParsing::CreditLine(QStringLiteral("作曲"), composer);

  // …/store/artword_<aid>_<wid>.<extension>
  const QString aid = modStr::NthField(url, QStringLiteral("_"), 2);
  // "artword_12_34.aspx" splits at "_" into "artword", "12" and "34.aspx"; cutting the last at "."
  // leaves "34". This counts on no earlier underscore in the address.
  const QString wid = modStr::NthField(modStr::NthField(url, QStringLiteral("_"), 3), QStringLiteral("."), 1);
  return u"http://" + QString(SiteHosts::kListenJapanHost) + kLyricsPath + aid + u"&wid=" + wid;
}

// Second phase: adds only the words, so it must receive the same record that ParsePage_listenjapan
// filled.
void ParseLyrics_listenjapan(const QByteArray& content, Lyrics& lyrics) {
  const QString words = SpanContent(SiteParsing::FromCP932(content), kLyricsSpan);
  lyrics.LyricsText = modStr::ReplaceAll(words, QStringLiteral("<br>"), modStr::NL);
  SiteParsing::Complete(lyrics, kSiteName);
}

}  // namespace modQV
