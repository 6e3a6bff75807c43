#pragma once

// The search engines' requests and result pages as pure functions of keywords and bytes, one file per
// engine. Each file also gives its engine behind the SearchEngine interface (Engine()), through which
// the search session drives it; tests and benchmarks call the functions directly.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "search/LyricsSearchResult.h"
#include "search/SearchQuery.h"

class SearchEngine;

// What one result page yields.
struct EnginePage {
  QList<LyricsSearchResultRef> hits;
  bool noHits = false;         // the page says nothing was found: the engine ends without adding any
  bool hasNext = false;        // the page links to a further page of hits
  bool formatChanged = false;  // the page is not in the expected layout
};

namespace UtaMapEngine {
inline const QString kName = QStringLiteral("うたまっぷ");
inline constexpr qint64 kMaxPage = 10;
// origin: scheme and host the search page is fetched from.
QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page, bool newSongsFirst);
EnginePage ParsePage(const QByteArray& body);
const SearchEngine& Engine();
}  // namespace UtaMapEngine

namespace UtaNetEngine {
inline const QString kName = QStringLiteral("歌ネット");
inline constexpr qint64 kMaxPage = 1;
QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page, bool newSongsFirst);
EnginePage ParsePage(const QByteArray& body);
const SearchEngine& Engine();
}  // namespace UtaNetEngine

namespace EnglishLyricsEngine {
inline const QString kName = QStringLiteral("Lyrics Search Engine");
inline constexpr qint64 kMaxPage = 5;
QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page);
EnginePage ParsePage(const QByteArray& body);
// The same page read with a search for each marker of a row, as rows were read before they were walked
// once: what the walk must agree with.
EnginePage ParsePageBySearches(const QByteArray& body);
const SearchEngine& Engine();
}  // namespace EnglishLyricsEngine

namespace KashiGetEngine {
inline const QString kName = QStringLiteral("歌詞GET");
inline constexpr qint64 kMaxPage = 3;
QString RequestURL(const QString& origin, const SearchQuery& query, qint64 page);
EnginePage ParsePage(const QByteArray& body);
const SearchEngine& Engine();
}  // namespace KashiGetEngine

namespace MireluneEngine {
inline const QString kName = QStringLiteral("Mirelune");
// base: scheme and host of the anime-song search service.
QString RequestURL(const QString& base, const SearchQuery& query, bool newSongsFirst);
// The product-information header every request carries.
QString InfoHeader();
EnginePage ParsePage(const QByteArray& body);
const SearchEngine& Engine();
}  // namespace MireluneEngine

namespace WebSearchEngine {
inline const QString kName = QStringLiteral("Quavero (Web)");
// endpoint: the web-search address the query is appended to.
QString RequestURL(const QString& endpoint, const SearchQuery& query, bool noGuitarCode);

struct Answer {
  QList<LyricsSearchResultRef> hits;
  bool addResults = false;      // the answer held a list of hits (possibly empty) to hand on
  bool reauthenticate = false;  // the service asks the client to sign in again
  QStringList errors;           // debug-log messages of kind "Error"
};
// clean: rewrites a kept hit's title and artist; whatever it throws ends the answer without hits.
Answer ParseAnswer(const QByteArray& body, const std::function<void(LyricsSearchResult&)>& clean);
const SearchEngine& Engine();
}  // namespace WebSearchEngine

// Sing365: chosen and started like the others, it sends no request and is done at once.
namespace Sing365Engine {
inline const QString kName = QStringLiteral("Sing365");
const SearchEngine& Engine();
}  // namespace Sing365Engine
