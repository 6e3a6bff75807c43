// Sending a problem report: the comment check, the request to the report service, its answer and the
// failures. Every failure returns the window to editing with one dialog and one log line.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include "controls/QVTextArea.h"
#include "diagnostics/winExceptionError.h"
#include "net/QVHTTPSocket.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"
#include "util/modStr.h"
#include "util/modVersion.h"

namespace {

// Second part of the failure dialogs: the answer handler adds a line break and the reason to it,
// while SubmissionFailed shows it alone.
const QString kSendAgain = QStringLiteral("もう一度送信してください。");
// How much of an unreadable answer the log keeps.
constexpr qsizetype kLoggedBodyChars = 2000;

// A member's value as text, as a JSON reader converts it; none when the member is missing.
std::optional<QString> TextMember(const QJsonObject& answer, const QString& name) {
  // An iterator keeps a missing member apart from one that is present but null: the first gives
  // nullopt, the second an empty string, so a null message still counts as sent by the service.
  const auto found = answer.constFind(name);
  if (found == answer.constEnd()) return std::nullopt;
  if (found->isString()) return found->toString();
  if (found->isBool()) return modStr::BooleanToStr(found->toBool());
  // Going through QVariant writes the number in its short form: 42 becomes "42" and 1.5 becomes
  // "1.5".
  if (found->isDouble()) return found->toVariant().toString();
  if (found->isNull()) return QString();
  return QString::fromUtf8(found->isArray() ? QJsonDocument(found->toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(found->toObject()).toJson(QJsonDocument::Compact));
}

}  // namespace

// Runs its checks while the window is still in the editing state, so an early return has nothing
// to undo. An untouched default text counts as no comment, and only reports that need one are held
// back here.
void winExceptionError::SubmitReportBtn_Action() {
  if (!AllowEmptyMessage) {
    const QString comment = ReportComment()->toPlainText();
    if (comment.isEmpty() || comment.compare(GetDefaultMessage(), Qt::CaseInsensitive) == 0) {
      modMsg::SimpleError(QStringLiteral("コメントが入力されていません。"),
                          QStringLiteral("エラーが発生した際の手順や、問題の内容などを入力してください。"));
      return;
    }
  }
  const QString address = ReportServiceAddress();
  if (address.isEmpty()) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Error Reporting: no report service is configured"));
    modMsg::SimpleError(QStringLiteral("リポートの送信先が設定されていません。"),
                        QStringLiteral("このQuaveroには問題リポートの送信先が設定されていないため、リポートを送信"
                                       "できません（services.ini の [report] host）。"));
    return;
  }
  // Disables the submit button, which also stops the Return key from posting a second report while
  // this one runs. From here on, each outcome that leaves the window open has to call
  // SwitchUI(false), or the user could not edit or send again.
  SwitchUI(true);
  // Built anew rather than taken from the preview, which is indented and was filled at the last
  // page change or at opening.
  const QString report = GenerateReport(true);
  QVHTTPSocket* socket = ErrorSubmitSocket();
  socket->SetRequestContent(report.toUtf8(), QStringLiteral("application/octet-stream"));
  socket->SetRequestHeader(QStringLiteral("X-Quavero-Info"),
                           QStringLiteral("Quavero/") + modVersion::SVersion() + QStringLiteral("/Linux"));
  socket->Post(address);
}

// Takes the first problem found, in the order redirect, JSON syntax, object, members. A 302
// therefore fails even when its body is a well-formed answer.
void winExceptionError::ErrorSubmitSocket_PageDataReceived(const QString&, const InternetHeaders&,
                                                           const QByteArray& content) {
  const QString body = QString::fromUtf8(content);
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
  QString problem;
  // The report socket follows no redirect; a redirect is no answer of the report service.
  const qint64 status = ErrorSubmitSocket()->HTTPStatusCode();
  if (status >= 300 && status <= 399)
    problem = QStringLiteral("redirected (") + QString::number(status) + QStringLiteral(")");
  else if (parseError.error != QJsonParseError::NoError)
    problem = parseError.errorString();
  else if (!document.isObject())
    problem = QStringLiteral("the answer is not a JSON object");
  // When the document is no object this is an empty one, so it can be taken before the problem is
  // examined.
  const QJsonObject answer = document.object();
  std::optional<QString> trackingID, message;
  if (problem.isEmpty()) {
    trackingID = TextMember(answer, QStringLiteral("tracking_id"));
    message = TextMember(answer, QStringLiteral("message"));
    // An answer without its three members cannot tell whether the report was stored.
    for (const char* name : {"tracking_id", "message", "success"})
      if (!answer.contains(QString::fromLatin1(name))) {
        // The first missing name in list order is reported: {"tracking_id":"a1"} gives member
        // "message" is missing, though "success" is absent too.
        problem = QStringLiteral("member \"") + QString::fromLatin1(name) + QStringLiteral("\" is missing");
        break;
      }
  }
  if (!problem.isEmpty()) {
    SwitchUI(false);
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Error Reporting: Failed to parse response: ") +
                                                 body.left(kLoggedBodyChars) + QStringLiteral(" (") + problem +
                                                 QStringLiteral(")"));
    modMsg::SimpleError(QStringLiteral("リポート送信結果の受信に失敗しました。"), kSendAgain + modStr::NL + problem);
    return;
  }
  // Both optionals hold a value here, because a missing member has already led to the return
  // above; moving these lines before that check would dereference an empty optional.
  DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Error Reporting: Tracking ID = ") + *trackingID);
  DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Error Reporting: Message = ") + *message);
  // The conversion through QVariant also accepts a number or a string: 1 and "true" count as
  // success, while 0, "false", an empty string and null do not.
  if (answer.value(QStringLiteral("success")).toVariant().toBool()) {
    modMsg::ClipboardCopyNotification(
        QStringLiteral("リポートの送信が完了しました。"),
        QStringLiteral("ご協力ありがとうございました。") + modStr::NL + QStringLiteral("このリポートの ID は ") +
            *trackingID + QStringLiteral(" です。") + modStr::NL +
            QStringLiteral("開発者にお問い合わせ頂く場合は、この ID をお伝えください。") + modStr::NL + *message,
        *trackingID);
    // CloseNow sets closing_ first; a plain close() would make closeEvent ask the user about an
    // unsent report. Hiding the window also ends the wait in ShowReport.
    CloseNow();
    return;
  }
  // The service answered properly but refused the report: the window stays open with the comment
  // kept, ready for another attempt.
  SwitchUI(false);
  DebugLog::Event(QStringLiteral("Error"),
                  QStringLiteral("Error Reporting: Got application error (") + *message + QStringLiteral(")"));
  modMsg::SimpleError(QStringLiteral("リポートの送信に失敗しました。"), kSendAgain + modStr::NL + *message);
}

// Shared end of the four socket failure handlers below. Editing is restored before the dialog
// appears, and the log line follows the dialog.
void winExceptionError::SubmissionFailed(const QString& logMessage) {
  SwitchUI(false);
  modMsg::SimpleError(QStringLiteral("リポートの送信中にエラーが発生しました。"), kSendAgain);
  DebugLog::Event(QStringLiteral("Error"), logMessage);
}

// The answer's body is not used; a code of 404 is logged as "Got client error (404)".
void winExceptionError::ErrorSubmitSocket_GotClientError(const QString&, qint64 code, const InternetHeaders&,
                                                         const QByteArray&) {
  SubmissionFailed(QStringLiteral("Error Reporting: Got client error (") + QString::number(code) + QStringLiteral(")"));
}

void winExceptionError::ErrorSubmitSocket_GotServerError(const QString&, qint64 code, const InternetHeaders&,
                                                         const QByteArray&) {
  SubmissionFailed(QStringLiteral("Error Reporting: Got server error (") + QString::number(code) + QStringLiteral(")"));
}

void winExceptionError::ErrorSubmitSocket_Error(qint64 code) {
  SubmissionFailed(QStringLiteral("Error Reporting: Got error (") + QString::number(code) + QStringLiteral(")"));
}

// Logs a fixed text without the code, unlike the other three failure handlers.
void winExceptionError::ErrorSubmitSocket_TooManyRedirects(const QString&, qint64, const InternetHeaders&,
                                                           const QByteArray&) {
  SubmissionFailed(QStringLiteral("Error Reporting: Got error (too many redirects)"));
}
