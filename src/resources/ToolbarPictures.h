#pragma once

// The main toolbar's pictures, drawn for this program: the default style the toolbar is built with
// (…Win) and the desktop style the main window gives it when it opens (…Mac). Each is loaded at its
// first use and kept.

#include <QIcon>

QIcon ToolbarSearchWin();
QIcon ToolbarSaveWin();
QIcon ToolbarPrintWin();
QIcon ToolbarApplyWin();
QIcon ToolbarStopWin();
QIcon ToolbarSearchMac();
QIcon ToolbarSaveMac();
QIcon ToolbarPrintMac();
QIcon ToolbarApplyMac();
QIcon ToolbarStopMac();
