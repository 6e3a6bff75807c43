#pragma once

// Every test program fails a test on any Qt warning (test_main.cpp). A test that brings one about on
// purpose (a broken picture it hands over, a dialog of Qt's it builds by hand) names it for as long as
// it may come: a warning that holds the named part then passes, and is counted.

#include <QList>
#include <QString>

namespace testsupport {

// A warning that only says what the test machine lacks: the offscreen display's window manager and
// graphics device (its windows are not raised, it grabs no keyboard, the web engine finds no GPU), a
// sound server. Every other warning fails the test it came in.
bool FromTheTestMachine(const QString& message);

// The format of the program's messages while a test runs it (QT_MESSAGE_PATTERN): a warning's line
// begins with "qt-warning: ", a critical's with "qt-critical: ".
inline constexpr char kProgramMessagePattern[] =
    "%{if-warning}qt-warning: %{endif}%{if-critical}qt-critical: %{endif}%{if-fatal}qt-fatal: %{endif}%{message}";

class ExpectedWarning {
 public:
  explicit ExpectedWarning(const QString& part);
  ~ExpectedWarning();
  ExpectedWarning(const ExpectedWarning&) = delete;
  ExpectedWarning& operator=(const ExpectedWarning&) = delete;

  // The warnings it let pass.
  int Seen() const { return seen_; }
  // True when a warning expected now holds the message; that one counts it.
  static bool Takes(const QString& message);

 private:
  QString part_;
  int seen_ = 0;
  static QList<ExpectedWarning*>& Open();
};

}  // namespace testsupport
