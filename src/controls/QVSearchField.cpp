/*
 * Keeps a grey placeholder in the field's own text while no keyword is there. Gaining focus clears
 * the placeholder and losing it brings it back, both judged by IsEmpty, so raw text() may hold the
 * placeholder. SetText walks through the same two steps for text set by code.
 */
#include "controls/QVSearchField.h"

#include <QFocusEvent>

#include "controls/modTextEdit.h"

const QColor QVSearchField::kPlaceholderColor(127, 127, 127);
const QColor QVSearchField::kTextColor(0, 0, 0);

QVSearchField::QVSearchField(QWidget* parent) : QVTextField(parent), _EmptyString(QStringLiteral("ここに入力...")) {}

void QVSearchField::SetEmptyString(const QString& value) {
  // The test must run before _EmptyString changes, or the old placeholder still on show would
  // count as a keyword.
  if (IsEmpty()) setText(value);
  _EmptyString = value;
}

bool QVSearchField::IsEmpty() const {
  const QString t = text();
  // A keyword typed exactly like the placeholder, in whatever letter case, also counts as empty.
  return t.isEmpty() || t.compare(_EmptyString, Qt::CaseInsensitive) == 0;
}

void QVSearchField::RefreshEmptyString() {
  if (IsEmpty()) {
    SetTextColor(kPlaceholderColor);
    setText(_EmptyString);
  } else {
    SetTextColor(kTextColor);
  }
}

void QVSearchField::SetText(const QString& text) {
  // Focus events reach the field only while its window is active; run the handlers directly when
  // they do not, so the field ends in the same state either way.
  setFocus(Qt::OtherFocusReason);
  if (!hasFocus()) Event_GotFocus();
  setText(text);
  // Taken before the focus is cleared: the handler is called directly if no focus was held or if
  // clearing did not remove it, otherwise focusOutEvent has run it.
  const bool focused = hasFocus();
  if (QWidget* w = window()->focusWidget()) w->clearFocus();
  if (!focused || hasFocus()) Event_LostFocus();
}

bool QVSearchField::Event_KeyDown(const QString&) {
  return false;
}

void QVSearchField::Event_Open() {
  Q_EMIT Open();
  RefreshEmptyString();
}

bool QVSearchField::RaiseConstructContextualMenu(QMenu* base) {
  modTextEdit::HandleConstructContextualMenu(this, base);
  return true;
}

bool QVSearchField::RaiseContextualMenuAction(QAction* item) {
  return modTextEdit::HandleContextualMenuAction(this, item ? item->objectName() : QString());
}

void QVSearchField::Event_GotFocus() {
  if (IsEmpty()) setText(QString());
  SetTextColor(kTextColor);
}

void QVSearchField::Event_LostFocus() {
  RefreshEmptyString();
}

namespace {

// A popup menu (the contextual menu) borrows the focus without the field being left.
bool FocusStaysInWindow(const QFocusEvent* e) {
  return e->reason() == Qt::PopupFocusReason;
}

}  // namespace

void QVSearchField::focusInEvent(QFocusEvent* e) {
  QVTextField::focusInEvent(e);
  if (!FocusStaysInWindow(e)) Event_GotFocus();
}

void QVSearchField::focusOutEvent(QFocusEvent* e) {
  QVTextField::focusOutEvent(e);
  if (!FocusStaysInWindow(e)) Event_LostFocus();
}

void QVSearchField::SetTextColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Active, QPalette::Text, color);
  // Setting both groups keeps the colour the same when the window goes inactive.
  p.setColor(QPalette::Inactive, QPalette::Text, color);
  setPalette(p);
}
