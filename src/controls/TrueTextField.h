#pragma once

// A single-line text field that passes its opening, key presses and closing on to its holder.
// Opening is the first time the field is shown; closing is its window being closed.

#include <QLineEdit>
#include <QPointer>
#include <functional>

class TrueTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit TrueTextField(QWidget* parent = nullptr);

  // The holder's key handler, given the key's text; true consumes the key. None attached: false.
  std::function<bool(const QString& key)> KeyDown;

 Q_SIGNALS:
  void Open();
  void Close();

 protected:
  // Handlers of the field's own events; each only passes its event on. A subclass that overrides
  // one takes that event from the holder.
  virtual void Event_Close();
  virtual bool Event_KeyDown(const QString& key);
  virtual void Event_Open();

  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool opened = false;
  QPointer<QWidget> watchedWindow;
};
