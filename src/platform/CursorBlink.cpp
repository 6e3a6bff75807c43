/*
 * Sets the application's cursor flash time to 0 once a single-shot timer runs out without input,
 * and puts the saved time back at the next key press, mouse press, wheel turn or input method
 * event, which also restarts the timer. StopWhenIdle installs the one event filter that does this.
 */
#include "platform/CursorBlink.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>

namespace CursorBlink {

namespace {

class Watcher : public QObject {
 public:
  explicit Watcher(QObject* parent) : QObject(parent) {
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] {
      // Every text cursor draws steadily from here on.
      flashTime_ = QApplication::cursorFlashTime();
      // A time of 0 or less means cursors already stand still, with nothing to restore.
      if (flashTime_ > 0) QApplication::setCursorFlashTime(0);
    });
  }

  void Start(int idleMs) {
    idle_.setInterval(idleMs);
    idle_.start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::Wheel:
      case QEvent::InputMethod:
        if (flashTime_ > 0) {
          QApplication::setCursorFlashTime(flashTime_);
          flashTime_ = 0;
        }
        idle_.start();
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QTimer idle_;
  int flashTime_ = 0;  // the desktop's flash time while blinking is stopped; 0 while cursors blink
};

}  // namespace

void StopWhenIdle(int idleMs) {
  // Clears itself when qApp deletes the watcher, so a later application object gets a new one.
  static QPointer<Watcher> watcher;
  if (!qApp) return;
  if (!watcher) {
    watcher = new Watcher(qApp);
    qApp->installEventFilter(watcher);
  }
  watcher->Start(idleMs);
}

}  // namespace CursorBlink
