#include "platform/BusyPointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>
#include <utility>

namespace platform {

void PrepareBusyPointer() {
  static bool prepared = false;
  if (std::exchange(prepared, true) || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  // A window the system knows, unmapped: the pointer is made for it and shows nowhere.
  QWindow window;
  window.create();
  window.setCursor(QCursor(Qt::BusyCursor));
}

}  // namespace platform
