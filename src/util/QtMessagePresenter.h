#pragma once

// Shows the boxes of modMsg as Qt message boxes, application-modal and in plain text, so no text
// from a page or a server is ever read as markup.

#include "util/modMsg.h"

class QtMessagePresenter : public modMsg::Presenter {
 public:
  QString ShowDialog(const modMsg::MessageDialog& dialog) override;
  qint64 ShowPlainBox(const modMsg::PlainBox& box) override;
};
