// A fault in an event handler reaches the fatal-error dialog, whose "詳細..." opens the problem-report
// window for it, with the fault's type, message and the call stack naming the throwing function.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/App.h"
#include "controls/QVTextArea.h"
#include "diagnostics/winExceptionError.h"
#include "support/DialogScript.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "util/NilObjectException.h"

// Outside any unnamed namespace, so that its name stands in the program's symbol table.
void ThrowFromTheSaveHandler() {
  throw NilObjectException(QStringLiteral("the save folder is missing"));
}

namespace {

TEST(ProblemReportDoor, AFaultInAHandlerOpensTheReportWindowFromTheFatalErrorDialog) {
  App::LastUnhandledException.reset();
  winExceptionError::RegisterAsProblemReportOpener();
  testsupport::DialogScript dialogs;
  dialogs.Expect(U("致命的なエラーが発生しました。 (NilObjectException: the save folder is missing)"), U("詳細..."))
      .Expect(U("リポートは送信されていません。"), U("続ける"));

  // While the report window waits modally, look at it and close it as the user would.
  QString preview;
  bool shown = false;
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    winExceptionError* w = winExceptionError::Showing();
    if (!w || shown) return;
    shown = true;
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isModal());
    w->ErrorReportPanel()->setCurrentIndex(1);
    preview = w->ReportContent()->toPlainText();
    QTest::mouseClick(w->CloseBtn(), Qt::LeftButton);
  });
  look.start();
  // The fault in a timer's handler, as in any event handler.
  bool ran = false;
  QTimer::singleShot(0, [&] {
    ran = true;
    ThrowFromTheSaveHandler();
  });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ran && !winExceptionError::Showing(); }));
  look.stop();

  ASSERT_TRUE(shown);
  EXPECT_EQ(dialogs.Pending(), 0);
  EXPECT_EQ(winExceptionError::Showing(), nullptr);
  const QJsonObject error = QJsonDocument::fromJson(preview.toUtf8()).object()[QStringLiteral("error")].toObject();
  EXPECT_EQ(error[QStringLiteral("type")].toString(), QStringLiteral("NilObjectException"));
  EXPECT_EQ(error[QStringLiteral("message")].toString(), QStringLiteral("the save folder is missing"));
  const QStringList stack = error[QStringLiteral("stacktrace")].toString().split(u'\n');
  ASSERT_GE(stack.size(), 3);
  EXPECT_TRUE(stack[0].contains(QStringLiteral("ThrowFromTheSaveHandler"))) << stack[0].toStdString();
  // The captured frames name it too, not only the throw site.
  EXPECT_GE(stack.mid(1).filter(QStringLiteral("ThrowFromTheSaveHandler()")).size(), 1)
      << stack.join(u'\n').toStdString();
  modMsg::SetProblemReportOpener(nullptr);
}

TEST(ProblemReportDoor, TheHelpMenuCommandAsksThenOpensAReportThatNeedsAComment) {
  App::MenuHandlers.clear();
  _ApplicationAddMenuHandlers();
  testsupport::DialogScript dialogs;
  const QString question = U("Quaveroに関する問題を開発者に報告しますか?");
  dialogs.Expect(question, U("中止"));
  App::MenuCommand(QStringLiteral("HelpReportProblem"));
  EXPECT_EQ(dialogs.Pending(), 0);

  dialogs.Expect(question, U("続ける"))
      .Expect(U("コメントが入力されていません。"))
      .Expect(U("リポートは送信されていません。"), U("続ける"));
  QString comment, type;
  QTimer::singleShot(50, [&] {
    winExceptionError* w = winExceptionError::Showing();
    if (!w) return;
    comment = w->ReportComment()->toPlainText();
    type = QJsonDocument::fromJson(w->ReportContent()->toPlainText().toUtf8())
               .object()[QStringLiteral("error")]
               .toObject()[QStringLiteral("type")]
               .toString();
    QTest::mouseClick(w->SubmitReportBtn(), Qt::LeftButton);
    QTest::mouseClick(w->CloseBtn(), Qt::LeftButton);
  });
  App::MenuCommand(QStringLiteral("HelpReportProblem"));
  EXPECT_EQ(dialogs.Pending(), 0);
  EXPECT_EQ(comment, winExceptionError::DefaultMessage_DontAllowEmpty());
  EXPECT_EQ(type, QStringLiteral("UserOriginatedReport"));
  App::MenuHandlers.clear();
}

// Escape and Ctrl+W, pressed where the typing goes, do what the close button does: ask first, and close
// only when the user goes on.
TEST(ProblemReportDoor, EscapeAndCtrlWAskAndCloseAsTheCloseButtonDoes) {
  App::MenuHandlers.clear();
  _ApplicationAddMenuHandlers();
  const QString unsent = U("リポートは送信されていません。");
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier}, {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    testsupport::DialogScript dialogs;
    dialogs.Expect(U("Quaveroに関する問題を開発者に報告しますか?"), U("続ける"))
        .Expect(unsent, U("中止"))
        .Expect(unsent, U("続ける"));
    bool keptOpen = false;
    QTimer::singleShot(50, [&] {
      winExceptionError* w = winExceptionError::Showing();
      if (!w) return;
      QTest::keyClick(w->ReportComment(), k.key, k.modifiers);
      keptOpen = w->isVisible();
      QTest::keyClick(w->ReportComment(), k.key, k.modifiers);
      if (!w->isVisible()) return;
      ADD_FAILURE() << "the key left the window open";
      w->hide();  // ends the wait
    });
    App::MenuCommand(QStringLiteral("HelpReportProblem"));
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(winExceptionError::Showing(), nullptr);
  }
  App::MenuHandlers.clear();
}

}  // namespace
