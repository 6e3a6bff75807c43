#pragma once

// The keyword field of the search window. While it holds no keyword and has no focus it shows a
// placeholder in grey, and that placeholder counts as no keyword; code fills it through SetText,
// which leaves it as if the user had typed the text and left the field. Its contextual menu is the
// shared Cut, Copy and Paste menu.

#include "controls/QVTextField.h"

class QVSearchField : public QVTextField {
  Q_OBJECT
 public:
  explicit QVSearchField(QWidget* parent = nullptr);

  // The placeholder; writing it while the field counts as empty shows the new one at once.
  QString EmptyString() const { return _EmptyString; }
  void SetEmptyString(const QString& value);

  bool IsEmpty() const;
  void RefreshEmptyString();
  void SetText(const QString& text);

  static const QColor kPlaceholderColor;
  static const QColor kTextColor;

 protected:
  bool Event_KeyDown(const QString& key) override;
  void Event_Open() override;
  bool RaiseContextualMenuAction(QAction* item) override;
  bool RaiseConstructContextualMenu(QMenu* base) override;
  virtual void Event_GotFocus();
  virtual void Event_LostFocus();

  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void SetTextColor(const QColor& color);

  QString _EmptyString;
};
