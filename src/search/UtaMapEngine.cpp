// UtaMap: one keyword per request, sent in Shift_JIS; result pages in Shift_JIS or EUC-JP.

#include "net/FullHTTPSocket.h"
#include "net/URL.h"
#include "prefs/modPrefs.h"
#include "search/EngineText.h"
#include "search/FoldedPage.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"
#include "sites/SiteHosts.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace UtaMapEngine {

namespace {

// The markers, in lower case: the page is searched with its letter case folded.
constexpr std::u16string_view kRowMarker = u"</tr><tr bgcolor=#ffffff>";
// The site's search-button label as its own form sends it, already percent-encoded.
const QString kButtonLabel = QStringLiteral("%8C%9F%26%23160%3B%26%23160%3B%26%23160%3B%8D%F5&");

// The keyword and the field it is searched in; kana-only names go to the reading fields.
void ReadingOrName(const QString& keyword, const QString& name, QString& word, QString& field) {
  if (modStr::IsKatakanaOnly(keyword)) {
    word = keyword;
    field = name + QStringLiteral("read");
  } else if (modStr::IsHiraganaOnly(keyword)) {
    word = modStr::ConvertHiraganaToKatakana(keyword);
    field = name + QStringLiteral("read");
  } else {
    word = keyword;
    field = name;
  }
}

using Span = EngineText::FoldedText::Span;

QString CellText(const EngineText::FoldedText& page, Span cell) {
  return modStr::DecodeHTMLCharRef(EngineText::Text(page.Piece(page.Between(cell, u">", u"<"))));
}

// Whether the text holds "次の (\d\d?) 件に続く": one or two ASCII digits between "次の " and " 件に続く".
bool LinksToNext(QStringView text) {
  const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  // Looked for by its kanji, which the vectorised character search finds fastest.
  for (qsizetype kanji = modStr::IndexOfChar(text, u'件', 1); kanji >= 0;
       kanji = modStr::IndexOfChar(text, u'件', kanji + 1)) {
    const qsizetype at = kanji - 1;
    if (text.mid(at, 5) != u" 件に続く") continue;
    for (qsizetype digits = 1; digits <= 2; ++digits) {
      const qsizetype start = at - digits - 3;
      if (start >= 0 && text.mid(start, 3) == u"次の " && digit(text[at - 1]) && (digits == 1 || digit(text[at - 2])))
        return true;
    }
  }
  return false;
}

}  // namespace

QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page, bool newSongsFirst) {
  QString word;
  QString field;
  if (!query.title.isEmpty()) {
    ReadingOrName(query.title, QStringLiteral("title"), word, field);
  } else if (!query.artist.isEmpty()) {
    ReadingOrName(query.artist, QStringLiteral("artist"), word, field);
  } else if (!query.lyrics.isEmpty()) {
    word = query.lyrics;
    field = QStringLiteral("firstword");
  } else {
    word = query.tv;
    field = QStringLiteral("cm");
  }
  const QString encoded = EngineText::PercentEncode(TextCodec::Encode(word.trimmed(), TextCodec::kShiftJIS));
  return origin + QStringLiteral("/searchkasi.php?searchname=") + field + QStringLiteral("&word=") + encoded +
         QStringLiteral("&act=search&search_by_keyword=") + kButtonLabel + QStringLiteral("&sortname=") +
         (newSongsFirst ? QStringLiteral("3") : QStringLiteral("1")) + QStringLiteral("&pattern=1&page=") +
         QString::number(page);
}

EnginePage ParsePage(const QByteArray& body) {
  EnginePage page;
  const bool declaredShiftJIS = EngineText::ContainsCI(body, "charset=shift_jis");
  QString text = TextCodec::Decode(body, declaredShiftJIS ? TextCodec::kShiftJIS : TextCodec::kUTF8);
  if (!text.contains(u"歌詞") && !text.contains(u"うたまっぷ")) text = modStr::ConvertEUC2UTF8(body);

  // The rows are read where they lie in the page: nothing of it is copied but the fields of a hit, and
  // the markers are found in a copy with the letter case of ASCII folded.
  const EngineText::FoldedText folded(text);
  const Span part = folded.CutAt(folded.Rest(folded.All(), kRowMarker, 1), u"</table>");
  if (part.isEmpty() || folded.Contains(part, u"全 0 件")) {
    page.noHits = true;
    return page;
  }
  const URL base(QStringLiteral("http://") + SiteHosts::kUtaMapHost + u'/');
  folded.ForEachField(part, kRowMarker, [&](Span row) {
    auto hit = LyricsSearchResultRef::create(kName);
    hit->URL =
        FullHTTPSocket::ResolveURL(base, EngineText::Text(folded.Piece(folded.Between(row, u"<a href=\"", u"\">"))));
    hit->Title = CellText(folded, folded.CutAt(folded.Rest(row, u"<a href", 1), u"</a>"));
    // What follows the second to the sixth "<td ", each found from the one before.
    QString* cells[] = {&hit->Artist, &hit->Writer, &hit->Composer, &hit->LyricsSummary, &hit->TV};
    qsizetype from = row.lo;
    for (qint64 n = 1; n <= 6; ++n) {
      const qsizetype at = from < 0 ? -1 : folded.Find(row, u"<td ", from);
      from = at < 0 ? -1 : at + 4;
      if (n >= 2) *cells[n - 2] = CellText(folded, from < 0 ? Span() : folded.CutAt({from, row.hi}, u"</td>"));
    }
    page.hits.append(hit);
  });
  page.hasNext = LinksToNext(text);
  return page;
}

namespace {
class Engine final : public SearchEngine {
 public:
  Engine()
      : SearchEngine({kName,
                      QStringLiteral("SUtamap"),
                      kMaxPage,
                      0,
                      &modPrefs::search_useUtamap,
                      "Utamap",
                      {MenuHeading::Japanese, 0}}) {}
  bool Starts(const SearchQuery&) const override { return Chosen(); }
  Request RequestFor(const SearchQuery& query, qint64 page) const override {
    return {RequestURL(SiteHosts::Origin(QLatin1String("https"), SiteHosts::kUtaMapHost), query, page,
                       modPrefs::search_newSongsFirst),
            {}};
  }
  Answer Parse(QByteArray body) const override { return {ParsePage(body), {}, false}; }
};
}  // namespace

const SearchEngine& Engine() {
  static const class Engine engine;
  return engine;
}

}  // namespace UtaMapEngine
