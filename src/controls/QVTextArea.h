#pragma once

// The program's multi-line styled text area: keeps the user's selection across a contextual click and
// falls back to the shared Cut, Copy and Paste contextual menu, as QVTextField does.

#include <QTextEdit>

#include "controls/ContextualMenuText.h"

class QVTextArea : public ContextualMenuText<QTextEdit> {
  Q_OBJECT
 public:
  explicit QVTextArea(QWidget* parent = nullptr) : ContextualMenuText<QTextEdit>(parent) {}
};
