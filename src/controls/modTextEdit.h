#pragma once

// The shared edit items of the contextual menu of text controls. A text control here is a QLineEdit
// or a QTextEdit (the program's own text controls derive from them); anything else is left alone.

#include <QString>

class QMenu;
class QWidget;

namespace modTextEdit {

// Appends "Cut", "Copy" and "Paste" (the actions' object names) to the menu, enabled as the
// control's selection and read-only state allow.
void HandleConstructContextualMenu(QWidget* control, QMenu* base);

// The items' captions; they belong with the captions of every contextual menu (modContextualMenu).
QString EditMenuCut();
QString EditMenuCopy();
QString EditMenuPaste();

// Runs the edit action named "Cut", "Copy", "Paste", "Clear" or "SelectAll" on the control and
// answers true; answers false, doing nothing, for any other name.
bool HandleContextualMenuAction(QWidget* control, const QString& name);

}  // namespace modTextEdit
