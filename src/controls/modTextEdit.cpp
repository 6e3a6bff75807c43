/*
 * Fills a contextual menu with edit items and runs the chosen one, for line edits and text areas
 * alike. Both entry points wrap the control in a Target, which hides the difference between the
 * two classes, and stop when it fits neither. The actions' object names link the two halves:
 * HandleContextualMenuAction goes by the name, so translated captions do not affect it.
 */
#include "controls/modTextEdit.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>

namespace modTextEdit {

namespace {

// The few operations the edit items need, over the two kinds of text control.
struct Target {
  QLineEdit* line = nullptr;
  QTextEdit* area = nullptr;

  // qobject_cast gives null for the wrong class, so at most one pointer is set.
  explicit Target(QWidget* w) : line(qobject_cast<QLineEdit*>(w)), area(qobject_cast<QTextEdit*>(w)) {}
  bool Valid() const { return line || area; }
  // Needs Valid() first: without a line edit the text area is used unchecked.
  bool ReadOnly() const { return line ? line->isReadOnly() : area->isReadOnly(); }
  bool HasSelection() const { return line ? line->hasSelectedText() : area->textCursor().hasSelection(); }
  void Copy() const { line ? line->copy() : area->copy(); }
  void Paste() const {
    if (!ReadOnly()) line ? line->paste() : area->paste();
  }
  void SelectAll() const { line ? line->selectAll() : area->selectAll(); }
  // The selection becomes the empty text. A read-only control keeps its text whatever asks.
  void RemoveSelection() const {
    if (ReadOnly()) return;
    if (line) {
      line->insert(QString());
    } else {
      // textCursor() returns a copy. Removing through it changes the document, and setting it back
      // puts the visible cursor where the text was removed.
      QTextCursor c = area->textCursor();
      c.removeSelectedText();
      area->setTextCursor(c);
    }
  }
};

QAction* AddItem(QMenu* base, const QString& name, const QString& caption, bool enabled) {
  QAction* a = base->addAction(caption);
  a->setObjectName(name);
  a->setEnabled(enabled);
  return a;
}

// Item names are compared as the menus compare texts: case does not matter.
bool Is(const QString& name, const char* command) {
  return name.compare(QLatin1String(command), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString EditMenuCut() {
  return QCoreApplication::translate("modContextualMenu", "Cu&t", "EditMenuCut");
}
QString EditMenuCopy() {
  return QCoreApplication::translate("modContextualMenu", "&Copy", "EditMenuCopy");
}
QString EditMenuPaste() {
  return QCoreApplication::translate("modContextualMenu", "&Paste", "EditMenuPaste");
}

void HandleConstructContextualMenu(QWidget* control, QMenu* base) {
  const Target t(control);
  if (!t.Valid() || !base) return;
  const bool selected = t.HasSelection();
  AddItem(base, QStringLiteral("Cut"), EditMenuCut(), selected && !t.ReadOnly());
  AddItem(base, QStringLiteral("Copy"), EditMenuCopy(), selected);
  AddItem(base, QStringLiteral("Paste"), EditMenuPaste(), !t.ReadOnly());
}

bool HandleContextualMenuAction(QWidget* control, const QString& name) {
  const Target t(control);
  if (!t.Valid()) return false;
  if (Is(name, "Cut")) {
    // Copying comes first, while the selection still exists. On a read-only control Cut therefore
    // only copies.
    t.Copy();
    t.RemoveSelection();
  } else if (Is(name, "Copy")) {
    t.Copy();
  } else if (Is(name, "Paste")) {
    t.Paste();
  } else if (Is(name, "Clear")) {
    t.RemoveSelection();
  } else if (Is(name, "SelectAll")) {
    t.SelectAll();
  } else {
    return false;
  }
  // The name was known, even if a read-only control ignored the command.
  return true;
}

}  // namespace modTextEdit
