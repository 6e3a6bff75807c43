#include "ui/menus/modContextualMenu.h"

#include <QCoreApplication>

namespace modContextualMenu {

QString EditMenuCut() {
  return QCoreApplication::translate("modContextualMenu", "Cu&t");
}

QString EditMenuCopy() {
  return QCoreApplication::translate("modContextualMenu", "&Copy");
}

QString EditMenuPaste() {
  return QCoreApplication::translate("modContextualMenu", "&Paste");
}

}  // namespace modContextualMenu
