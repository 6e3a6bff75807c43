/*
 * Hands out each toolbar icon from an SVG embedded in the program, registering the resource set
 * before the first one is opened.
 */
#include "resources/ToolbarPictures.h"

#include <QString>

// The pictures are resources of the static core library: pull them in explicitly.
static void InitToolbarResource() {
  // The macro declares a function of its own, so it must be used outside any namespace.
  Q_INIT_RESOURCE(toolbar);
}

namespace {

QIcon Load(const char* name) {
  // The comma expression runs the registration once, at the first load; "true" only gives the
  // static a value.
  static const bool loaded = (InitToolbarResource(), true);
  Q_UNUSED(loaded);
  return QIcon(QStringLiteral(":/toolbar/") + QLatin1String(name));
}

}  // namespace

// Each accessor keeps its own static icon, and the copies returned share its data.
#define QV_TOOLBAR_PICTURE(accessor, file)   \
  QIcon accessor() {                         \
    static const QIcon picture = Load(file); \
    return picture;                          \
  }

QV_TOOLBAR_PICTURE(ToolbarSearchWin, "search_win.svg")
QV_TOOLBAR_PICTURE(ToolbarSaveWin, "save_win.svg")
QV_TOOLBAR_PICTURE(ToolbarPrintWin, "print_win.svg")
QV_TOOLBAR_PICTURE(ToolbarApplyWin, "apply_win.svg")
QV_TOOLBAR_PICTURE(ToolbarStopWin, "stop_win.svg")
QV_TOOLBAR_PICTURE(ToolbarSearchMac, "search_mac.svg")
QV_TOOLBAR_PICTURE(ToolbarSaveMac, "save_mac.svg")
QV_TOOLBAR_PICTURE(ToolbarPrintMac, "print_mac.svg")
QV_TOOLBAR_PICTURE(ToolbarApplyMac, "apply_mac.svg")
QV_TOOLBAR_PICTURE(ToolbarStopMac, "stop_mac.svg")

#undef QV_TOOLBAR_PICTURE
