// The main window's toolbar: the desktop pictures when it opens, and the command of each button.

#include <QAction>

#include "platform/KeyboardState.h"
#include "resources/ToolbarPictures.h"
#include "search/SearchWindowLink.h"
#include "ui/main/winMain.h"
#include "ui/menus/mainToolbarTemplate.h"
#include "util/DebugLog.h"

void winMain::mainToolbar_Open() {
  mainToolbarTemplate* toolbar = Toolbar();
  // By position, as the template built them.
  toolbar->Item(0)->setIcon(ToolbarSearchMac());
  toolbar->Item(2)->setIcon(ToolbarSaveMac());
  toolbar->Item(3)->setIcon(ToolbarPrintMac());
  toolbar->Item(5)->setIcon(ToolbarApplyMac());
  toolbar->Item(7)->setIcon(ToolbarStopMac());
}

void winMain::mainToolbar_Action(QAction* item) {
  const QString name = item->objectName();
  const auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
  if (is("Stop")) {
    StopLoading();
  } else if (is("Search")) {
    // Nothing shows while no search window is registered.
    if (SearchWindowLink* search = SearchWindowLink::Instance()) search->Show();
  } else if (is("Save")) {
    DoSave(false);
  } else if (is("Print")) {
    // Option-click shows the preview; most Linux window managers keep Alt+click for themselves, so
    // Ctrl-click (Shift is taken: it asks for the print dialog) does the same.
    DoPrint(platform::OptionDown() || platform::CurrentModifiers().testFlag(Qt::ControlModifier));
  } else if (is("iTunes")) {
    DoiTunes(true);
  } else {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("BUG: Undefined item name \"") + name +
                                                 QStringLiteral("\" detected in mainToolbar"));
  }
}
