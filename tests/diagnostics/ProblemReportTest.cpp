// The problem-report window against a fake report service on loopback: the document and its preview,
// the request, the answer, every failure, the comment check, a late answer and a configured proxy.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/App.h"
#include "controls/ProgressWheel.h"
#include "controls/QVTextArea.h"
#include "diagnostics/ReportDocument.h"
#include "diagnostics/UserOriginatedReport.h"
#include "diagnostics/winDebug.h"
#include "diagnostics/winExceptionError.h"
#include "net/NetworkPolicy.h"
#include "net/QVHTTPSocket.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/ServiceSettingsOverride.h"
#include "support/Wait.h"
#include "ui/search/winSearch.h"
#include "util/NilObjectException.h"
#include "util/modStr.h"
#include "util/modVersion.h"

namespace {

using testsupport::HttpReply;

// The tests route the fake service's replies to this path, and ReportServiceAddress() is expected
// to put the same path behind whatever host the settings name.
const QString kReportPath = QStringLiteral("/quavero/automated-bugreport/02/");

// Text that is not a JSON object gives an empty object, in which a missing key reads as an empty
// string. An expectation of an empty string therefore holds for an absent key as well.
QJsonObject Parse(const QString& text) {
  return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Each test gets its own loopback server, and the [report] settings point the window at it. A test
// opens a window on an error, types a comment and clicks the real submit button; the script
// answers the message boxes, and the server keeps the requests for checking. Expected dialogs must
// be registered before the click that raises them.
class ProblemReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog(testsupport::PrefDefaults::Static);
    Configure(QByteArray("[report]\nhost=") + server.Url(QString()).toUtf8() + '\n');
  }
  // The window goes first, while the settings it reads are still the test's own; then the built-in
  // settings and the default preferences come back for the next test.
  void TearDown() override {
    window.reset();
    settings.reset();
    modPrefs::ResetToStaticDefaults();
  }

  // One override at a time: the old one puts the built-in settings back when it goes.
  void Configure(const QByteArray& ini) {
    // Assigning the new override alone would not do: it would be built before the old one is
    // destroyed, and the old one's restoring would then undo the new settings.
    settings.reset();
    settings = std::make_unique<testsupport::ServiceSettingsOverride>(ini);
  }
  // The fixture owns the window, and the returned pointer is valid until the next Open() or
  // TearDown(). With allowEmpty false the window insists on a comment of the user's own; with true
  // it sends without one.
  winExceptionError* Open(const std::exception& error, bool allowEmpty) {
    window = std::make_unique<winExceptionError>();
    window->OpenReport(error, allowEmpty);
    return window.get();
  }
  void Type(const QString& comment) { window->ReportComment()->setPlainText(comment); }
  // A real mouse click, so a disabled button sends nothing. The comment check and its dialog run
  // inside the click, and only the service's answer has to be waited for.
  void Send() { QTest::mouseClick(window->SubmitReportBtn(), Qt::LeftButton); }
  // The state in which the user can change the comment and send again. A wheel in a hidden window
  // counts as not visible too, so tests that need the window open check that separately.
  bool Editing() const {
    return window->SubmitReportBtn()->isEnabled() && window->ReportComment()->isEnabled() &&
           window->SubmitReportBtn()->text() == U("リポートを送信") && !window->SendingProgressWheel()->isVisible();
  }
  // Sends and waits until the dialogs expected for the answer have been shown.
  void SendAndAwaitDialogs() {
    Send();
    // A failed ASSERT leaves only this helper, not the test that called it; the test's later
    // expectations still run after a time-out.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dialogs.Pending() == 0; }, 15000));
  }

  // Declared first and so destroyed last: the window, the dialogs and the settings that point at
  // the server are gone before it stops.
  testsupport::HttpFixtureServer server;
  std::unique_ptr<testsupport::ServiceSettingsOverride> settings;
  testsupport::DialogScript dialogs;
  std::unique_ptr<winExceptionError> window;
};

TEST_F(ProblemReportTest, TheDocumentAndItsPreviewHoldTheReportAndStripTheDefaultComment) {
  // Logged before the window opens. With the debug tools off, the report's debug field is the
  // event buffer joined with modStr::NL, so both events must appear there in this order.
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("first"));
  App::DebugEvent(QStringLiteral("Checkpoint"), QStringLiteral("second"));
  // Set only to be looked for later: the report carries the preferences as text, and the proxy
  // host and the user name's key must not be in it.
  modPrefs::connection_proxyHost = QStringLiteral("proxy.example");
  modPrefs::connection_proxyUsername = QStringLiteral("someone");
  const UserOriginatedReport report;
  winExceptionError* w = Open(report, false);
  const QString defaultText = winExceptionError::DefaultMessage_DontAllowEmpty();
  ASSERT_FALSE(defaultText.isEmpty());
  EXPECT_EQ(w->ReportComment()->toPlainText(), defaultText);
  EXPECT_EQ(w->ErrorReportPanel()->currentIndex(), 0);
  EXPECT_TRUE(w->ReportContent()->isReadOnly());
  EXPECT_EQ(w->windowTitle(), U("エラーの詳細とリポート"));

  const QJsonObject opened = Parse(w->ReportContent()->toPlainText());
  // The comment box holds the default text at this moment, yet the document's comment is empty,
  // because the default is stripped when the document is made.
  EXPECT_EQ(opened[QStringLiteral("comment")].toString(), QString());
  const QJsonObject error = opened[QStringLiteral("error")].toObject();
  EXPECT_EQ(error[QStringLiteral("type")].toString(), QStringLiteral("UserOriginatedReport"));
  EXPECT_EQ(error[QStringLiteral("message")].toString(), QString());
  // toInt() also gives 0 for a missing key or a string, so the type is checked first.
  EXPECT_TRUE(error[QStringLiteral("number")].isDouble());
  EXPECT_EQ(error[QStringLiteral("number")].toInt(), 0);
  const QJsonObject system = opened[QStringLiteral("system")].toObject();
  EXPECT_EQ(system[QStringLiteral("platform")].toString(), QStringLiteral("Linux"));
  // Compared as a QJsonValue, so a missing key or the string "true" fails where toBool() could
  // hide the difference from false.
  EXPECT_EQ(system[QStringLiteral("cocoa")], QJsonValue(true));
  EXPECT_EQ(system[QStringLiteral("x86_64")], QJsonValue(true));
  const QJsonObject quavero = opened[QStringLiteral("quavero")].toObject();
  EXPECT_EQ(quavero[QStringLiteral("version")].toString(), modVersion::SVersion());
  EXPECT_EQ(quavero[QStringLiteral("stage")].toString(), QStringLiteral("Final"));
  EXPECT_EQ(quavero[QStringLiteral("debug")].toString(),
            QStringLiteral("Error: first") + modStr::NL + QStringLiteral("Checkpoint: second"));
  const QJsonObject user = quavero[QStringLiteral("user")].toObject();
  EXPECT_EQ(user[QStringLiteral("url")].toString(), QString());
  // QJsonObject returns its keys sorted, hence the alphabetical list. An extra key fails this
  // check just as a missing one does.
  EXPECT_EQ(
      user[QStringLiteral("query")].toObject().keys(),
      (QStringList{QStringLiteral("artist"), QStringLiteral("lyrics"), QStringLiteral("title"), QStringLiteral("tv")}));
  // The keywords of the search window's last search.
  winSearch::instance()->queryArtist = QStringLiteral("artist keyword");
  // The document is made afresh at each call, so it picks up a keyword set after the window
  // opened, while the objects taken from the first preview keep their old values.
  const QJsonObject query = Parse(w->GenerateReport(false))[QStringLiteral("quavero")]
                                .toObject()[QStringLiteral("user")]
                                .toObject()[QStringLiteral("query")]
                                .toObject();
  // The search window is a single shared instance and would carry its keyword into later tests.
  // The query was copied out before, so it outlives the window.
  delete winSearch::existing();
  EXPECT_EQ(query[QStringLiteral("artist")].toString(), QStringLiteral("artist keyword"));
  EXPECT_EQ(query[QStringLiteral("title")].toString(), QString());
  // The preferences are one string with a tab between name and value, not a nested object, so they
  // are searched as text.
  const QString preferences = user[QStringLiteral("preferences")].toString();
  EXPECT_TRUE(preferences.contains(QStringLiteral("other_useDebugTools\tFalse")));
  EXPECT_FALSE(preferences.contains(QStringLiteral("proxy.example")));
  EXPECT_FALSE(preferences.contains(QStringLiteral("connection_proxyUsername")));

  // Every occurrence of the default text goes, and nothing else of the comment changes.
  Type(QStringLiteral(" a") + defaultText + QStringLiteral("\n b ") + defaultText);
  // Changing to the preview tab renews its text. Here " a", the default, "\n b " and the default
  // again become " a\n b ", with the blanks at both ends kept.
  w->ErrorReportPanel()->setCurrentIndex(1);
  EXPECT_EQ(Parse(w->ReportContent()->toPlainText())[QStringLiteral("comment")].toString(), QStringLiteral(" a\n b "));
  // The two forms differ only in whitespace.
  EXPECT_TRUE(w->GenerateReport(true).size() < w->GenerateReport(false).size());
  // True gives the compact form that is sent and false the indented one for reading; parsed, they
  // must be equal, or the preview would not show what is sent.
  EXPECT_EQ(Parse(w->GenerateReport(true)), Parse(w->GenerateReport(false)));
  EXPECT_EQ(ReportDocument::CommentWithoutDefault(QStringLiteral("unchanged"), QString()), QStringLiteral("unchanged"));
}

TEST_F(ProblemReportTest, TheWindowsLayoutFollowsItsLocksAndReturnPressesSubmit) {
  const UserOriginatedReport report;
  winExceptionError* w = Open(report, false);
  // The opening size is also the smallest one, so the positions checked here are the base from
  // which the larger layout is worked out.
  EXPECT_EQ(w->size(), QSize(460, 320));
  EXPECT_EQ(w->minimumSize(), QSize(460, 320));
  EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(w->SubmitReportBtn()->geometry(), QRect(285, 280, 155, 20));
  EXPECT_EQ(w->ReportComment()->geometry(), QRect(36, 144, 388, 110));
  EXPECT_EQ(w->focusWidget(), w->ReportComment());
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
  // QPixmap::save() does not create folders, so the output folder has to exist before the picture
  // is written.
  QDir().mkpath(folder);
  EXPECT_TRUE(w->grab().save(QDir(folder).filePath(QStringLiteral("problem-report.png"))));

  // 100 wider and 80 higher. Whatever is locked to all sides grows by that, as the comment box
  // does from 388x110 to 488x190; the submit button is locked to the lower right corner and moves
  // from (285, 280) to (385, 360) at its old size; the icon stays at the upper left.
  w->resize(560, 400);
  EXPECT_EQ(w->ErrorReportPanel()->geometry(), QRect(20, 74, 520, 274));
  EXPECT_EQ(w->ReportComment()->geometry(), QRect(36, 144, 488, 190));
  EXPECT_EQ(w->SorryMessage()->geometry(), QRect(80, 21, 460, 35));
  EXPECT_EQ(w->SubmitReportBtn()->geometry(), QRect(385, 360, 155, 20));
  EXPECT_EQ(w->CloseBtn()->geometry(), QRect(293, 360, 80, 20));
  EXPECT_EQ(w->SendingProgressWheel()->geometry(), QRect(36, 364, 16, 16));
  EXPECT_EQ(w->QuaveroIcon()->geometry(), QRect(20, 14, 48, 48));
  w->ErrorReportPanel()->setCurrentIndex(1);
  EXPECT_FALSE(w->ReportComment()->isVisible());
  EXPECT_TRUE(w->HeaderReportContent()->isVisible());
  w->ErrorReportPanel()->setCurrentIndex(0);

  // Return in the comment is a line end; elsewhere it presses the submit button, which refuses an
  // empty comment here.
  Type(QString());
  QTest::keyClick(w->ReportComment(), Qt::Key_Return);
  EXPECT_EQ(w->ReportComment()->toPlainText(), QStringLiteral("\n"));
  Type(QString());
  dialogs.Expect(U("コメントが入力されていません。"));
  // The focus is on the close button, yet Return must submit and not close. The refusal dialog
  // shows that submit ran, and the window staying open shows that close did not.
  QTest::keyClick(w->CloseBtn(), Qt::Key_Return);
  EXPECT_EQ(dialogs.Pending(), 0);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(ProblemReportTest, WithTheDebugToolsOnTheDebugTextIsTheDebugWindowsLog) {
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("before the window"));
  // Switched on after the first event and before Open(), which is what brings the debug window
  // into being. The earlier event is thus in the buffer but not among the window's rows.
  modPrefs::other_useDebugTools = true;
  const UserOriginatedReport report;
  winExceptionError* w = Open(report, false);
  ASSERT_NE(winDebug::existing(), nullptr);
  const QString debug =
      Parse(w->GenerateReport(true))[QStringLiteral("quavero")].toObject()[QStringLiteral("debug")].toString();
  // Here every row ends with modStr::NL, the last one included, unlike the text made from the
  // event buffer, which has it only between the events.
  EXPECT_EQ(debug, winDebug::existing()->Rows().join(modStr::NL) + modStr::NL);
  EXPECT_TRUE(debug.endsWith(QStringLiteral("Checkpoint: Debug Tool initialized.") + modStr::NL));
  EXPECT_FALSE(debug.contains(QStringLiteral("before the window")));
  // TearDown() does not remove the debug window, so the test does it itself.
  delete winDebug::existing();
}

TEST_F(ProblemReportTest, ASentReportIsTheExactRequestAndItsTrackingIdCanBeCopied) {
  server.Route(kReportPath.toUtf8(),
               HttpReply::Page(R"({"success": true, "tracking_id": "A1", "message": ""})", "application/json"));
  const NilObjectException fault(QStringLiteral("the lyrics view is missing"));
  Open(fault, true);
  Type(U("保存したときに落ちました"));
  // The second text is the button the script presses; choosing it is what puts the tracking ID on
  // the clipboard.
  dialogs.Expect(U("リポートの送信が完了しました。"), U("クリップボードにコピー..."));
  SendAndAwaitDialogs();

  ASSERT_EQ(server.Requests().size(), 1);
  const testsupport::HttpRequest& request = server.Requests().first();
  EXPECT_EQ(request.method, QByteArray("POST"));
  EXPECT_EQ(request.Path(), kReportPath.toUtf8());
  EXPECT_EQ(request.Header("Content-Type"), QByteArray("application/octet-stream"));
  EXPECT_EQ(request.Header("X-Quavero-Info"), QByteArray("Quavero/2.5.5.4/Linux"));
  EXPECT_EQ(request.Header("User-Agent"), QVHTTPSocket::kUserAgent.toUtf8());
  // The whole list is compared, so a second header of the same name fails too, as when a default
  // one is sent beside the window's own.
  EXPECT_EQ(request.Headers("Accept"), QList<QByteArray>{"*/*"});
  EXPECT_EQ(request.Headers("Accept-Language"), QList<QByteArray>{"en"});
  EXPECT_TRUE(request.Header("Cookie").isEmpty());
  const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
  // Line ends inside JSON strings are written as escapes, so a raw one could come only from the
  // indented form, even though the debug text has several lines.
  EXPECT_FALSE(request.body.contains('\n'));  // the compact form
  EXPECT_EQ(sent[QStringLiteral("comment")].toString(), U("保存したときに落ちました"));
  const QJsonObject error = sent[QStringLiteral("error")].toObject();
  EXPECT_EQ(error[QStringLiteral("type")].toString(), QStringLiteral("NilObjectException"));
  EXPECT_EQ(error[QStringLiteral("message")].toString(), QStringLiteral("the lyrics view is missing"));
  // The test framework names the class of this test after the test, so the stack frame of this
  // body carries the name that is looked for.
  EXPECT_TRUE(error[QStringLiteral("stacktrace")].toString().contains(QStringLiteral("ASentReportIsTheExactRequest")));
  // Sent as previewed: the preview made now differs from the body only by what was logged since.
  QJsonObject previewed = Parse(window->GenerateReport(false));
  // Nested JSON objects come out as copies, so the changed part has to be put back into its parent
  // before the comparison.
  QJsonObject quavero = previewed[QStringLiteral("quavero")].toObject();
  quavero[QStringLiteral("debug")] = sent[QStringLiteral("quavero")].toObject()[QStringLiteral("debug")];
  previewed[QStringLiteral("quavero")] = quavero;
  EXPECT_EQ(previewed, sent);

  const testsupport::ShownDialog& notice = dialogs.Shown().last();
  EXPECT_EQ(notice.explanation, U("ご協力ありがとうございました。") + modStr::NL + U("このリポートの ID は A1 です。") +
                                    modStr::NL + U("開発者にお問い合わせ頂く場合は、この ID をお伝えください。") +
                                    modStr::NL);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A1"));
  EXPECT_FALSE(window->isVisible());
  // Only the last two events are compared, since others may come before them. The service's
  // message was empty, so its line ends right after the equals sign.
  EXPECT_EQ(App::DebugEventBuffer.mid(App::DebugEventBuffer.size() - 2),
            (QStringList{QStringLiteral("Checkpoint: Error Reporting: Tracking ID = A1"),
                         QStringLiteral("Checkpoint: Error Reporting: Message = ")}));
}

TEST_F(ProblemReportTest, EveryFailureReturnsToEditingWithItsDialogAndLogLine) {
  // The cases run one after another in the same window, so each one also shows that the failure
  // before it left the window able to send again.
  const struct {
    const char* name;
    HttpReply reply;
    // There are three headlines: one for a refusal by the service itself, one for an answer that
    // cannot be read as its reply, redirects included, and one for an error status or a broken
    // transfer.
    QString headline;
    QString logged;  // the start of the window's log line
    // Large answers get 60, because with 1 a slow machine could end them by time, with another
    // error code than the size limit's 2001. The trickle keeps 1 and must end with 2002.
    qint64 timeLimit = 1;
  } cases[] = {
      {"refused", HttpReply::Page(R"({"success":false,"tracking_id":"B2","message":"too long"})"),
       U("リポートの送信に失敗しました。"), QStringLiteral("Error: Error Reporting: Got application error (too long)")},
      {"html page", HttpReply::Page("<html>proxy error</html>"), U("リポート送信結果の受信に失敗しました。"),
       QStringLiteral("Error: Error Reporting: Failed to parse response: <html>proxy error</html> (")},
      {"incomplete", HttpReply::Page(R"({"tracking_id":"C3","message":"m"})"),
       U("リポート送信結果の受信に失敗しました。"),
       QStringLiteral("Error: Error Reporting: Failed to parse response: {")},
      {"array", HttpReply::Page("[1, 2]"), U("リポート送信結果の受信に失敗しました。"),
       QStringLiteral("Error: Error Reporting: Failed to parse response: [1, 2] (")},
      {"redirect", HttpReply::Redirect(302, "/elsewhere"), U("リポート送信結果の受信に失敗しました。"),
       QStringLiteral("Error: Error Reporting: Failed to parse response: ")},
      {"client error", HttpReply::Status(404), U("リポートの送信中にエラーが発生しました。"),
       QStringLiteral("Error: Error Reporting: Got client error (404)")},
      {"server error", HttpReply::Status(503), U("リポートの送信中にエラーが発生しました。"),
       QStringLiteral("Error: Error Reporting: Got server error (503)")},
      {"cut off", HttpReply::Page("x").CutOff(HttpReply::Cut::BeforeReply),
       U("リポートの送信中にエラーが発生しました。"), QStringLiteral("Error: Error Reporting: Got error (")},
      {"time-out", HttpReply::Page("{}").Delay(4000), U("リポートの送信中にエラーが発生しました。"),
       QStringLiteral("Error: Error Reporting: Got error (22)")},
      // Hostile answers end at the network policy's limits.
      // 16 MB may take a while on a loaded machine.
      {"endless", HttpReply::Page({}).Streamed(QByteArray("{\"a\": 1}").repeated(30000), -1),
       U("リポートの送信中にエラーが発生しました。"), QStringLiteral("Error: Error Reporting: Got error (2001)"), 60},
      {"over the cap",
       HttpReply::Page({}).Streamed(QByteArray("{\"a\": 1}").repeated(30000), NetworkPolicy::kBodyLimit + 1),
       U("リポートの送信中にエラーが発生しました。"), QStringLiteral("Error: Error Reporting: Got error (2001)"), 60},
      {"trickle", HttpReply::Page({}).Streamed("{", -1, 100), U("リポートの送信中にエラーが発生しました。"),
       QStringLiteral("Error: Error Reporting: Got error (2002)")},
      {"redirect loop", HttpReply::Redirect(302, kReportPath.toUtf8()), U("リポート送信結果の受信に失敗しました。"),
       QStringLiteral("Error: Error Reporting: Failed to parse response: ")},
      // A huge message of the service's: the box shows its start, cut.
      {"huge message",
       HttpReply::Page(R"({"success":false,"tracking_id":"B2","message":")" + QByteArray("x").repeated(4 << 20) +
                       "\"}"),
       U("リポートの送信に失敗しました。"), QStringLiteral("Error: Error Reporting: Got application error (xxx"), 60},
  };
  const NilObjectException fault(QStringLiteral("x"));
  Open(fault, true);
  window->ErrorSubmitSocket()->TimeLimit = 1;
  Type(QStringLiteral("my comment"));
  for (const auto& c : cases) {
    window->ErrorSubmitSocket()->TimeLimit = c.timeLimit;
    server.Route(kReportPath.toUtf8(), c.reply);
    // Emptied for each case, so that the last matching line belongs to this case and not to an
    // earlier one.
    App::DebugEventBuffer.clear();
    dialogs.Expect(c.headline);
    SendAndAwaitDialogs();
    EXPECT_TRUE(dialogs.Shown().last().message.startsWith(c.headline + modStr::NL + modStr::NL +
                                                          U("もう一度送信してください。")))
        << c.name;
    // The huge message has 4 << 20, that is 4194304, characters, so this holds only if the text is
    // cut before it is shown. The extra 10 leave room for what the cut adds.
    EXPECT_LE(dialogs.Shown().last().message.size(), modMsg::kMaxBoxCharacters + 10) << c.name;
    // Other parts of the program may log during the transfer, so only the window's own lines
    // count, and of those the last.
    const QStringList windowLines = App::DebugEventBuffer.filter(QStringLiteral("Error Reporting: "));
    ASSERT_FALSE(windowLines.isEmpty()) << c.name;
    EXPECT_TRUE(windowLines.last().startsWith(c.logged)) << c.name << ": " << windowLines.last().toStdString();
    // The comment box, the button with its caption and the wheel must all be back, and the typed
    // comment kept, so that the user can send again without retyping.
    EXPECT_TRUE(Editing()) << c.name;
    EXPECT_TRUE(window->isVisible()) << c.name;
    EXPECT_EQ(window->ReportComment()->toPlainText(), QStringLiteral("my comment")) << c.name;
  }
}

TEST_F(ProblemReportTest, TheCommentCheckAndAMissingServiceKeepTheWindowEditing) {
  // A successful answer is ready from the start, so a report that slips past the checks would
  // arrive and show up among the requests.
  server.Route(kReportPath.toUtf8(), HttpReply::Page(R"({"success":true,"tracking_id":"D4","message":""})"));
  const UserOriginatedReport report;
  Open(report, false);
  const QString defaultText = winExceptionError::DefaultMessage_DontAllowEmpty();
  // The default text in capitals is refused like the default itself, so the check must not depend
  // on letter case.
  for (const QString& comment : {QString(), defaultText, defaultText.toUpper()}) {
    Type(comment);
    dialogs.Expect(U("コメントが入力されていません。"));
    Send();
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_TRUE(Editing());
  }
  EXPECT_TRUE(server.Requests().isEmpty());

  // The window is already open when the host is taken away, and the next click reports it missing:
  // the address is read at each sending, not at opening.
  Configure("[report]\nhost=\n");
  Type(QStringLiteral("it broke"));
  dialogs.Expect(U("リポートの送信先が設定されていません。"));
  Send();
  EXPECT_EQ(dialogs.Pending(), 0);
  EXPECT_TRUE(Editing());
  EXPECT_TRUE(server.Requests().isEmpty());

  // A report on a fault may go with the untouched default comment, which the report leaves out.
  Configure(QByteArray("[report]\nhost=") + server.Url(QString()).toUtf8() + '\n');
  const NilObjectException fault(QStringLiteral("x"));
  Open(fault, true);
  dialogs.Expect(U("リポートの送信が完了しました。"));
  SendAndAwaitDialogs();
  ASSERT_EQ(server.Requests().size(), 1);
  EXPECT_EQ(QJsonDocument::fromJson(server.Requests().first().body).object()[QStringLiteral("comment")].toString(),
            QString());
  EXPECT_EQ(winExceptionError::ReportServiceAddress(), server.Url(kReportPath));
  Configure("[report]\nhost=reports.example.org\n");
  EXPECT_EQ(winExceptionError::ReportServiceAddress(), QStringLiteral("https://reports.example.org") + kReportPath);
}

TEST_F(ProblemReportTest, AnAnswerAfterTheWindowClosedIsDropped) {
  server.Route(kReportPath.toUtf8(),
               HttpReply::Page(R"({"success":false,"tracking_id":"E5","message":"late"})").Delay(1500));
  const NilObjectException fault(QStringLiteral("x"));
  Open(fault, true);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  Send();
  // Only once the request has arrived does the server's delay of 1500 ms run, so the window is
  // closed between request and answer.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !server.Requests().isEmpty(); }));
  // While it sends, the program's own wheel turns where the window puts it.
  ProgressWheel* wheel = window->SendingProgressWheel();
  EXPECT_TRUE(wheel->isVisible());
  EXPECT_EQ(wheel->geometry(), QRect(36, 284, 16, 16));
  const int step = wheel->Step();
  // The wheel's step is read before and compared until it changes. The wait of at most 1000 ms is
  // shorter than the server's delay, so the answer cannot end the turning first.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return wheel->IsTurning() && wheel->Step() != step; }, 1000));
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
  EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("problem-report-sending.png"))));
  // The close button works while sending; the answer then shows nothing.
  dialogs.Expect(U("リポートは送信されていません。"), U("続ける"));
  QTest::mouseClick(window->CloseBtn(), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  // Longer than the delay of 1500 ms, so the answer has had time to come. The one dialog counted
  // afterwards is the close button's question.
  QTest::qWait(2500);
  EXPECT_EQ(dialogs.Shown().size(), 1);
  // The word is in the service's message, which a handled refusal would have written to the log.
  EXPECT_TRUE(App::DebugEventBuffer.filter(QStringLiteral("late")).isEmpty());
}

TEST_F(ProblemReportTest, NoProxyPasswordInTheDocumentThePreviewOrTheLog) {
  const QString password = QStringLiteral("pr0xy-s3cret");
  modPrefs::connection_proxyEnabled = true;
  modPrefs::x_runtimeProxyEnabled = true;
  modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
  // The fixture server plays the proxy as well as the report service, so both are reached at the
  // same port.
  modPrefs::connection_proxyPort = server.Port();
  modPrefs::connection_proxyUsername = QStringLiteral("proxyuser");
  modPrefs::connection_proxyPassword = password;
  server.RequireProxyAuth("proxyuser", password.toUtf8());
  // The .invalid domain is reserved and never resolves, so the request can arrive only by way of
  // the proxy.
  Configure("[report]\nhost=http://reports.invalid\n");
  server.Route(kReportPath.toUtf8(), HttpReply::Page(R"({"success":true,"tracking_id":"F6","message":"ok"})"));
  // Something logs the password and the proxy address with its credentials.
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("Proxy: login with ") + password);
  App::DebugEvent(QStringLiteral("Error"),
                  QStringLiteral("curl: http://proxyuser:") + password + QStringLiteral("@127.0.0.1 refused"));

  // A third way in beside the two log lines: the fault's own message, which goes into the
  // document's error part.
  const NilObjectException fault(QStringLiteral("proxy said ") + password);
  winExceptionError* w = Open(fault, true);
  Type(QStringLiteral("comment"));
  w->ErrorReportPanel()->setCurrentIndex(1);
  const QString preview = w->ReportContent()->toPlainText();
  dialogs.Expect(U("リポートの送信が完了しました。"));
  SendAndAwaitDialogs();

  ASSERT_FALSE(server.Requests().isEmpty());
  // The last request is taken, since a proxy that wants a login may first refuse an attempt made
  // without one.
  const QByteArray body = server.Requests().last().body;
  EXPECT_TRUE(server.Requests().last().target.startsWith("http://reports.invalid/"));  // through the proxy
  EXPECT_FALSE(preview.contains(password));
  EXPECT_FALSE(body.contains(password.toUtf8()));
  EXPECT_FALSE(body.contains("proxyuser"));
  // Only the password is taken out; the words around it stay, so the log line keeps its use in the
  // report.
  EXPECT_TRUE(preview.contains(QStringLiteral("Proxy: login with ")));
  // The buffer itself is checked, not just the document made from it: the password must be gone
  // from each event as stored.
  for (const QString& line : App::DebugEventBuffer) EXPECT_FALSE(line.contains(password)) << line.toStdString();
}

}  // namespace
