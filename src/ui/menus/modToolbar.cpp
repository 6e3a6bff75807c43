/*
 * Looks up the toolbar captions anew on each call; their English texts all differ, so no
 * disambiguating name is passed, unlike in the menu captions.
 */
#include "ui/menus/modToolbar.h"

#include <QCoreApplication>

namespace modToolbar {

QString kToolbarSearch() {
  return QCoreApplication::translate("modToolbar", "Search");
}

QString kToolbarSave() {
  return QCoreApplication::translate("modToolbar", "Save");
}

QString kToolbarPrint() {
  return QCoreApplication::translate("modToolbar", "Print");
}

QString kToolbarApply() {
  return QCoreApplication::translate("modToolbar", "Apply");
}

QString kToolbarStop() {
  return QCoreApplication::translate("modToolbar", "Stop");
}

}  // namespace modToolbar
