// Exceptions that no handler takes: the fatal-error dialog for a new failure, a log line for an
// immediate repeat, and the program goes on.

#include <gtest/gtest.h>

#include <QTimer>

#include "app/App.h"
#include "support/DialogScript.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "util/NilObjectException.h"
#include "util/OutOfBoundsException.h"

namespace {

const QString kFatal = U(u8"致命的なエラーが発生しました。");

class UnhandledExceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App::LastUnhandledException.reset();
    App::DebugEventBuffer.clear();
  }
  QStringList Suppressed() const { return App::DebugEventBuffer.filter(QStringLiteral("Suppressed")); }
};

// Throws from a timer's handler, as a fault in any event handler would.
void ThrowFromTimer(const std::function<void()>& fault) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    ran = true;
    fault();
  });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ran; }));
  QTest::qWait(10);
}

void Nil(const QString& message) {
  throw NilObjectException(message);
}

TEST_F(UnhandledExceptionTest, TimerFaultShowsTheDialogOnceAndLogsItsRepeat) {
  testsupport::DialogScript dialogs;
  dialogs.Expect(U(u8"(NilObjectException: the lyrics view is missing)"), QStringLiteral("OK"));
  for (int i = 0; i < 2; ++i) ThrowFromTimer([] { Nil(QStringLiteral("the lyrics view is missing")); });
  EXPECT_EQ(dialogs.Shown().size(), 1);
  EXPECT_EQ(dialogs.Shown().at(0).title, U(u8"致命的なエラー"));
  EXPECT_EQ(Suppressed(),
            QStringList{QStringLiteral("Error: Suppressed Repeating UnhandledException! NilObjectException")});

  // The program goes on: timers still fire.
  bool alive = false;
  QTimer::singleShot(0, [&] { alive = true; });
  EXPECT_TRUE(testsupport::WaitUntil([&] { return alive; }));
}

TEST_F(UnhandledExceptionTest, OnlyTheFailureHandledLastIsSuppressed) {
  // A, A, B, A: a dialog for the first A, a log line for the second, a dialog for B and the last A.
  // Messages are compared without regard to case.
  testsupport::DialogScript dialogs;
  dialogs.Expect(QStringLiteral("NilObjectException: a)"))
      .Expect(QStringLiteral("OutOfBoundsException: b)"))
      .Expect(QStringLiteral("NilObjectException: a)"));
  ThrowFromTimer([] { Nil(QStringLiteral("a")); });
  ThrowFromTimer([] { Nil(QStringLiteral("A")); });
  ThrowFromTimer([] { throw OutOfBoundsException(QStringLiteral("b")); });
  ThrowFromTimer([] { Nil(QStringLiteral("a")); });
  EXPECT_EQ(Suppressed().size(), 1);
}

TEST_F(UnhandledExceptionTest, TheThrowSiteTellsFailuresApart) {
  testsupport::DialogScript dialogs;
  dialogs.Expect(kFatal).Expect(kFatal);
  ThrowFromTimer([] { throw NilObjectException(QStringLiteral("same")); });
  ThrowFromTimer([] { throw NilObjectException(QStringLiteral("same")); });
  EXPECT_TRUE(Suppressed().isEmpty());

  // Exceptions of other kinds carry no site: type and message decide.
  dialogs.Expect(QStringLiteral("std::runtime_error: disk"));
  ThrowFromTimer([] { throw std::runtime_error("disk"); });
  ThrowFromTimer([] { throw std::runtime_error("disk"); });
  EXPECT_EQ(Suppressed(),
            QStringList{QStringLiteral("Error: Suppressed Repeating UnhandledException! std::runtime_error")});
}

// A presenter that fails while showing the fatal-error dialog.
class FailingPresenter : public modMsg::Presenter {
 public:
  QString ShowDialog(const modMsg::MessageDialog&) override { throw OutOfBoundsException(QStringLiteral("no button")); }
  qint64 ShowPlainBox(const modMsg::PlainBox&) override { return modMsg::kResultOK; }
};

TEST_F(UnhandledExceptionTest, AFailureOfTheHandlerIsOnlyLogged) {
  FailingPresenter failing;
  modMsg::Presenter* previous = modMsg::SetPresenter(&failing);
  ThrowFromTimer([] { Nil(QStringLiteral("x")); });
  modMsg::SetPresenter(previous);
  EXPECT_EQ(Suppressed(), QStringList{QStringLiteral("Error: Suppressed exception in UnhandledException! "
                                                     "OutOfBoundsException when handling NilObjectException")});
  // The failed handling does not count: the same failure shows its dialog next time.
  EXPECT_FALSE(App::LastUnhandledException.has_value());
  testsupport::DialogScript dialogs;
  dialogs.Expect(QStringLiteral("NilObjectException: x)"));
  ThrowFromTimer([] { Nil(QStringLiteral("x")); });
}

}  // namespace
