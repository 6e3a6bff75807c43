#pragma once

// Drives a real contextual menu: a right press and the context-menu event on a control, then, once
// the menu is up, records its items and chooses the one named, or closes it when there is none.

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

// Shows the control's window, active, with the focus in the control, as a user finds it.
inline void ShowActive(QWidget* control) {
  control->window()->show();
  control->setFocus();
  control->window()->activateWindow();
  (void)QTest::qWaitForWindowActive(control->window());
  QCoreApplication::processEvents();
}

struct MenuItemSeen {
  QString name;
  bool enabled;
  bool operator==(const MenuItemSeen&) const = default;
};

inline QList<MenuItemSeen> ContextClick(QWidget* control, QPoint pos, const QString& choose) {
  QList<MenuItemSeen> seen;
  QTimer::singleShot(0, control, [&seen, choose] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      seen.append({a->objectName(), a->isEnabled()});
      if (a->objectName() == choose && a->isEnabled()) chosen = a;
    }
    if (!chosen) {
      menu->close();
      return;
    }
    menu->setActiveAction(chosen);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  // A press gives the focus, with any button; QTest delivers it to the control directly.
  control->setFocus(Qt::MouseFocusReason);
  QTest::mousePress(control, Qt::RightButton, {}, pos);
  QContextMenuEvent e(QContextMenuEvent::Mouse, pos, control->mapToGlobal(pos));
  QApplication::sendEvent(control, &e);
  QTest::mouseRelease(control, Qt::RightButton, {}, pos);
  return seen;
}
