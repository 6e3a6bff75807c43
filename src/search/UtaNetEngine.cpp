// Uta-Net: a title search, one page in UTF-8; every hit is a song page of the same site.

#include <algorithm>

#include "prefs/modPrefs.h"
#include "search/EngineText.h"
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
  const QString songs = QStringLiteral("https://") + SiteHosts::kUtaNetHost + QStringLiteral("/song/");
  using Span = EngineText::FoldedBytes::Span;
  const auto readRow = [&](const EngineText::FoldedBytes& rows, Span row) {
    Span cells[6];
    qsizetype k = 0;
    rows.ForEachField(row, "</td>", [&](Span cell) {
      if (k < 6) cells[k++] = cell;
    });
    auto hit = LyricsSearchResultRef::create(kName);
    const std::string_view song = rows.Piece(rows.Between(row, "<a href=\"/song/", "/\""));
    // A song's number is ASCII: its bytes are its characters, written after the address in one room.
    if (std::all_of(song.begin(), song.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      hit->URL.reserve(songs.size() + qsizetype(song.size()));
      hit->URL.append(songs).append(QLatin1StringView(song.data(), qsizetype(song.size())));
    } else {
      hit->URL = songs + EngineText::Utf8(song);
    }
    hit->Title = EngineText::CleanUtf8(rows.Piece(rows.CutAt(cells[0], "</span>")));
    hit->Artist = EngineText::CleanUtf8(rows.Piece(cells[1]));
    hit->Writer = EngineText::CleanUtf8(rows.Piece(cells[2]));
    hit->Composer = EngineText::CleanUtf8(rows.Piece(cells[3]));
    hit->LyricsSummary = EngineText::CleanUtf8(rows.Piece(cells[5]));
    page.hits.append(hit);
  };
  // The page is read a slice at a time without its tabs and returns. The table starts after its start
  // marker and ends at its end marker or at a start marker again, whichever comes first; each row is
  // read where it lies, and what follows the last row end is not a row.
  constexpr std::string_view kStart = "<tbody class=\"songlist-table-body\">";
  constexpr std::string_view kEnd = "</tbody>";
  bool inTable = false;
  for (EngineText::SlicesWithoutTabReturn slices(std::string_view(text.constData(), text.size())); slices.Next();) {
    const EngineText::FoldedBytes kept(slices.Kept());
    const Span all = kept.All();
    qsizetype from = 0;
    if (!inTable) {
      const qsizetype start = kept.Find(all, kStart, 0);
      if (start < 0) {
        // A start marker that this slice cuts is found with the next one.
        slices.Drop(std::max<qsizetype>(0, all.hi - qsizetype(kStart.size()) + 1));
        continue;
      }
      inTable = true;
      from = start + kStart.size();
    }
    const qsizetype stop = kept.Find(all, kEnd, from);
    const qsizetype reach = stop < 0 ? all.hi : std::min(all.hi, qsizetype(stop + kEnd.size() - 1 + kStart.size()));
    const qsizetype again = kept.Find({all.lo, reach}, kStart, from);
    const qsizetype end = again >= 0 ? again : stop;
    if (end >= 0) {
      kept.ForEachEnded({from, end}, "</tr>", [&](Span row) { readRow(kept, row); });
      break;
    }
    // Neither marker lies before the last row end: no marker holds "</tr>".
    slices.Drop(kept.ForEachEnded({from, all.hi}, "</tr>", [&](Span row) { readRow(kept, row); }));
  }
  return page;
}

namespace {
// One page per search, numbered 1; a title search, so it needs a title.
class Engine final : public SearchEngine {
 public:
  Engine()
      : SearchEngine({kName,
                      QStringLiteral("SUtanet"),
                      kMaxPage,
                      1,
                      &modPrefs::search_useUtanet,
                      "Utanet",
                      {MenuHeading::Japanese, 2}}) {}
  bool Starts(const SearchQuery& query) const override { return Chosen() && !query.title.isEmpty(); }
  Request RequestFor(const SearchQuery& query, qint64 page) const override {
    return {RequestURL(SiteHosts::Origin(QLatin1String("https"), SiteHosts::kUtaNetHost), query, page,
                       modPrefs::search_newSongsFirst),
            {}};
  }
  Answer Parse(QByteArray body) const override { return {ParsePage(body), {}, false}; }
  // Nothing found comes as 404: no dialog.
  ErrorRule OnError(qint64 code) const override { return {code == 404, false}; }
};
}  // namespace

const SearchEngine& Engine() {
  static const class Engine engine;
  return engine;
}

}  // namespace UtaNetEngine
