// The maker's anime-song search service: one request with every keyword, one answer with every hit.

#include "prefs/modPrefs.h"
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
  const QString text = QString::fromUtf8(body);
  // The records are read where they lie; the closing part after the last record is not one.
  const QStringView records = modStr::BeforeLast(text, u"<!-- Result -->");
  if (records.isNull()) return page;
  modStr::ForEachField(records, u"<!-- Result -->", [&](QStringView record) {
    auto hit = LyricsSearchResultRef::create(kName);
    const auto tag = [record](QStringView open, QStringView close) { return modStr::BetweenView(record, open, close); };
    hit->Title = tag(u"<TITLE>", u"</TITLE>").toString();
    hit->URL = tag(u"<URL>", u"</URL>").toString();
    hit->Writer = tag(u"<WRITER>", u"</WRITER>").toString();
    hit->Composer = tag(u"<COMPOSER>", u"</COMPOSER>").toString();
    hit->LyricsSummary = tag(u"<LYRICS>", u"</LYRICS>").toString();
    hit->TV = tag(u"<ANIME>", u"</ANIME>").toString();
    hit->Artist = modStr::BetweenView(tag(u"<ARTIST>", u"</ARTIST>"), u"歌：", u"／").toString();
    page.hits.append(hit);
  });
  return page;
}

namespace {
// One request with every keyword; one answer holds every hit, so it never pages.
class Engine final : public SearchEngine {
 public:
  Engine() : SearchEngine({kName, QStringLiteral("SMirel"), -1, -1, &modPrefs::search_useMirel}) {}
  bool Starts(const SearchQuery&) const override {
    return Chosen() && Configured(MakerServices::AnimeSongSearchBase(), QStringLiteral("Mirelune"),
                                  QStringLiteral("anime-song search"));
  }
  Request RequestFor(const SearchQuery& query, qint64) const override {
    return {RequestURL(MakerServices::AnimeSongSearchBase(), query, modPrefs::search_newSongsFirst),
            {{QStringLiteral("X-Quavero-Info"), InfoHeader()}}};
  }
  Answer Parse(const QByteArray& body) const override { return {ParsePage(body), {}, false}; }
};
}  // namespace

const SearchEngine& Engine() {
  static const class Engine engine;
  return engine;
}

}  // namespace MireluneEngine
