#pragma once

// The message-dialog pattern shared by the boxes of modMsg (internal to the module).

#include "util/modMsg.h"

namespace modMsg {

// A dialog whose action button has the caption, is visible and is the default.
MessageDialog NewDialog(const QString& title, const QString& message, const QString& explanation, Icon icon,
                        const QString& actionCaption);
void SetCancel(MessageDialog& dialog, const QString& caption);
void SetAlternate(MessageDialog& dialog, const QString& caption);
// Brings the program to the front, shows the dialog and gives the caption of the pressed button.
QString Show(const MessageDialog& dialog);
// Buttons are told apart by caption, letter case ignored.
bool SameCaption(const QString& pressed, const QString& caption);
// The host installed by SetHost, or one that tells nothing before the program has installed its own.
Host& CurrentHost();

}  // namespace modMsg
