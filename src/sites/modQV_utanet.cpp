// Uta-Net: the song page gives title and credits; the lyrics come as the text lines of an SVG drawing.

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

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

// The page is searched as the UTF-8 bytes it came in and only the fields are turned into text: the
// page is large and the fields are short. Every byte of a character beyond ASCII is 0x80 or more, so
// the ASCII marks looked for cannot start inside one, and a byte not valid as UTF-8 still reads as a
// character of its own (U+FFFD), so a match needs at least one byte wherever it needs a character.

bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

// The first `c` at or after `from`, or -1.
qsizetype IndexOfByte(std::string_view t, char c, qsizetype from) {
  if (from >= qsizetype(t.size())) return -1;
  const void* hit = std::memchr(t.data() + from, c, t.size() - size_t(from));
  return hit ? static_cast<const char*>(hit) - t.data() : -1;
}

// The end of the line holding `at`: the first CR or LF at or after it, or the text's end.
qsizetype LineEnd(std::string_view t, qsizetype at) {
  while (at < qsizetype(t.size()) && !IsLineEnd(t[size_t(at)])) ++at;
  return at;
}

// The end of `lit` (lower case ASCII) at `at`, letters in either case, or -1; "s" also matches the long
// s (U+017F) and "k" the Kelvin sign (U+212A), as the patterns' case-blind letters do.
qsizetype LiteralEnd(std::string_view t, qsizetype at, std::string_view lit) {
  if (at < 0) return -1;
  const qsizetype n = qsizetype(t.size());
  for (const char p : lit) {
    if (at >= n) return -1;
    const char c = t[size_t(at)];
    if (c == p || (p >= 'a' && p <= 'z' && c == p - 0x20)) {
      ++at;
    } else if (p == 's' && t.substr(size_t(at), 2) == "\xC5\xBF") {
      at += 2;
    } else if (p == 'k' && t.substr(size_t(at), 3) == "\xE2\x84\xAA") {
      at += 3;
    } else {
      return -1;
    }
  }
  return at;
}

// The first start of `lit` at or after `from` that lies wholly in `t`, or -1. `lit` begins with a
// character that has no other case.
qsizetype FindLiteral(std::string_view t, std::string_view lit, qsizetype from) {
  for (qsizetype i = IndexOfByte(t, lit[0], from); i >= 0; i = IndexOfByte(t, lit[0], i + 1))
    if (LiteralEnd(t, i, lit) >= 0) return i;
  return -1;
}

// The last start of `lit` at or after `from` that lies wholly in `t`, or -1. `lit` has no letter that
// matches more than one byte.
qsizetype FindLastLiteral(std::string_view t, std::string_view lit, qsizetype from) {
  for (qsizetype i = qsizetype(t.size()) - qsizetype(lit.size()); i >= from; --i)
    if (t[size_t(i)] == lit[0] && LiteralEnd(t, i, lit) >= 0) return i;
  return -1;
}

QString Text(std::string_view t, qsizetype from, qsizetype to) {
  return QString::fromUtf8(t.data() + from, to - from);
}

// "<h2(.*?)>(.+?)</h2>": on the line of an opening, the first ">" after it ends group 1, and group 2
// runs to the first closing at least one character later. When the line has no such closing, no later
// opening on it has one either: only the first opening of each line is looked at.
QString Title(std::string_view t) {
  constexpr std::string_view open = "<h2", close = "</h2>";
  for (qsizetype s = FindLiteral(t, open, 0); s >= 0; s = FindLiteral(t, open, s + 1)) {
    const std::string_view line = t.substr(0, size_t(LineEnd(t, s)));
    const qsizetype gt = IndexOfByte(line, '>', s + 3);
    const qsizetype end = gt < 0 ? -1 : FindLiteral(line, close, gt + 2);
    if (end >= 0) return Text(t, gt + 1, end);
    s = qsizetype(line.size());
  }
  return QString();
}

// Group 2 of "<a href=\"(.+?)\"\s+" + lit + "(.+?)</a>", fed the page's quotes in order. Each quote is
// looked at once as the one that closes group 1: blanks and `lit` must follow it, and a closing after
// at least one more character on the line where `lit` ends; its own line must have an opening at
// least one character before it. The first such quote belongs to the first opening that has a match
// at all.
class LinkSearch {
 public:
  LinkSearch(std::string_view page, std::string_view lit) : t_(page), lit_(lit) {}

  // The quote at `e`, blanks up to `q`; true once the text is found.
  bool Quote(qsizetype e, qsizetype q) {
    constexpr std::string_view open = "<a href=\"", close = "</a>";
    const qsizetype g2 = LiteralEnd(t_, q, lit_);
    if (g2 < 0) return false;
    if (g2 >= closeLineEnd_) {
      closeLineEnd_ = LineEnd(t_, g2);
      lastClose_ = FindLastLiteral(t_.substr(0, size_t(closeLineEnd_)), close, g2);
    }
    if (lastClose_ < g2 + 1) return false;
    // The last line end before the quote, looked for backwards: lines are short, pages long.
    for (qsizetype i = e - 1; i >= scanned_; --i)
      if (IsLineEnd(t_[size_t(i)])) {
        lineStart_ = i + 1;
        break;
      }
    scanned_ = e;
    openerFrom_ = std::max(openerFrom_, lineStart_);
    if (openerFrom_ > e - 10) return false;
    const qsizetype opener = FindLiteral(t_.substr(0, size_t(e - 1)), open, openerFrom_);
    openerFrom_ = e - 9;
    if (opener < 0) return false;
    text_ = Text(t_, g2, FindLiteral(t_.substr(0, size_t(closeLineEnd_)), close, g2 + 1));
    return true;
  }

  // Fields are cut from the page as it came and only then have their references decoded.
  QString Field() const { return modStr::RemoveHTMLTags(modStr::DecodeHTMLCharRef(text_)); }

 private:
  const std::string_view t_, lit_;
  qsizetype closeLineEnd_ = -1, lastClose_ = -1;  // the line where the last `lit` found ends
  qsizetype lineStart_ = 0, scanned_ = 0;         // the line of the last quote that passed
  qsizetype openerFrom_ = 0;                      // openings before this on that line were looked for
  QString text_;
};

// Every search fed the page's quotes followed by a blank, in one pass that ends once all have found.
void FindLinks(std::string_view t, std::initializer_list<LinkSearch*> searches) {
  std::vector<LinkSearch*> open(searches);
  const qsizetype n = qsizetype(t.size());
  for (qsizetype e = IndexOfByte(t, '"', 0); e >= 0 && !open.empty(); e = IndexOfByte(t, '"', e + 1)) {
    qsizetype q = e + 1;
    while (q < n && modStr::IsRegexSpace(t[size_t(q)])) ++q;
    if (q == e + 1) continue;
    open.erase(std::remove_if(open.begin(), open.end(), [&](LinkSearch* s) { return s->Quote(e, q); }), open.end());
  }
}
}  // namespace

QString ParsePage_utanet(const QString& url, const QByteArray& page, Lyrics& lyrics) {
  const std::string_view text(page.constData(), size_t(page.size()));
  lyrics.Title = modStr::DecodeHTMLCharRef(Title(text));

  LinkSearch artistLink(text, "itemprop=\"byartist\">"), lyricistLink(text, "itemprop=\"lyricist\">"),
      composerLink(text, "itemprop=\"composer\">");
  FindLinks(text, {&artistLink, &lyricistLink, &composerLink});
  const QString artist = artistLink.Field(), lyricist = lyricistLink.Field(), composer = composerLink.Field();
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
