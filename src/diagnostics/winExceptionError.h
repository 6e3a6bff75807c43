#pragma once

// The problem-report window: the user's comment, a preview of exactly the document that would be sent,
// and the submission of that document to the report service with its answer. Every report gets a new
// window; ShowReport shows it modally and returns once it has closed.

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <exception>

#include "diagnostics/PageControls.h"

class ControlLocks;
class InternetHeaders;
class ProgressWheel;
class QLabel;
class QPushButton;
class QTabWidget;
class QVHTTPSocket;
class QVTextArea;

class winExceptionError : public QWidget {
  Q_OBJECT
 public:
  winExceptionError();
  ~winExceptionError() override;

  // Lets the fatal-error dialog's "詳細..." open a report window for its exception.
  static void RegisterAsProblemReportOpener();
  // The window ShowReport is showing; none while no report is open.
  static winExceptionError* Showing();

  // Where the report goes: the service settings' report/host, https unless the setting names a scheme;
  // empty when no report service is configured.
  static QString ReportServiceAddress();

  // --- controls ---
  QLabel* QuaveroIcon() const { return quaveroIcon_; }
  QLabel* SorryMessage() const { return sorryMessage_; }
  QTabWidget* ErrorReportPanel() const { return errorReportPanel_; }
  QLabel* HeaderComment() const { return headerComment_; }
  QVTextArea* ReportComment() const { return reportComment_; }
  QLabel* HeaderReportContent() const { return headerReportContent_; }
  QVTextArea* ReportContent() const { return reportContent_; }
  QPushButton* SubmitReportBtn() const { return submitReportBtn_; }
  QPushButton* CloseBtn() const { return closeBtn_; }
  ProgressWheel* SendingProgressWheel() const { return sendingProgressWheel_; }
  QVHTTPSocket* ErrorSubmitSocket() const { return errorSubmitSocket_; }

  // --- handlers ---
  void ErrorReportPanel_Change();
  void SubmitReportBtn_Action();
  void CloseBtn_Action();
  void ErrorSubmitSocket_PageDataReceived(const QString& url, const InternetHeaders& headers,
                                          const QByteArray& content);
  void ErrorSubmitSocket_GotClientError(const QString& url, qint64 code, const InternetHeaders& headers,
                                        const QByteArray& content);
  void ErrorSubmitSocket_GotServerError(const QString& url, qint64 code, const InternetHeaders& headers,
                                        const QByteArray& content);
  void ErrorSubmitSocket_Error(qint64 code);
  void ErrorSubmitSocket_TooManyRedirects(const QString& url, qint64 code, const InternetHeaders& headers,
                                          const QByteArray& content);

  // The report document, built anew from the state of this moment: compact as sent, indented as shown.
  QString GenerateReport(bool compact);
  // Fills the window for `error` and shows it modally; returns when it has closed. The exception must
  // outlive the window's being open.
  void ShowReport(const std::exception& error, bool allowEmpty);
  // The steps of ShowReport before the modal wait: fills the window and shows it.
  void OpenReport(const std::exception& error, bool allowEmpty);

  // The default comment: for a report that may go without a comment, or for one that needs one.
  static QString DefaultMessage_AllowEmpty();
  static QString DefaultMessage_DontAllowEmpty();

 protected:
  void SwitchUI(bool sending);
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Layout();
  void CreateControls();
  QString GetDefaultMessage() const;
  // Back to editing after a failed submission: one error dialog, then one log line.
  void SubmissionFailed(const QString& logMessage);
  // Closes the window; a request still running is abandoned and its answer dropped.
  void CloseNow();

  const std::exception* TargetException = nullptr;
  bool AllowEmptyMessage = true;
  bool closing_ = false;

  ControlLocks* locks_ = nullptr;
  PageControls pages_;
  QLabel* quaveroIcon_ = nullptr;
  QLabel* sorryMessage_ = nullptr;
  QTabWidget* errorReportPanel_ = nullptr;
  QLabel* headerComment_ = nullptr;
  QVTextArea* reportComment_ = nullptr;
  QLabel* headerReportContent_ = nullptr;
  QVTextArea* reportContent_ = nullptr;
  QPushButton* submitReportBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  ProgressWheel* sendingProgressWheel_ = nullptr;
  QVHTTPSocket* errorSubmitSocket_ = nullptr;
};
