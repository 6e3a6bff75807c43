#pragma once

// Drives a real contextual menu: a right press and the context-menu event on a control, then, once
// the menu is up, records its items and chooses the one named, or closes it when there is none.

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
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
  // A press gives the focus, with any button; it goes to the control directly. A control that takes no
  // press (read-only text) may leave it: QTest would warn, so the events are sent as the window sends them.
  control->setFocus(Qt::MouseFocusReason);
  const QPointF global = control->mapToGlobal(QPointF(pos));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::RightButton, Qt::RightButton, {});
  QApplication::sendEvent(control, &press);
  QContextMenuEvent e(QContextMenuEvent::Mouse, pos, control->mapToGlobal(pos));
  QApplication::sendEvent(control, &e);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::RightButton, Qt::NoButton, {});
  QApplication::sendEvent(control, &release);
  return seen;
}
