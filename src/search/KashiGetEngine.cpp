// KashiGet: all four keywords, result pages in UTF-8 with lyricist and composer credits.

#include "net/FullHTTPSocket.h"
#include "net/URL.h"
#include "prefs/modPrefs.h"
#include "search/EngineText.h"
#include "search/FoldedPage.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"
#include "sites/SiteHosts.h"
#include "util/modStr.h"

namespace KashiGetEngine {

namespace {
using Span = EngineText::FoldedBytes::Span;
QString Take(const EngineText::FoldedBytes& block, Span in, std::string_view start, std::string_view end) {
  return EngineText::CleanUtf8(block.Piece(block.Between(in, start, end)));
}
QString Encode(const QString& keyword) {
  return EngineText::PercentEncode(keyword.toUtf8());
}
}  // namespace

QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page) {
  return origin + QStringLiteral("/search/index.php?c=0&r=") + Encode(query.artist) + QStringLiteral("&t=") +
         Encode(query.title) + QStringLiteral("&v=") + Encode(query.tv) + QStringLiteral("&f=") + Encode(query.lyrics) +
         QStringLiteral("&n=") + QString::number(page);
}

EnginePage ParsePage(const QByteArray& body) {
  EnginePage page;
  // The markers are ASCII: the page is read on its bytes, and only the fields are decoded.
  const QByteArray text = EngineText::WellFormedUtf8(body);
  if (text.contains("残念ながらお探しの歌詞は見つかりませんでした")) {
    page.noHits = true;
    return page;
  }
  page.hasNext = text.contains("次のページ");
  const std::string_view block =
      EngineText::Between(std::string_view(text.constData(), text.size()), "<div id=\"search-result\">", "</ul>");
  if (block.find_first_not_of("\t\r\n") == std::string_view::npos) return page;
  const URL base(QStringLiteral("http://") + SiteHosts::kKashiGetLyricHost + u'/');
  const auto readHit = [&](const EngineText::FoldedBytes& block, Span piece) {
    auto hit = LyricsSearchResultRef::create(kName);
    hit->URL = FullHTTPSocket::ResolveURL(
        base, EngineText::Utf8(block.Piece(block.Between(piece, "<a class=\"lyric-anchor\" href=\"", "\">"))));
    hit->Title = Take(block, piece, "<h2 class=\"title\">", "</h2>");
    hit->Artist = Take(block, piece, "<p class=\"artist\">", "</p>");
    hit->LyricsSummary = Take(block, block.Between(piece, "<div class=\"begin\">", "</div>"), "<strong>", "</strong>");
    const Span credits = block.Between(piece, "<div class=\"by\">", "</div>");
    block.ForEachField(credits, "<em></em></p>", [&](Span credit) {
      QString label = Take(block, credit, "<span>", "</span>");
      const qsizetype colon = label.indexOf(u'：');
      if (colon >= 0) label.remove(colon, 1);
      const QString name = Take(block, credit, "<em>", "</em>");
      if (label == u"作詞")
        hit->Writer = name;
      else if (label == u"作曲")
        hit->Composer = name;
    });
    page.hits.append(hit);
  };
  // Each hit is read where it lies in the block, taken a slice at a time without its tabs and returns;
  // what follows the last boundary is a hit too.
  for (EngineText::SlicesWithoutTabReturn slices(block); slices.Next();) {
    const EngineText::FoldedBytes kept(slices.Kept());
    const qsizetype rest = kept.ForEachEnded(kept.All(), "</li><li>", [&](Span piece) { readHit(kept, piece); });
    if (slices.AtEnd()) readHit(kept, {rest, kept.All().hi});
    slices.Drop(rest);
  }
  return page;
}

namespace {
// Built whole, though a search never starts it; its pages are counted from 1.
class Engine final : public SearchEngine {
 public:
  Engine()
      : SearchEngine({kName,
                      QStringLiteral("SKashiGet"),
                      kMaxPage,
                      1,
                      &modPrefs::search_useKashiGet,
                      "KashiGet",
                      {MenuHeading::Japanese, 1, {}, false}}) {}
  bool Starts(const SearchQuery&) const override { return false; }
  Request RequestFor(const SearchQuery& query, qint64 page) const override {
    return {RequestURL(SiteHosts::Origin(QLatin1String("http"), SiteHosts::kKashiGetLyricHost), query, page), {}};
  }
  Answer Parse(QByteArray body) const override { return {ParsePage(body), {}, false}; }
};
}  // namespace

const SearchEngine& Engine() {
  static const class Engine engine;
  return engine;
}

}  // namespace KashiGetEngine
