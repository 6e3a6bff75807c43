#include "controls/TrueTextField.h"

#include <QKeyEvent>

TrueTextField::TrueTextField(QWidget* parent) : QLineEdit(parent) {}

void TrueTextField::Event_Close() {
  Q_EMIT Close();
}

bool TrueTextField::Event_KeyDown(const QString& key) {
  return KeyDown ? KeyDown(key) : false;
}

void TrueTextField::Event_Open() {
  Q_EMIT Open();
}

bool TrueTextField::event(QEvent* e) {
  if (e->type() == QEvent::Show && !opened) {
    opened = true;
    // The window may change when the field is re-parented; watch the one it opens in.
    watchedWindow = window();
    if (watchedWindow != this) watchedWindow->installEventFilter(this);
    const bool handled = QLineEdit::event(e);
    Event_Open();
    return handled;
  }
  if (e->type() == QEvent::Close && window() == this) Event_Close();
  return QLineEdit::event(e);
}

bool TrueTextField::eventFilter(QObject* watched, QEvent* e) {
  if (watched == watchedWindow && e->type() == QEvent::Close) Event_Close();
  return QLineEdit::eventFilter(watched, e);
}

namespace {

// Keys that carry no text are reported by the control codes holders test for them.
QString KeyText(const QKeyEvent* e) {
  if (!e->text().isEmpty()) return e->text();
  switch (e->key()) {
    case Qt::Key_Home: return QString(QChar(1));
    case Qt::Key_End: return QString(QChar(4));
    case Qt::Key_PageUp: return QString(QChar(11));
    case Qt::Key_PageDown: return QString(QChar(12));
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    default: return QString();
  }
}

}  // namespace

void TrueTextField::keyPressEvent(QKeyEvent* e) {
  // Modifier keys alone are no key press of their own.
  const QString key = KeyText(e);
  if (!key.isEmpty() && Event_KeyDown(key)) {
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}
