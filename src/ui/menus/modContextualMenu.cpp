/*
 * Fills menus that the caller hands in for the result list: one function builds the row menu, the
 * other the column header menu. Both first check their arguments, then append items through one
 * helper that gives each its caption and object name, and set the enabled or ticked state from the
 * list as it is at that moment. Nothing is kept between calls, so a menu shows the list's state
 * only as of its building and has to be built afresh for each showing.
 */
#include "ui/menus/modContextualMenu.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "controls/modTextEdit.h"
#include "platform/KeyboardState.h"
#include "ui/search/ResultBox.h"
#include "util/NilObjectException.h"

namespace modContextualMenu {

namespace {

// The function name goes in as the disambiguating text of the lookup; without a translation the
// English text comes back.
QString Text(const char* english, const char* name) {
  return QCoreApplication::translate("modContextualMenu", english, name);
}

// The object name is never translated, so it identifies the item in any language. The menu owns
// the action; the pointer is returned so that callers can set its state.
QAction* AddItem(QMenu* base, const QString& name, const QString& caption) {
  QAction* item = base->addAction(caption);
  item->setObjectName(name);
  return item;
}

// Runs before anything is appended, so a call that throws leaves the menu as it was.
void Require(const QMenu* base, const ResultBox* list, const char* what) {
  if (!base || !list) throw NilObjectException(QString::fromLatin1(what));
}

}  // namespace

QString kListMenuDownload() {
  return Text("Download", "kListMenuDownload");
}
QString kListMenuDownloadAll() {
  return Text("Download All", "kListMenuDownloadAll");
}
QString kListMenuArtistFilter() {
  return Text("Filter by Artist", "kListMenuArtistFilter");
}
QString kListMenuCancelArtist() {
  return Text("Cancel Filter", "kListMenuCancelArtist");
}
QString kListMenuCopyURL() {
  return Text("Copy URL", "kListMenuCopyURL");
}
QString kListMenuShowURL() {
  return Text("Open URL", "kListMenuShowURL");
}
QString kListMenuResetColumnsToDefault() {
  return Text("Reset Columns To Default", "kListMenuResetColumnsToDefault");
}
// The text controls' shared edit items keep their captions beside them.
QString EditMenuCut() {
  return modTextEdit::EditMenuCut();
}
QString EditMenuCopy() {
  return modTextEdit::EditMenuCopy();
}
QString EditMenuPaste() {
  return modTextEdit::EditMenuPaste();
}

void CreateBaseForResultsList(QMenu* base, const ResultBox* list) {
  Require(base, list, "CreateBaseForResultsList");
  // True with no row selected as well: 0 and 1 leave the single-row items enabled, 2 disables
  // them.
  const bool single = list->SelCount() < 2;
  AddItem(base, QStringLiteral("Download"), kListMenuDownload());
  AddItem(base, QStringLiteral("DownloadAll"), kListMenuDownloadAll());
  base->addSeparator();
  AddItem(base, QStringLiteral("FilterArtist"), kListMenuArtistFilter())->setEnabled(single);
  // Depends on the filter alone, not on how many rows are selected.
  AddItem(base, QStringLiteral("CancelFilter"), kListMenuCancelArtist())->setEnabled(list->IsFilterEnabled());
  base->addSeparator();
  // The key is read once, while the menu is built; pressing or releasing Shift later does not swap
  // the item.
  if (platform::ShiftDown())
    AddItem(base, QStringLiteral("CopyURL"), kListMenuCopyURL())->setEnabled(single);
  else
    AddItem(base, QStringLiteral("ShowURL"), kListMenuShowURL())->setEnabled(single);
}

void CreateBaseForResultsListHeading(QMenu* base, const ResultBox* list) {
  Require(base, list, "CreateBaseForResultsListHeading");
  AddItem(base, QStringLiteral("ResetColumnSize"), kListMenuResetColumnsToDefault());
  base->addSeparator();
  // A list without a model gets just the reset item and the separator, since the loop then never
  // runs.
  const QAbstractItemModel* model = list->model();
  for (int i = 0; model && i < model->columnCount(); ++i) {
    const QString heading = model->headerData(i, Qt::Horizontal).toString();
    // Column 0 has a fixed caption in place of its heading. All these items share one object name,
    // so only the column index in their data tells them apart.
    QAction* item = AddItem(base, QStringLiteral("ToggleVisibleColumn"), i == 0 ? QStringLiteral("ランク") : heading);
    item->setData(i);
    item->setCheckable(true);
    item->setChecked(list->IsColumnVisible(i));
  }
}

}  // namespace modContextualMenu
