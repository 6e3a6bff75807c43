#pragma once

// The real message box, for a person to look at: while a BoxPicture lives, the program's boxes are
// shown by the real presenter; the first one to come up has its text kept (without the joiners that
// hold Japanese words together on a line) and its picture saved as test-output/<folder>/<file>, and
// is then accepted.

#include <QPointer>
#include <QString>
#include <QTimer>

#include "util/QtMessagePresenter.h"

namespace testsupport {

class BoxPicture {
 public:
  BoxPicture(const QString& folder, const QString& file);
  ~BoxPicture();
  BoxPicture(const BoxPicture&) = delete;
  BoxPicture& operator=(const BoxPicture&) = delete;

  // The box's text, and its explanation on a line of its own when it has one; empty until it came. With
  // more boxes, each one's after a blank line.
  QString Text() const { return text_; }

 private:
  QtMessagePresenter real_;
  modMsg::Presenter* previous_;
  QTimer look_;
  QString text_;
  QPointer<QObject> last_;  // the box taken last, while it lives
  int boxes_ = 0;
};

}  // namespace testsupport
