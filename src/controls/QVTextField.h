#pragma once

// The program's single-line text field: a TrueTextField that keeps the user's selection across a
// contextual click and falls back to the shared Cut, Copy and Paste contextual menu.

#include "controls/ContextualMenuText.h"
#include "controls/TrueTextField.h"

class QVTextField : public ContextualMenuText<TrueTextField> {
  Q_OBJECT
 public:
  explicit QVTextField(QWidget* parent = nullptr) : ContextualMenuText<TrueTextField>(parent) {}
};
