// Sing365: chosen and started like the other engines (Latin keywords, any of title, artist and
// lyrics), but it sends no request and is done at once.

#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "search/SearchEngines.h"

namespace Sing365Engine {

namespace {
class Engine final : public SearchEngine {
 public:
  Engine() : SearchEngine({kName, QStringLiteral("SSing365"), -1, 0, &modPrefs::search_useSing365com, "Sing365com"}) {}
  bool Starts(const SearchQuery& query) const override {
    return SingleByte(query) && Chosen() &&
           (!query.title.isEmpty() || !query.artist.isEmpty() || !query.lyrics.isEmpty());
  }
  bool SendsRequest() const override { return false; }
  Request RequestFor(const SearchQuery&, qint64) const override { return {}; }
  Answer Parse(QByteArray) const override { return {}; }
};
}  // namespace

const SearchEngine& Engine() {
  static const class Engine engine;
  return engine;
}

}  // namespace Sing365Engine
