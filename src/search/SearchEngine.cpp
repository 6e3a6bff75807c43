/*
 * Keeps the ordered list of engines and the small checks shared around it: finding the engine of a
 * menu row, testing the keywords for two-byte characters, and reporting a service without an
 * address. An engine's position in the list is also the index under which SearchSession keeps its
 * socket and flags.
 */
#include "search/SearchEngine.h"

#include "search/SearchEngines.h"
#include "util/DebugLog.h"
#include "util/modStr.h"

const QList<const SearchEngine*>& SearchEngine::All() {
  // The one list of engines. The sockets are made in this order and the Search button's tip names
  // the chosen ones in it.
  static const QList<const SearchEngine*> engines = {
      &UtaMapEngine::Engine(),        &KashiGetEngine::Engine(), &UtaNetEngine::Engine(),    &Sing365Engine::Engine(),
      &EnglishLyricsEngine::Engine(), &MireluneEngine::Engine(), &WebSearchEngine::Engine(),
  };
  return engines;
}

const SearchEngine* SearchEngine::OfMenuRow(qint64 index) {
  // An engine without a menu row keeps the default index -1, so the heading test stops a lookup of
  // -1 from finding it.
  for (const SearchEngine* engine : All())
    if (engine->Menu().heading != MenuHeading::None && engine->Menu().index == index) return engine;
  return nullptr;
}

bool SearchEngine::SingleByte(const SearchQuery& query) {
  return !modStr::ContainsTwoBytesChar(query.title) && !modStr::ContainsTwoBytesChar(query.artist) &&
         !modStr::ContainsTwoBytesChar(query.lyrics) && !modStr::ContainsTwoBytesChar(query.tv);
}

bool SearchEngine::Configured(const QString& address, const QString& component, const QString& service) {
  if (!address.isEmpty()) return true;
  DebugLog::Event(QStringLiteral("Checkpoint"), component + QStringLiteral(": the ") + service +
                                                    QStringLiteral(" service is not configured; not searched"));
  return false;
}
