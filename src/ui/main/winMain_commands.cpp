// The main window's side of the menu bar: item lookup, the ten commands bound to this window, and the
// enabling step. The menu bar calls RunMenuHandler with the chosen item's name and Event_EnableMenuItems
// before it shows its items.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "controls/LyricsField.h"
#include "ui/main/winMain.h"
#include "util/modMsg.h"

namespace {

// A menu is named by its QMenu, an item by its action; a menu is reached through its action.
QString NameOf(const QAction* action) {
  // QAction::menu() is null for an item that opens no submenu, and a submenu whose QMenu has no
  // object name falls back to its action's name.
  const QMenu* menu = action->menu();
  return menu && !menu->objectName().isEmpty() ? menu->objectName() : action->objectName();
}

// Searches depth first, testing an action before the items of its submenu, so the first match in
// menu order wins. A null index accepts any data. With an index, the action's data must equal it
// too; data that was never set reads as 0, so index 0 also matches a same-named item without data.
QAction* Find(const QList<QAction*>& actions, const QString& name, const qint64* index) {
  for (QAction* action : actions) {
    if (NameOf(action) == name && (!index || action->data().toLongLong() == *index)) return action;
    if (QMenu* sub = action->menu())
      if (QAction* found = Find(sub->actions(), name, index)) return found;
  }
  return nullptr;
}

// The cast gives null for a null widget or one that is not a QMenuBar, so callers must expect null
// there as well as for an unknown name.
QAction* FindItem(const QWidget* bar, const QString& name, const qint64* index = nullptr) {
  const auto* menuBar = qobject_cast<const QMenuBar*>(bar);
  return menuBar ? Find(menuBar->actions(), name, index) : nullptr;
}

// Accepts null, so the enabling step can run through its whole list even when an item is not in
// the bar.
void SetEnabled(QAction* item, bool enabled) {
  if (item) item->setEnabled(enabled);
}

}  // namespace

// Each entry of the included list becomes one getter that searches the bar anew on every call, so
// no pointer is kept that a rebuilt menu could leave dangling. The entry's kind picks the
// QV_MENU_IF_ macro that receives the definition.
#define QV_MENU_ITEM(name, kind) \
  QV_MENU_IF_##kind(QAction* winMain::name() const { return FindItem(menuWidget(), MenuNameText(MenuName::name)); })
#include "ui/menus/MenuNames.inc"
#undef QV_MENU_ITEM

// Items sharing this name are told apart by the number in their data.
QAction* winMain::LinkMenuGo(qint64 index) const {
  return FindItem(menuWidget(), MenuNameText(MenuName::LinkMenuGo), &index);
}

QAction* winMain::SearchSelection(qint64 index) const {
  return FindItem(menuWidget(), MenuNameText(MenuName::SearchSelection), &index);
}

void winMain::AddMenuHandlers() {
  menuHandlers_ = {
      {MenuName::FileClose, &winMain::_FileClose_Action},
      {MenuName::iTunesApply, &winMain::_iTunesApply_Action},
      {MenuName::LyricsCopy, &winMain::_LyricsCopy_Action},
      {MenuName::LyricsPrint, &winMain::_LyricsPrint_Action},
      {MenuName::LyricsPrintPreview, &winMain::_LyricsPrintPreview_Action},
      {MenuName::LyricsReload, &winMain::_LyricsReload_Action},
      {MenuName::LyricsSaveSave, &winMain::_LyricsSaveSave_Action},
      {MenuName::LyricsSaveSaveAs, &winMain::_LyricsSaveSaveAs_Action},
      {MenuName::LyricsSaveSaveAsIpod, &winMain::_LyricsSaveSaveAsIpod_Action},
      {MenuName::LyricsStop, &winMain::_LyricsStop_Action},
  };
}

// The result says whether a handler was found; the handler's own return value is discarded.
bool winMain::RunMenuHandler(const QString& itemName) {
  for (const MenuBinding& binding : menuHandlers_)
    if (itemName == MenuNameText(binding.item)) {
      (this->*binding.handler)();
      return true;
    }
  return false;
}

bool winMain::HandlesMenuItem(const QString& itemName) const {
  for (const MenuBinding& binding : menuHandlers_)
    if (itemName == MenuNameText(binding.item)) return true;
  return false;
}

// LyricsData must be set by now, as it is read without a check.
void winMain::Event_EnableMenuItems() {
  const bool ready = MainLyrics()->LyricsData->Ready;
  SetEnabled(LyricsCopy(), ready);
  SetEnabled(LyricsSave(), ready);
  SetEnabled(LyricsSaveSave(), ready);
  SetEnabled(LyricsSaveSaveAs(), ready);
  SetEnabled(LyricsSaveSaveAsIpod(), ready);
  SetEnabled(LyricsPrint(), ready);
  SetEnabled(LyricsPrintPreview(), ready);
  SetEnabled(iTunesApply(), ready);
  SetEnabled(LyricsStop(), DownloadInProgress);
  // With no address but lyrics ready, reload stays enabled, because ReloadLyrics can then redraw
  // them without a download.
  SetEnabled(LyricsReload(), !DownloadInProgress && (!LastURL.isEmpty() || ready));
}

bool winMain::_FileClose_Action() {
  // CloseForQuit sets quitting_ before closing, so closeEvent does not ask a second time about
  // waiting downloads.
  if (modMsg::QuitWarning(QStringLiteral("Quaveroを終了しますか？"),
                          QStringLiteral("メイン画面を閉じると、アプリケーションが終了します。")))
    CloseForQuit();
  return false;
}

bool winMain::_iTunesApply_Action() {
  DoiTunes(true);
  return false;
}

bool winMain::_LyricsCopy_Action() {
  DoCopy();
  return false;
}

bool winMain::_LyricsPrint_Action() {
  DoPrint(false);
  return false;
}

bool winMain::_LyricsPrintPreview_Action() {
  DoPrint(true);
  return false;
}

bool winMain::_LyricsReload_Action() {
  ReloadLyrics();
  return false;
}

bool winMain::_LyricsSaveSave_Action() {
  DoSave(false);
  return false;
}

bool winMain::_LyricsSaveSaveAs_Action() {
  DoSave(true);
  return false;
}

bool winMain::_LyricsSaveSaveAsIpod_Action() {
  DoiPod();
  return false;
}

bool winMain::_LyricsStop_Action() {
  StopLoading();
  return false;
}
