// Uta-Net: a title search, one page in UTF-8; every hit is a song page of the same site.

#include "prefs/modPrefs.h"
#include "search/FoldedPage.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"
#include "sites/SiteHosts.h"
#include "util/modStr.h"

namespace UtaNetEngine {

QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page, bool newSongsFirst) {
  return origin + QStringLiteral("/search/?Keyword=") + EngineText::PercentEncode(query.title.trimmed().toUtf8()) +
         QStringLiteral("&Aselect=2&Bselect=3&sort=") + (newSongsFirst ? QStringLiteral("6") : QStringLiteral("4")) +
         QStringLiteral("&pnum=") + QString::number(page);
}

EnginePage ParsePage(const QByteArray& body) {
  EnginePage page;
  // The markers are ASCII: the page is read on its bytes, and only the fields are decoded.
  const QByteArray text = EngineText::WellFormedUtf8(body);
  if (text.isEmpty() || text.contains("該当する歌詞")) {
    page.noHits = true;
    return page;
  }
  const QByteArray rowBytes = EngineText::WithoutTabReturn(text);
  const EngineText::FoldedBytes rows(rowBytes);
  const auto table = rows.Between(rows.All(), "<tbody class=\"songlist-table-body\">", "</tbody>");
  const QString songs = QStringLiteral("https://") + SiteHosts::kUtaNetHost + QStringLiteral("/song/");
  // Each row is read where it lies; what follows the last row end is not a row.
  rows.ForEachEnded(table, "</tr>", [&](EngineText::FoldedBytes::Span row) {
    EngineText::FoldedBytes::Span cells[6];
    qsizetype k = 0;
    rows.ForEachField(row, "</td>", [&](EngineText::FoldedBytes::Span cell) {
      if (k < 6) cells[k++] = cell;
    });
    auto hit = LyricsSearchResultRef::create(kName);
    hit->URL = songs + EngineText::Utf8(rows.Piece(rows.Between(row, "<a href=\"/song/", "/\"")));
    hit->Title = EngineText::CleanUtf8(rows.Piece(rows.CutAt(cells[0], "</span>")));
    hit->Artist = EngineText::CleanUtf8(rows.Piece(cells[1]));
    hit->Writer = EngineText::CleanUtf8(rows.Piece(cells[2]));
    hit->Composer = EngineText::CleanUtf8(rows.Piece(cells[3]));
    hit->LyricsSummary = EngineText::CleanUtf8(rows.Piece(cells[5]));
    page.hits.append(hit);
  });
  return page;
}

namespace {
// One page per search, numbered 1; a title search, so it needs a title.
class Engine final : public SearchEngine {
 public:
  Engine() : SearchEngine({kName, QStringLiteral("SUtanet"), kMaxPage, 1, &modPrefs::search_useUtanet}) {}
  bool Starts(const SearchQuery& query) const override { return Chosen() && !query.title.isEmpty(); }
  Request RequestFor(const SearchQuery& query, qint64 page) const override {
    return {RequestURL(SiteHosts::Origin(QLatin1String("https"), SiteHosts::kUtaNetHost), query, page,
                       modPrefs::search_newSongsFirst),
            {}};
  }
  Answer Parse(const QByteArray& body) const override { return {ParsePage(body), {}, false}; }
  // Nothing found comes as 404: no dialog.
  ErrorRule OnError(qint64 code) const override { return {code == 404, false}; }
};
}  // namespace

const SearchEngine& Engine() {
  static const class Engine engine;
  return engine;
}

}  // namespace UtaNetEngine
