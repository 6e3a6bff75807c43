// The English lyrics sites with a layout of their own: Absolute Lyrics (through its print page),
// Lyrics Search Engine and Sing365/Lyrics007. Their credit is the one line "Artist: " and the artist.

#include "sites/SiteHosts.h"
#include "sites/SiteParsing.h"
#include "sites/SiteText.h"
#include "sites/modQV.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kArtistLabel = QStringLiteral("Artist: ");

// Shared last step of the three parsers below. The credit is built from the artist as passed, so
// callers must finish decoding and trimming before they call. Complete comes last, once all four
// fields are in place.
void Store(Lyrics& lyrics, const QString& title, const QString& artist, const QString& words, const QString& site) {
  lyrics.Title = title;
  lyrics.Artist = artist;
  lyrics.Credit = kArtistLabel + artist;
  lyrics.LyricsText = words;
  SiteParsing::Complete(lyrics, site);
}
}  // namespace

// First phase: takes nothing from the page and only works out the print page's address, from which
// ParseLyrics_absolutelyrics later fills the whole record. A path "/lyrics/view/a/b" becomes
// "/lyrics/print/a/b"; an address without the view path is returned unchanged.
QString ParsePage_absolutelyrics(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(page);
  Q_UNUSED(lyrics);
  const QString domain = QString(SiteHosts::kAbsoluteLyricsDomain);
  const QString view = domain + QStringLiteral("/lyrics/view/");
  const qsizetype at = url.indexOf(view, 0, Qt::CaseInsensitive);
  if (at < 0) return url;
  return QString(url).replace(at, view.size(), domain + QStringLiteral("/lyrics/print/"));
}

void ParseLyrics_absolutelyrics(const QByteArray& content, Lyrics& lyrics) {
  // The print page is ASCII; entities carry everything else.
  const QString page = modStr::RemoveTabReturn(modStr::DecodeHTMLCharRef(TextCodec::Decode(content, "US-ASCII")));
  const QString heading = modStr::Between(page, QStringLiteral("<TITLE>"), QStringLiteral("</TITLE>"));
  // The heading reads artist, hyphen, title; "A - B" gives "A" and "B" once the blanks around the
  // hyphen are trimmed.
  const QString artist = modStr::NthField(heading, QStringLiteral("-"), 1).trimmed();
  const QString title = modStr::NthField(heading, QStringLiteral("-"), 2).trimmed();
  // The two rules differ only in the slash: the one with " />" opens the lyrics, the one without
  // it closes them.
  QString words = modStr::Between(page, QStringLiteral("<hr noshade size=1 />"), QStringLiteral("<hr noshade size=1>"));
  words = modStr::RemoveHTMLTags(modStr::ReplaceAll(words, QStringLiteral("<br />"), modStr::NL));
  Store(lyrics, title, artist, words, QStringLiteral("Absolute Lyrics"));
}

QString ParsePage_lyricssearchengine(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString text = TextCodec::Decode(page, TextCodec::kLatin1);
  const QString heading = modStr::Between(text, QStringLiteral("<font face=\"arial\">"), QStringLiteral("</font>"));
  const QString separator = QStringLiteral(" - ");
  // The heading is split before its references are decoded, so a separator can't arise from
  // decoded text.
  const QString artist = modStr::DecodeHTMLCharRef(modStr::NthField(heading, separator, 1));
  // Everything after the first separator belongs to the title: "A - B - C" gives artist "A" and
  // title "B - C".
  const QString title = modStr::DecodeHTMLCharRef(modStr::GetRestData(heading, separator, 1));
  QString words = modStr::Between(text, QStringLiteral("<font face=arial size=2>"), QStringLiteral("</font>"));
  words = modStr::ReplaceAll(words, QStringLiteral("<br>"), modStr::NL);
  Store(lyrics, title, artist, modStr::SuperTrim(modStr::DecodeHTMLCharRef(words)),
        QStringLiteral("Lyrics Search Engine"));
  return QString();
}

QString ParsePage_sing365(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  Q_UNUSED(url);
  const QString text = SiteText::FromUTF8(page);
  const QString heading = modStr::Between(text, QStringLiteral("<title>"), QStringLiteral("</title>"));
  // Here the title comes first: "X Lyrics - Y" gives title "X" and artist "Y".
  const QString separator = QStringLiteral(" Lyrics - ");
  const QString title = modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(modStr::NthField(heading, separator, 1)));
  const QString artist = modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(modStr::NthField(heading, separator, 2)));
  QString words = modStr::RemoveTabReturn(
      modStr::Between(text, QStringLiteral("<div class=\"lyrics\">"), QStringLiteral("</div>")));
  // Source line ends are already gone, so these tags alone break lines. None of the three
  // spellings contains another, so their order doesn't matter.
  for (const char* tag : {"<BR>", "<BR/>", "<BR />"})
    words = modStr::ReplaceAll(words, QString::fromLatin1(tag), modStr::NL);
  // A single pass would leave two blanks where there were four, hence the repeated replacement.
  words = modStr::RecursiveReplaceAll(words, QStringLiteral("  "), QStringLiteral(" "));
  Store(lyrics, title, artist, modStr::SuperTrim(modStr::DecodeHTMLCharRef(words)), QStringLiteral("Lyrics007"));
  return QString();
}

}  // namespace modQV
