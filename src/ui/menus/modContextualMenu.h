#pragma once

// Captions of the contextual menus. Only the shared edit items are here so far; each caption is a
// localized constant with its English default.

#include <QString>

namespace modContextualMenu {

QString EditMenuCut();
QString EditMenuCopy();
QString EditMenuPaste();

}  // namespace modContextualMenu
