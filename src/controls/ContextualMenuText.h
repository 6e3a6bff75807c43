#pragma once

// What QVTextField and QVTextArea share: they remember the user's last selection that a contextual
// click did not make and put it back before the contextual menu is built, so Cut and Copy act on the
// text the user had selected; the holder may fill the menu and act on its items first, and the shared
// Cut, Copy and Paste items of text controls serve as the fallback.

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTextEdit>
#include <functional>

#include "controls/modTextEdit.h"

namespace controls_detail {

// Selection start and length as the program counts them: from 0, the start being the insertion
// point when nothing is selected.
inline qint64 SelStartOf(const QLineEdit& e) {
  return e.hasSelectedText() ? e.selectionStart() : e.cursorPosition();
}
inline qint64 SelLengthOf(const QLineEdit& e) {
  return e.hasSelectedText() ? e.selectionLength() : 0;
}
inline void SetSelection(QLineEdit& e, qint64 start, qint64 length) {
  if (length > 0)
    e.setSelection(int(start), int(length));
  else
    e.setCursorPosition(int(start));
}
inline qint64 SelStartOf(const QTextEdit& e) {
  return e.textCursor().selectionStart();
}
inline qint64 SelLengthOf(const QTextEdit& e) {
  const QTextCursor c = e.textCursor();
  return c.selectionEnd() - c.selectionStart();
}
inline void SetSelection(QTextEdit& e, qint64 start, qint64 length) {
  QTextCursor c = e.textCursor();
  const int end = qMax(0, c.document()->characterCount() - 1);
  c.setPosition(qBound(0, int(start), end));
  c.setPosition(qBound(0, int(start + length), end), QTextCursor::KeepAnchor);
  e.setTextCursor(c);
}
template <class Edit, class Fn>
void OnSelectionChange(Edit* e, Fn fn) {
  QObject::connect(e, &Edit::selectionChanged, e, fn);
  QObject::connect(e, &Edit::cursorPositionChanged, e, fn);
}

}  // namespace controls_detail

template <class Base>
class ContextualMenuText : public Base {
 public:
  explicit ContextualMenuText(QWidget* parent = nullptr) : Base(parent) {
    controls_detail::OnSelectionChange(static_cast<Base*>(this), [this] { Event_SelChange(); });
  }

  // Handlers the holder attaches. ConstructContextualMenu may append items to the menu; true means
  // it built the whole menu. ContextualMenuAction answers true when it handled the chosen item.
  std::function<bool(QMenu* base)> ConstructContextualMenu;
  std::function<bool(QAction* item)> ContextualMenuAction;

  qint64 SelStart() const { return controls_detail::SelStartOf(*this); }
  qint64 SelLength() const { return controls_detail::SelLengthOf(*this); }
  void SetSelStart(qint64 start) { controls_detail::SetSelection(*this, start, 0); }
  void SetSelLength(qint64 length) { controls_detail::SetSelection(*this, SelStart(), length); }

  // The selection changed: remember it unless a contextual click or the menu itself changed it.
  virtual void Event_SelChange() {
    if (ContextualMenuBeingOpened) return;
    if (contextualClick) return;
    ContextualSelStart = SelStart();
    ContextualSelLength = SelLength();
  }

  // The contextual menu is being built into `base`: put the remembered selection back, let the
  // holder (or a subclass) fill the menu, add the shared edit items unless that filled it all.
  virtual bool Event_ConstructContextualMenu(QMenu* base) {
    ContextualMenuBeingOpened = true;
    SetSelStart(ContextualSelStart);
    SetSelLength(ContextualSelLength);
    ContextualMenuBeingOpened = false;
    if (!RaiseConstructContextualMenu(base)) modTextEdit::HandleConstructContextualMenu(this, base);
    return true;
  }

  // An item of the contextual menu was chosen: the holder first, then the shared edit action.
  virtual bool Event_ContextualMenuAction(QAction* item) {
    if (RaiseContextualMenuAction(item)) return true;
    return modTextEdit::HandleContextualMenuAction(this, item ? item->objectName() : QString());
  }

 protected:
  // The events this class raises; a subclass that overrides one takes it from the holder.
  virtual bool RaiseConstructContextualMenu(QMenu* base) {
    return ConstructContextualMenu ? ConstructContextualMenu(base) : false;
  }
  virtual bool RaiseContextualMenuAction(QAction* item) {
    return ContextualMenuAction ? ContextualMenuAction(item) : false;
  }

  // Selection changes made while a contextual click is handled are not the user's selection.
  void mousePressEvent(QMouseEvent* e) override {
    contextualClick = e->button() == Qt::RightButton;
    Base::mousePressEvent(e);
    contextualClick = false;
  }

  void contextMenuEvent(QContextMenuEvent* e) override {
    QMenu menu(this);
    if (!Event_ConstructContextualMenu(&menu) || menu.isEmpty()) return;
    QPointer<QAction> chosen = menu.exec(e->globalPos());
    if (chosen) Event_ContextualMenuAction(chosen);
  }

 private:
  bool ContextualMenuBeingOpened = false;
  qint64 ContextualSelLength = 0;
  qint64 ContextualSelStart = 0;
  bool contextualClick = false;
};
