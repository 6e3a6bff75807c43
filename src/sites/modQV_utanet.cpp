// Uta-Net: the song page gives title and credits; the lyrics come as the text lines of an SVG drawing.

#include <algorithm>
#include <pugixml.hpp>
#include <string_view>

#include "sites/SiteHosts.h"
#include "sites/SiteParsing.h"
#include "sites/modQV.h"
#include "util/DebugLog.h"
#include "util/modStr.h"

namespace modQV {

namespace {
const QString kSiteName = QStringLiteral("Utanet");
const QString kSvgPath = QStringLiteral("/user/phplib/svg/showkasi.php?ID=");
const QString kSvgSize = QStringLiteral("&WIDTH=560&HEIGHT=861&t=");
const char* const kLinesQuery = "/svg/g/text";

// The fields are cut as the case-blind patterns "<h2(.*?)>(.+?)</h2>" and
// "<a href=\"(.+?)\"\s+itemprop=\"byArtist\">(.+?)</a>" (and the same for "lyricist" and
// "composer") cut them, group 2 of the first match, with "." stopping at CR and LF; but by plain
// scans that look at each character a bounded number of times, where the patterns tried every
// "<a href=\"" up to its line's end and went over the whole page for a field the page lacks.

bool IsLineEnd(char16_t c) {
  return c == u'\n' || c == u'\r';
}
// What "\s" matches.
bool IsBlank(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The end of the line holding `at`: the first CR or LF at or after it, or the text's end.
qsizetype LineEnd(QStringView t, qsizetype at) {
  while (at < t.size() && !IsLineEnd(t[at].unicode())) ++at;
  return at;
}

// `lit` (lower case) at `at`, letters in either case; "s" also matches the long s and "k" the Kelvin
// sign, as the patterns' case-blind letters do.
bool LiteralAt(QStringView t, qsizetype at, std::u16string_view lit) {
  if (at < 0 || t.size() - at < qsizetype(lit.size())) return false;
  for (size_t i = 0; i < lit.size(); ++i) {
    const char16_t c = t[at + qsizetype(i)].unicode(), p = lit[i];
    if (c == p) continue;
    if (p < u'a' || p > u'z') return false;
    if (c != p - 0x20 && !(p == u's' && c == 0x17F) && !(p == u'k' && c == 0x212A)) return false;
  }
  return true;
}

// The first start of `lit` at or after `from` that lies wholly in `t`, or -1. `lit` begins with a
// character that has no other case.
qsizetype FindLiteral(QStringView t, std::u16string_view lit, qsizetype from) {
  for (qsizetype i = modStr::IndexOfChar(t, lit[0], from); i >= 0; i = modStr::IndexOfChar(t, lit[0], i + 1))
    if (LiteralAt(t, i, lit)) return i;
  return -1;
}

// The last start of `lit` at or after `from` that lies wholly in `t`, or -1.
qsizetype FindLastLiteral(QStringView t, std::u16string_view lit, qsizetype from) {
  for (qsizetype i = t.size() - qsizetype(lit.size()); i >= from; --i)
    if (t[i].unicode() == lit[0] && LiteralAt(t, i, lit)) return i;
  return -1;
}

// "<h2(.*?)>(.+?)</h2>": on the line of an opening, the first ">" after it ends group 1, and group 2
// runs to the first closing at least one character later. When the line has no such closing, no later
// opening on it has one either: only the first opening of each line is looked at.
QString Title(QStringView t) {
  constexpr std::u16string_view open = u"<h2", close = u"</h2>";
  for (qsizetype s = FindLiteral(t, open, 0); s >= 0; s = FindLiteral(t, open, s + 1)) {
    const QStringView line = t.first(LineEnd(t, s));
    const qsizetype gt = modStr::IndexOfChar(line, u'>', s + 3);
    const qsizetype end = gt < 0 ? -1 : FindLiteral(line, close, gt + 2);
    if (end >= 0) return t.mid(gt + 1, end - gt - 1).toString();
    s = line.size();
  }
  return QString();
}

// Group 2 of "<a href=\"(.+?)\"\s+" + lit + "(.+?)</a>". Each quote is looked at once, in order, as
// the one that closes group 1: blanks and `lit` must follow it, and a closing after at least one more
// character on the line where `lit` ends; its own line must have an opening at least one character
// before it. The first such quote belongs to the first opening that has a match at all.
QString LinkText(QStringView t, std::u16string_view lit) {
  constexpr std::u16string_view open = u"<a href=\"", close = u"</a>";
  qsizetype closeLineEnd = -1, lastClose = -1;  // the line where the last `lit` found ends
  qsizetype lineStart = 0, scanned = 0;         // the line of the last quote that passed
  qsizetype openerFrom = 0;                     // openings before this on that line were looked for
  for (qsizetype e = modStr::IndexOfChar(t, u'"', 0); e >= 0; e = modStr::IndexOfChar(t, u'"', e + 1)) {
    qsizetype q = e + 1;
    while (q < t.size() && IsBlank(t[q].unicode())) ++q;
    if (q == e + 1 || !LiteralAt(t, q, lit)) continue;
    const qsizetype g2 = q + qsizetype(lit.size());
    if (g2 >= closeLineEnd) {
      closeLineEnd = LineEnd(t, g2);
      lastClose = FindLastLiteral(t.first(closeLineEnd), close, g2);
    }
    if (lastClose < g2 + 1) continue;
    for (qsizetype i = scanned; i < e; ++i)
      if (IsLineEnd(t[i].unicode())) lineStart = i + 1;
    scanned = e;
    openerFrom = std::max(openerFrom, lineStart);
    if (openerFrom > e - 10) continue;
    const qsizetype opener = FindLiteral(t.first(e - 1), open, openerFrom);
    openerFrom = e - 9;
    if (opener < 0) continue;
    const qsizetype end = FindLiteral(t.first(closeLineEnd), close, g2 + 1);
    return t.mid(g2, end - g2).toString();
  }
  return QString();
}

// Fields are cut from the page as it came and only then have their references decoded: the page is
// large and the fields are short.
QString LinkField(QStringView page, std::u16string_view lit) {
  return modStr::RemoveHTMLTags(modStr::DecodeHTMLCharRef(LinkText(page, lit)));
}
}  // namespace

QString ParsePage_utanet(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  const QString text = QString::fromUtf8(page);
  lyrics.Title = modStr::DecodeHTMLCharRef(Title(text));

  const QString artist = LinkField(text, u"itemprop=\"byartist\">");
  const QString lyricist = LinkField(text, u"itemprop=\"lyricist\">");
  const QString composer = LinkField(text, u"itemprop=\"composer\">");
  QString credit;
  const std::pair<const char16_t*, const QString*> lines[] = {
      {u"歌手", &artist}, {u"作詞", &lyricist}, {u"作曲", &composer}};
  for (const auto& [label, value] : lines)
    if (!value->isEmpty()) credit += SiteParsing::CreditLine(QString::fromUtf16(label), *value) + modStr::NL;
  lyrics.Credit = modStr::SuperTrim(credit);
  lyrics.Artist = artist;

  QString songId = modStr::GetURLQuery(url, QStringLiteral("ID"));
  if (songId.isEmpty()) songId = modStr::NthField(url, QStringLiteral("/"), 5);  // scheme://host/song/<id>/
  return u"https://" + QString(SiteHosts::kUtaNetHost) + kSvgPath + songId + kSvgSize;
}

void ParseLyrics_utanet(const QByteArray& content, Lyrics& lyrics) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(content.constData(), size_t(content.size()), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("Failed to parse Utanet SVG: ") + QString::fromUtf8(parsed.description()));
    return;
  }
  QString words;
  const pugi::xpath_node_set lines = doc.select_nodes(kLinesQuery);
  for (size_t i = 0; i < lines.size(); ++i) {
    words += QString::fromUtf8(lines[i].node().first_child().value());
    if (i + 1 < lines.size()) words += modStr::NL;
  }
  lyrics.LyricsText = words;
  SiteParsing::Complete(lyrics, kSiteName);
}

}  // namespace modQV
