#pragma once

// Captions of the menu bars. Each is a localized text with its English default; the translation
// context is "modMenu" and the constant's name tells apart captions that share a default ("&Copy").

#include <QString>

namespace modMenu {

QString FileMenu();
QString FileMenuClose();
QString FileMenuSearch();
QString FileMenuShowMain();
QString FileMenuPageSetup();
QString FileMenuPrefs();
QString FileMenuQuit();
QString EditMenu();
QString EditMenuUndo();
QString EditMenuCut();
QString EditMenuCopy();
QString EditMenuPaste();
QString EditMenuClear();
QString EditMenuSelectAll();
QString LyricsMenu();
QString LyricsMenuCopy();
QString LyricsMenuSave();
QString LyricsMenuSave_Save();
QString LyricsMenuSave_SaveAs();
QString LyricsMenuSave_SaveToiPod();
QString LyricsMenuPrintPreview();
QString LyricsMenuPrint();
QString LyricsMenuReload();
QString LyricsMenuStop();
QString LinkMenu();
QString SearchMenu();
QString iTunesMenu();
QString iTunesMenuApply();
QString iTunesMenuGoNext();
QString iTunesMenuGoPrev();
QString iTunesMenuExecute();
QString iTunesMenuScripts();
QString iTunesMenu_MusicMenu();
QString iTunesMenu_MusicMenuScripts();
QString HelpMenu();
QString HelpMenuQVHelp();
QString HelpMenuAboutQV();
QString HelpMenuGoSupport();
QString HelpMenuGoDonate();
QString HelpMenuGoTwitter();
QString HelpMenuReportProblem();

}  // namespace modMenu
