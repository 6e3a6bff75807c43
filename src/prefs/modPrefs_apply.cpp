// Applying the preferences to the running program: the main window's lyrics view, its replacement
// rules, toolbar and watchers, and the Search menu's ticks.

#include <QAction>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include "app/App.h"
#include "controls/LyricsField.h"
#include "controls/ReplacementRuleRunner.h"
#include "platform/Appearance.h"
#include "platform/DefaultFonts.h"
#include "prefs/modPrefs.h"
#include "sites/Lyrics.h"
#include "ui/main/SearchWindowLink.h"
#include "ui/main/winMain.h"
#include "util/NilObjectException.h"

namespace modPrefs {

namespace {

void TickSearchSelection(qint64 index, bool on) {
  QAction* item = App::SearchSelection(index);
  if (!item) throw NilObjectException(QStringLiteral("SearchSelection ") + QString::number(index));
  item->setCheckable(true);
  item->setChecked(on);
}

}  // namespace

void PostProcess() {
  save_asHtml = false;
  view_toolbarIconKind = 1;

  // Reaching the main window creates it; its opening applies the preferences once more, in full.
  winMain* main = winMain::instance();
  LyricsField* view = main->MainLyrics();
  const bool fixedWidth = view->LyricsData->FixedWidth;
  if (fixedWidth) {
    view->SetTextFont(platform::DefaultFontFixedWidth());
  } else if (view->TextFont().compare(view_font, Qt::CaseInsensitive) != 0) {
    view->SetTextFont(view_font);
  }
  if (view->TextSize() != view_fontSize) view->SetTextSize(view_fontSize);
  view->SetTextAlignment(view_centering && !fixedWidth ? Qt::AlignHCenter : Qt::AlignLeading);
  view->SetTextColor(GetViewFontColor(platform::IsDarkAppearance()));
  // Unreadable stored rules are reported once and skipped; the rest still applies.
  view->ReplacementRunner =
      other_lyricsReplacementEnabled ? ReplacementRuleRunner::FromPreferences(other_lyricsReplacementRules) : nullptr;

  main->mainToolbar()->setVisible(view_toolbarVisible);
  if (other_urlCopyEnabled) {
    main->ClipboardWatcher()->setSingleShot(false);
    main->ClipboardWatcher()->start();
  } else {
    main->ClipboardWatcher()->stop();
  }
  main->ExternalWatcher()->stop();

  // The Search menu's items exist once the menus have installed the menu bar.
  if (App::MenuBar) {
    TickSearchSelection(0, search_useUtamap);
    TickSearchSelection(1, search_useKashiGet);
    TickSearchSelection(2, search_useUtanet);
    TickSearchSelection(3, search_useExtraEngine);
    TickSearchSelection(9, search_useMirel);
  }
  // The search window is created here at start-up: its tool tip, hints and placeholders follow.
  if (SearchWindowLink* search = SearchWindowLink::Instance()) search->ApplyPrefs();
}

}  // namespace modPrefs
