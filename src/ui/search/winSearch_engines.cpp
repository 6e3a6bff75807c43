// The engines' handlers: each engine's GoSearch builds and sends its request, its ParseResult reads a
// result page through the engine's parser and hands the hits on, and its ErrorEnd ends it.

#include "net/QVSearchSocket.h"
#include "prefs/modPrefs.h"
#include "search/MakerServices.h"
#include "search/SearchEngines.h"
#include "sites/SiteHosts.h"
#include "ui/search/winSearch.h"
#include "util/DebugLog.h"

void winSearch::BindEngines() {
  const auto bind = [this](QVSearchSocket* engine, void (winSearch::*go)(), void (winSearch::*parse)(const QByteArray&),
                           bool (winSearch::*error)(qint64)) {
    connect(engine, &QVSearchSocket::GoSearch, this, go);
    if (parse) connect(engine, &QVSearchSocket::ParseResult, this, parse);
    // An empty reply is a page without hits.
    connect(engine, &QVSearchSocket::EmptyResult, this, [this, engine] { EngineFinished(engine); });
    connect(engine, &QVSearchSocket::ErrorEnd, this, [this, engine, error](qint64 code, bool* handled) {
      if (error) {
        *handled = (this->*error)(code);
        return;
      }
      EngineFinished(engine);
      *handled = false;
    });
  };
  bind(SUtamap(), &winSearch::SUtamap_GoSearch, &winSearch::SUtamap_ParseResult, nullptr);
  bind(SKashiGet(), &winSearch::SKashiGet_GoSearch, &winSearch::SKashiGet_ParseResult, nullptr);
  bind(SUtanet(), &winSearch::SUtanet_GoSearch, &winSearch::SUtanet_ParseResult, &winSearch::SUtanet_ErrorEnd);
  bind(SLyricsSearchEngine(), &winSearch::SLyricsSearchEngine_GoSearch, &winSearch::SLyricsSearchEngine_ParseResult,
       nullptr);
  // The Sing365 engine sends no request: its only event is GoSearch.
  connect(SSing365(), &QVSearchSocket::GoSearch, this, &winSearch::SSing365_GoSearch);
  bind(SMirel(), &winSearch::SMirel_GoSearch, &winSearch::SMirel_ParseResult, nullptr);
  bind(SExtraEngine(), &winSearch::SExtraEngine_GoSearch, &winSearch::SExtraEngine_ParseResult,
       &winSearch::SExtraEngine_ErrorEnd);
}

void winSearch::EngineFinished(QVSearchSocket* engine) {
  engine->Done = true;
  SearchDone();
}

void winSearch::DeliverPage(QVSearchSocket* engine, const EnginePage& page, const std::function<bool()>& mayPage) {
  if (page.noHits || !AddResults(page.hits)) {
    EngineFinished(engine);
    return;
  }
  engine->SelfMaxPage = std::min(engine->SelfMaxPage, modPrefs::GetRealMaxPages());
  if (page.hasNext && mayPage()) {
    ++engine->PageCount;
    engine->Search();
    return;
  }
  EngineFinished(engine);
}

// --- UtaMap ---

void winSearch::SUtamap_GoSearch() {
  QVSearchSocket* engine = SUtamap();
  engine->WebsiteName = UtaMapEngine::kName;
  engine->SelfMaxPage = UtaMapEngine::kMaxPage;
  engine->Done = false;
  engine->Get(UtaMapEngine::RequestURL(SiteHosts::Origin(QLatin1String("https"), SiteHosts::kUtaMapHost), Query(),
                                       engine->PageCount, modPrefs::search_newSongsFirst));
}

void winSearch::SUtamap_ParseResult(const QByteArray& content) {
  QVSearchSocket* engine = SUtamap();
  DeliverPage(engine, UtaMapEngine::ParsePage(content),
              [engine] { return engine->PageCount + 1 < engine->SelfMaxPage; });
}

// --- KashiGet: built whole, though the search command never starts it ---

void winSearch::SKashiGet_GoSearch() {
  QVSearchSocket* engine = SKashiGet();
  engine->WebsiteName = KashiGetEngine::kName;
  engine->SelfMaxPage = KashiGetEngine::kMaxPage;
  engine->Done = false;
  engine->Get(KashiGetEngine::RequestURL(SiteHosts::Origin(QLatin1String("http"), SiteHosts::kKashiGetLyricHost),
                                         Query(), engine->PageCount));
}

void winSearch::SKashiGet_ParseResult(const QByteArray& content) {
  QVSearchSocket* engine = SKashiGet();
  DeliverPage(engine, KashiGetEngine::ParsePage(content), [engine] { return engine->PageCount < engine->SelfMaxPage; });
}

// --- Uta-Net ---

void winSearch::SUtanet_GoSearch() {
  QVSearchSocket* engine = SUtanet();
  engine->WebsiteName = UtaNetEngine::kName;
  engine->SelfMaxPage = UtaNetEngine::kMaxPage;
  engine->Done = false;
  engine->Get(UtaNetEngine::RequestURL(SiteHosts::Origin(QLatin1String("https"), SiteHosts::kUtaNetHost), Query(),
                                       engine->PageCount, modPrefs::search_newSongsFirst));
}

void winSearch::SUtanet_ParseResult(const QByteArray& content) {
  // One page per search: its page limit is 1.
  DeliverPage(SUtanet(), UtaNetEngine::ParsePage(content), [] { return false; });
}

bool winSearch::SUtanet_ErrorEnd(qint64 code) {
  EngineFinished(SUtanet());
  return code == 404;  // nothing found: no dialog
}

// --- the English lyrics search site ---

void winSearch::SLyricsSearchEngine_GoSearch() {
  QVSearchSocket* engine = SLyricsSearchEngine();
  engine->WebsiteName = EnglishLyricsEngine::kName;
  engine->SelfMaxPage = EnglishLyricsEngine::kMaxPage;
  engine->Done = false;
  engine->Get(EnglishLyricsEngine::RequestURL(
      SiteHosts::Origin(QLatin1String("http"), SiteHosts::kLyricsSearchEngineSearchHost), Query(), engine->PageCount));
}

void winSearch::SLyricsSearchEngine_ParseResult(const QByteArray& content) {
  QVSearchSocket* engine = SLyricsSearchEngine();
  const EnginePage page = EnglishLyricsEngine::ParsePage(content);
  if (page.formatChanged)
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("LyricsSearchEngine: Failed to parse (format changed)"));
  DeliverPage(engine, page, [engine] { return engine->PageCount + 1 < engine->SelfMaxPage; });
}

// --- Sing365: sends nothing and is done at once ---

void winSearch::SSing365_GoSearch() {
  EngineFinished(SSing365());
}

// --- the anime-song search service ---

void winSearch::SMirel_GoSearch() {
  QVSearchSocket* engine = SMirel();
  engine->SetRequestHeader(QStringLiteral("X-Quavero-Info"), MireluneEngine::InfoHeader());
  engine->WebsiteName = MireluneEngine::kName;
  engine->Done = false;
  engine->Get(
      MireluneEngine::RequestURL(MakerServices::AnimeSongSearchBase(), Query(), modPrefs::search_newSongsFirst));
}

void winSearch::SMirel_ParseResult(const QByteArray& content) {
  // One answer holds every hit: the engine ends whatever the list answers.
  AddResults(MireluneEngine::ParsePage(content).hits);
  EngineFinished(SMirel());
}

// --- the web-search service ---

void winSearch::SExtraEngine_GoSearch() {
  QVSearchSocket* engine = SExtraEngine();
  engine->WebsiteName = WebSearchEngine::kName;
  engine->SelfMaxPage = 1;
  engine->Done = false;
  engine->SetRequestHeader(QStringLiteral("Referer"), MakerServices::WebSearchTopPage());
  engine->Get(WebSearchEngine::RequestURL(MakerServices::WebSearchEndpoint(), Query(), modPrefs::search_noGuitarCode));
}

void winSearch::SExtraEngine_ParseResult(const QByteArray& content) {
  QVSearchSocket* engine = SExtraEngine();
  const WebSearchEngine::Answer answer =
      WebSearchEngine::ParseAnswer(content, [this](LyricsSearchResult& hit) { ExtraEngineCleaner(hit); });
  for (const QString& message : answer.errors) DebugLog::Event(QStringLiteral("Error"), message);
  if (answer.reauthenticate) Q_EMIT ReauthenticationRequested();
  if (!answer.addResults) {
    EngineFinished(engine);
    return;
  }
  EnginePage page;
  page.hits = answer.hits;
  // One request per search: the page rule never asks again.
  DeliverPage(engine, page, [] { return false; });
}

bool winSearch::SExtraEngine_ErrorEnd(qint64 code) {
  EngineFinished(SExtraEngine());
  if (code != 400 && code != 403) return false;
  // The service refuses this client until the user signs in again.
  Q_EMIT ReauthenticationRequested();
  return true;
}
