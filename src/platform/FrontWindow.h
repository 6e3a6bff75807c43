#pragma once

// The window that stands for the program when it comes to the front (App::CurrentWindow): the last
// activated of the main and search windows. Bringing a process to the front is, on this platform,
// raising that window.

#include <QPointer>
#include <QWidget>

namespace platform {

// None until the main or the search window has been active.
extern QPointer<QWidget> CurrentWindow;

// Brings the program to the front through CurrentWindow; does nothing while it is unset.
void SelfActivate();

}  // namespace platform
