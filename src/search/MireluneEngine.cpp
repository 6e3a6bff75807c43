// The maker's anime-song search service: one request with every keyword, one answer with every hit.

#include "prefs/modPrefs.h"
#include "search/EngineText.h"
#include "search/FoldedPage.h"
#include "search/MakerServices.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"
#include "util/modStr.h"
#include "util/modVersion.h"

namespace MireluneEngine {

namespace {
QString Encode(const QString& keyword) {
  return EngineText::PercentEncode(keyword.toUtf8());
}
}  // namespace

QString RequestURL(const QString& base, const SearchQuery& query, bool newSongsFirst) {
  return base + QStringLiteral("/quavero/2.3/search?title=") + Encode(query.title) + QStringLiteral("&artist=") +
         Encode(query.artist) + QStringLiteral("&lyrics=") + Encode(query.lyrics) + QStringLiteral("&tv=") +
         Encode(query.tv) + QStringLiteral("&new=") + (newSongsFirst ? QStringLiteral("1") : QStringLiteral("0"));
}

QString InfoHeader() {
  return QStringLiteral("Quavero/") + modVersion::SVersion() + QStringLiteral("/Linux");
}

EnginePage ParsePage(const QByteArray& body) {
  EnginePage page;
  // The markers are ASCII: the answer is read on its bytes, and only the fields are decoded.
  const QByteArray text = EngineText::WellFormedUtf8(body);
  // The records are read where they lie; the closing part after the last record is not one.
  EngineText::ForEachEndedInSlices(
      {text.data(), size_t(text.size())}, "<!-- result -->",
      [&](const EngineText::FoldedBytes& answer, EngineText::FoldedBytes::Span record) {
        auto hit = LyricsSearchResultRef::create(kName);
        const auto tag = [&](std::string_view open, std::string_view close) {
          return answer.Between(record, open, close);
        };
        const auto field = [&](std::string_view open, std::string_view close) {
          return EngineText::Utf8(answer.Piece(tag(open, close)));
        };
        hit->Title = field("<title>", "</title>");
        hit->URL = field("<url>", "</url>");
        hit->Writer = field("<writer>", "</writer>");
        hit->Composer = field("<composer>", "</composer>");
        hit->LyricsSummary = field("<lyrics>", "</lyrics>");
        hit->TV = field("<anime>", "</anime>");
        hit->Artist = EngineText::Utf8(answer.Piece(answer.Between(tag("<artist>", "</artist>"), "歌：", "／")));
        page.hits.append(hit);
      });
  return page;
}

namespace {
// One request with every keyword; one answer holds every hit, so it never pages.
class Engine final : public SearchEngine {
 public:
  Engine()
      : SearchEngine({kName,
                      QStringLiteral("SMirel"),
                      -1,
                      -1,
                      &modPrefs::search_useMirel,
                      "Mirel",
                      {MenuHeading::Japanese, 9, QStringLiteral("Mirelune(VOCALOID)")}}) {}
  bool Starts(const SearchQuery&) const override {
    return Chosen() && Configured(MakerServices::AnimeSongSearchBase(), QStringLiteral("Mirelune"),
                                  QStringLiteral("anime-song search"));
  }
  bool Unconfigured() const override { return MakerServices::AnimeSongSearchBase().isEmpty(); }
  Request RequestFor(const SearchQuery& query, qint64) const override {
    return {RequestURL(MakerServices::AnimeSongSearchBase(), query, modPrefs::search_newSongsFirst),
            {{QStringLiteral("X-Quavero-Info"), InfoHeader()}}};
  }
  Answer Parse(QByteArray body) const override { return {ParsePage(body), {}, false}; }
};
}  // namespace

const SearchEngine& Engine() {
  static const class Engine engine;
  return engine;
}

}  // namespace MireluneEngine
