// Who hears the preferences' change notice, and the menu bar's own part: the Search menu's ticks.

#include <QAction>
#include <QMenuBar>

#include "app/App.h"
#include "net/ProxySettings.h"
#include "prefs/PrefsNotice.h"
#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "search/SearchWindowLink.h"
#include "ui/main/winMain.h"
#include "util/NilObjectException.h"

namespace {

void TickSearchSelection(qint64 index, bool on) {
  QAction* item = App::SearchSelection(index);
  if (!item) throw NilObjectException(QStringLiteral("SearchSelection ") + QString::number(index));
  item->setCheckable(true);
  item->setChecked(on);
}

// The Search menu's items exist once the menus have installed the menu bar.
void TickSearchSites() {
  if (!App::MenuBar) return;
  for (const SearchEngine* engine : SearchEngine::All())
    if (engine->Menu().heading != SearchEngine::MenuHeading::None)
      TickSearchSelection(engine->Menu().index, engine->Chosen());
}

}  // namespace

void App::ListenToPrefs() {
  winMain::ListenToPrefs();
  // A proxy changed with the preferences' OK is the route of Qt's next request that names none of its own.
  modPrefs::Subscribe(QStringLiteral("network route"), ProxySettings::RouteQtRequests);
  modPrefs::Subscribe(QStringLiteral("Search menu"), TickSearchSites);
  // The search window's tool tips, hints and placeholders follow; a window not built yet is left unbuilt.
  modPrefs::Subscribe(QStringLiteral("search window"), [] {
    if (SearchWindowLink* search = SearchWindowLink::Instance()) search->ApplyPrefs();
  });
}
