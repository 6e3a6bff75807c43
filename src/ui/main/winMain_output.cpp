// Output commands of the main window.

#include "ui/main/winMain.h"

void winMain::DoCopy() {}
void winMain::DoiTunes(bool) {}
void winMain::DoSave(bool) {}
void winMain::DoiPod() {}
void winMain::DoPrint(bool) {}
