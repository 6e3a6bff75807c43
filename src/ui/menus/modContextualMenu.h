#pragma once

// The contextual menus of the search result list (its rows and its column header) and the captions
// of every contextual menu; each caption is a localized constant with its English default.

#include <QString>

class QMenu;
class ResultBox;

namespace modContextualMenu {

QString kListMenuDownload();
QString kListMenuDownloadAll();
QString kListMenuArtistFilter();
QString kListMenuCancelArtist();
QString kListMenuCopyURL();
QString kListMenuShowURL();
QString kListMenuResetColumnsToDefault();
QString EditMenuCut();
QString EditMenuCopy();
QString EditMenuPaste();

// Appends the row menu to `base` (after what it holds): Download, Download All, a separator, Filter
// by Artist, Cancel Filter, a separator, then Copy URL with Shift held or Open URL without. The items
// that act on one row are disabled when two or more rows are selected.
void CreateBaseForResultsList(QMenu* base, const ResultBox* list);
// Appends the header menu: Reset Columns To Default, a separator, then one checkable item per column
// (named "ToggleVisibleColumn", its column index as data), ticked while the column shows.
void CreateBaseForResultsListHeading(QMenu* base, const ResultBox* list);

}  // namespace modContextualMenu
