// Uta-Net: a title search, one page in UTF-8; every hit is a song page of the same site.

#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"
#include "sites/SiteHosts.h"
#include "util/modStr.h"

namespace UtaNetEngine {

namespace {
QString CellText(const QString& cell) {
  return modStr::DecodeHTMLCharRef(modStr::RemoveHTMLTags(cell));
}
}  // namespace

QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page, bool newSongsFirst) {
  return origin + QStringLiteral("/search/?Keyword=") + EngineText::PercentEncode(query.title.trimmed().toUtf8()) +
         QStringLiteral("&Aselect=2&Bselect=3&sort=") + (newSongsFirst ? QStringLiteral("6") : QStringLiteral("4")) +
         QStringLiteral("&pnum=") + QString::number(page);
}

EnginePage ParsePage(const QByteArray& body) {
  EnginePage page;
  const QString text = QString::fromUtf8(body);
  if (text.isEmpty() || modStr::Contains(text, QStringLiteral("該当する歌詞"))) {
    page.noHits = true;
    return page;
  }
  const QString table =
      modStr::Between(modStr::RemoveTabReturn(text), QStringLiteral("<tbody class=\"songlist-table-body\">"),
                      QStringLiteral("</tbody>"));
  QStringList rows = modStr::Split(table, QStringLiteral("</tr>"));
  rows.removeLast();  // what follows the last row end is not a row
  const QString songs = QStringLiteral("https://") + SiteHosts::kUtaNetHost + QStringLiteral("/song/");
  for (const QString& row : rows) {
    auto hit = LyricsSearchResultRef::create(kName);
    const auto cell = [&row](qint64 k) { return modStr::NthField(row, QStringLiteral("</td>"), k); };
    hit->URL = songs + modStr::Between(row, QStringLiteral("<a href=\"/song/"), QStringLiteral("/\""));
    hit->Title = CellText(EngineText::CutAt(cell(1), QStringLiteral("</span>")));
    hit->Artist = CellText(cell(2));
    hit->Writer = CellText(cell(3));
    hit->Composer = CellText(cell(4));
    hit->LyricsSummary = CellText(cell(6));
    page.hits.append(hit);
  }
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
