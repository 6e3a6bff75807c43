// The search window's side of the menu bar: File > Close and File > Preferences are its own; every
// other item goes to the application.

#include "ui/prefs/winPrefs.h"
#include "ui/search/winSearch.h"

bool winSearch::HandlesMenuItem(const QString& itemName) const {
  return itemName == MenuNameText(MenuName::FileClose) || itemName == MenuNameText(MenuName::FilePrefs);
}

bool winSearch::RunMenuItem(const QString& itemName, qint64) {
  if (itemName == MenuNameText(MenuName::FileClose)) return _FileClose_Action();
  if (itemName == MenuNameText(MenuName::FilePrefs)) return _FilePrefs_Action();
  return false;
}

bool winSearch::_FileClose_Action() {
  // Hides the window (see closeEvent).
  close();
  return false;
}

bool winSearch::_FilePrefs_Action() {
  winPrefs::ShowFromSearchWindow();
  return false;
}
