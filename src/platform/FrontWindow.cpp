#include "platform/FrontWindow.h"

namespace platform {

QPointer<QWidget> CurrentWindow;

void SelfActivate() {
  QWidget* window = CurrentWindow.data();
  if (!window) return;
  // Window systems may refuse to hand over the focus; the dialog that asked shows all the same.
  window->raise();
  window->activateWindow();
}

}  // namespace platform
