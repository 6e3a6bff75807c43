#pragma once

// Answers the program's dialogs by script, so no test waits on a modal box. While a DialogScript lives
// it receives every dialog of modMsg: each must match the next expectation (by a piece of its text) and
// is answered by pressing the button with the scripted caption. A dialog nobody expected, or an expected
// one that never came, fails the test; an unexpected dialog is answered with its cancel button (or its
// only button), so the code under test goes on.
//
//   testsupport::DialogScript dialogs;
//   dialogs.Expect(U("上書きしますか"), U("上書きする"));
//   ... code that asks ...
//   EXPECT_EQ(dialogs.Shown().at(0).title, U("上書きの確認"));

#include <QList>
#include <QString>
#include <QStringList>

#include "util/modMsg.h"

namespace testsupport {

// One dialog as the program showed it. Plain boxes (error, notice, retry question) have their one text
// in `message`, and their platform buttons "OK", or "Retry" and "Cancel", in `captions`.
struct ShownDialog {
  bool plainBox = false;
  QString title;
  QString message;
  QString explanation;
  qint64 icon = 0;         // dialogs: 0 note, 1 caution, 2 stop; plain boxes: style 16, 48 or 64
  qint64 style = 0;        // plain boxes only
  QStringList captions;    // visible buttons: action, alternate, cancel
  QString defaultCaption;  // pressed by Return
  QString cancelCaption;   // pressed by Escape; empty when Escape presses nothing
  QString answer;          // the caption the script pressed
  QString Text() const { return title + '\n' + message + '\n' + explanation; }
};

class DialogScript : public modMsg::Presenter {
 public:
  DialogScript();
  ~DialogScript() override;
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // The next dialog must contain `text`; it is answered with `caption`, or its default button when empty.
  DialogScript& Expect(const QString& text, const QString& caption = QString());
  // Dialogs shown so far, in order.
  const QList<ShownDialog>& Shown() const { return shown_; }
  // Expectations not yet met.
  qsizetype Pending() const { return expected_.size(); }

  QString ShowDialog(const modMsg::MessageDialog& dialog) override;
  qint64 ShowPlainBox(const modMsg::PlainBox& box) override;

 private:
  QString Answer(ShownDialog shown);

  struct Expectation {
    QString text;
    QString caption;
  };
  QList<Expectation> expected_;
  QList<ShownDialog> shown_;
  modMsg::Presenter* previous_ = nullptr;
};

}  // namespace testsupport
