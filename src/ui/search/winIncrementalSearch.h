#pragma once

// The keyword filter window: one field whose text, keystroke by keystroke, becomes the keyword filter
// of the search window's result list. Esc or the close button closes it and switches the filter off.

#include <QPointer>
#include <QWidget>

class QLineEdit;

class winIncrementalSearch : public QWidget {
  Q_OBJECT
 public:
  // The one instance, created hidden on first use; a closed window is gone.
  static winIncrementalSearch* instance();
  static winIncrementalSearch* existing();

  QLineEdit* KeywordField() const { return field_; }
  QWidget* RoundRectangle1() const { return outline_; }

 protected:
  explicit winIncrementalSearch(QWidget* parent);
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void KeywordField_TextChange();

  QWidget* outline_ = nullptr;
  QLineEdit* field_ = nullptr;
  static QPointer<winIncrementalSearch> instance_;
};
