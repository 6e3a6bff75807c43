// Who hears the preferences' change notice, and the menu bar's own part: the Search menu's ticks.

#include <QAction>
#include <QMenuBar>

#include "app/App.h"
#include "net/ProxySettings.h"
#include "prefs/PrefsNotice.h"
#include "prefs/modPrefs.h"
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
  TickSearchSelection(0, modPrefs::search_useUtamap);
  TickSearchSelection(1, modPrefs::search_useKashiGet);
  TickSearchSelection(2, modPrefs::search_useUtanet);
  TickSearchSelection(3, modPrefs::search_useExtraEngine);
  TickSearchSelection(9, modPrefs::search_useMirel);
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
