/*
 * Supplies menu captions, one function for each, and keeps no state. Each call asks Qt's
 * translator again, so a menu built after a language change gets the new language, while text
 * already set on an action stays until it is set again. Without a translation the English text
 * comes back, ampersand included. The English text and the function name together form the lookup
 * key, so changing either can detach existing translations.
 */
#include "ui/menus/modMenu.h"

#include <QCoreApplication>

namespace modMenu {

// The ampersand is not displayed: the title reads File, and F becomes its mnemonic where the
// platform uses them.
QString FileMenu() {
  return QCoreApplication::translate("modMenu", "&File", "FileMenu");
}

QString FileMenuClose() {
  return QCoreApplication::translate("modMenu", "&Close", "FileMenuClose");
}

QString FileMenuSearch() {
  return QCoreApplication::translate("modMenu", "&Search Lyrics...", "FileMenuSearch");
}

QString FileMenuShowMain() {
  return QCoreApplication::translate("modMenu", "&Main Window", "FileMenuShowMain");
}

// The mnemonic is U, which leaves P to FileMenuPrefs.
QString FileMenuPageSetup() {
  return QCoreApplication::translate("modMenu", "Page Set&up...", "FileMenuPageSetup");
}

QString FileMenuPrefs() {
  return QCoreApplication::translate("modMenu", "&Preferences...", "FileMenuPrefs");
}

QString FileMenuQuit() {
  return QCoreApplication::translate("modMenu", "&Quit", "FileMenuQuit");
}

QString EditMenu() {
  return QCoreApplication::translate("modMenu", "&Edit", "EditMenu");
}

QString EditMenuUndo() {
  return QCoreApplication::translate("modMenu", "&Undo", "EditMenuUndo");
}

// The mnemonic is T because EditMenuCopy has C. When two items of one menu share a letter, the key
// only moves between them and triggers neither.
QString EditMenuCut() {
  return QCoreApplication::translate("modMenu", "Cu&t", "EditMenuCut");
}

QString EditMenuCopy() {
  return QCoreApplication::translate("modMenu", "&Copy", "EditMenuCopy");
}

QString EditMenuPaste() {
  return QCoreApplication::translate("modMenu", "&Paste", "EditMenuPaste");
}

// The caption reads Delete although the function is named Clear; the lookup uses that name, so it
// has to match the one in the translations.
QString EditMenuClear() {
  return QCoreApplication::translate("modMenu", "&Delete", "EditMenuClear");
}

QString EditMenuSelectAll() {
  return QCoreApplication::translate("modMenu", "Select &All", "EditMenuSelectAll");
}

QString LyricsMenu() {
  return QCoreApplication::translate("modMenu", "&Lyrics", "LyricsMenu");
}

// The English text equals that of EditMenuCopy; the third argument is what allows a different
// translation for each.
QString LyricsMenuCopy() {
  return QCoreApplication::translate("modMenu", "&Copy", "LyricsMenuCopy");
}

QString LyricsMenuSave() {
  return QCoreApplication::translate("modMenu", "&Save", "LyricsMenuSave");
}

// Shares its English text with LyricsMenuSave, so again only the name separates the two in the
// lookup.
QString LyricsMenuSave_Save() {
  return QCoreApplication::translate("modMenu", "&Save", "LyricsMenuSave_Save");
}

QString LyricsMenuSave_SaveAs() {
  return QCoreApplication::translate("modMenu", "Save &As...", "LyricsMenuSave_SaveAs");
}

QString LyricsMenuSave_SaveToiPod() {
  return QCoreApplication::translate("modMenu", "Save to &iPod", "LyricsMenuSave_SaveToiPod");
}

// The mnemonic is V, which leaves P to LyricsMenuPrint.
QString LyricsMenuPrintPreview() {
  return QCoreApplication::translate("modMenu", "Print Pre&view", "LyricsMenuPrintPreview");
}

QString LyricsMenuPrint() {
  return QCoreApplication::translate("modMenu", "&Print...", "LyricsMenuPrint");
}

QString LyricsMenuReload() {
  return QCoreApplication::translate("modMenu", "&Reload", "LyricsMenuReload");
}

QString LyricsMenuStop() {
  return QCoreApplication::translate("modMenu", "&Stop", "LyricsMenuStop");
}

// The mnemonic is K because L is taken by LyricsMenu.
QString LinkMenu() {
  return QCoreApplication::translate("modMenu", "Lin&ks", "LinkMenu");
}

QString SearchMenu() {
  return QCoreApplication::translate("modMenu", "&Search", "SearchMenu");
}

QString iTunesMenu() {
  return QCoreApplication::translate("modMenu", "&iTunes", "iTunesMenu");
}

QString iTunesMenuApply() {
  return QCoreApplication::translate("modMenu", "&Apply to Current Track", "iTunesMenuApply");
}

QString iTunesMenuGoNext() {
  return QCoreApplication::translate("modMenu", "&Next Track", "iTunesMenuGoNext");
}

QString iTunesMenuGoPrev() {
  return QCoreApplication::translate("modMenu", "&Back Track", "iTunesMenuGoPrev");
}

QString iTunesMenuExecute() {
  return QCoreApplication::translate("modMenu", "&Execute", "iTunesMenuExecute");
}

// Has no mnemonic. The text ends in the single ellipsis character, not in three full stops as
// FileMenuPrefs does. Qt reads the source text as UTF-8, so the encoding of this file matters, and
// a translation has to be stored under exactly this character.
QString iTunesMenuScripts() {
  return QCoreApplication::translate("modMenu", "Install iTunes Scripts…", "iTunesMenuScripts");
}

QString iTunesMenu_MusicMenu() {
  return QCoreApplication::translate("modMenu", "&Music", "iTunesMenu_MusicMenu");
}

QString iTunesMenu_MusicMenuScripts() {
  return QCoreApplication::translate("modMenu", "Install Music Scripts…", "iTunesMenu_MusicMenuScripts");
}

QString HelpMenu() {
  return QCoreApplication::translate("modMenu", "&Help", "HelpMenu");
}

// H is also the mnemonic of HelpMenu; a menu title and an item inside a menu do not compete for a
// letter.
QString HelpMenuQVHelp() {
  return QCoreApplication::translate("modMenu", "Quavero &Help", "HelpMenuQVHelp");
}

QString HelpMenuAboutQV() {
  return QCoreApplication::translate("modMenu", "&About Quavero...", "HelpMenuAboutQV");
}

QString HelpMenuGoSupport() {
  return QCoreApplication::translate("modMenu", "&Support", "HelpMenuGoSupport");
}

QString HelpMenuGoDonate() {
  return QCoreApplication::translate("modMenu", "&Donate to Project", "HelpMenuGoDonate");
}

QString HelpMenuGoTwitter() {
  return QCoreApplication::translate("modMenu", "Official &X/Twitter", "HelpMenuGoTwitter");
}

QString HelpMenuReportProblem() {
  return QCoreApplication::translate("modMenu", "&Report Problem...", "HelpMenuReportProblem");
}

}  // namespace modMenu
