// The problem-report window's frame and controls, its opening, its preview and its closing.
// Controls of the two tab pages stand on the window itself in window coordinates; the tab panel only
// chooses which page's label and text area are shown.

#include "diagnostics/winExceptionError.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include "controls/ControlLocks.h"
#include "controls/ProgressWheel.h"
#include "controls/QVTextArea.h"
#include "diagnostics/ReportDocument.h"
#include "net/QVHTTPSocket.h"
#include "platform/DefaultFonts.h"
#include "platform/FrontWindow.h"
#include "platform/QuitSignals.h"
#include "resources/BundleResources.h"
#include "util/ServiceSettings.h"
#include "util/modMsg.h"

namespace {

constexpr QSize kDesignSize(460, 320);
constexpr int kFontPixels = 12;
const char* const kReportPath = "/quavero/automated-bugreport/02/";

QPointer<winExceptionError> gShowing;

}  // namespace

winExceptionError::winExceptionError() : QWidget(nullptr) {
  Layout();
  CreateControls();
  // Opening: the editing state.
  SwitchUI(false);
}

winExceptionError::~winExceptionError() = default;

void winExceptionError::RegisterAsProblemReportOpener() {
  modMsg::SetProblemReportOpener([](const std::exception& error, bool allowEmpty) {
    winExceptionError window;
    window.ShowReport(error, allowEmpty);
  });
}

winExceptionError* winExceptionError::Showing() {
  return gShowing;
}

QString winExceptionError::ReportServiceAddress() {
  QString base = ServiceSettings::Value(QStringLiteral("report/host")).trimmed();
  if (base.isEmpty()) return QString();
  if (!base.contains(QLatin1String("://"))) base = QStringLiteral("https://") + base;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QString::fromLatin1(kReportPath);
}

void winExceptionError::Layout() {
  resize(kDesignSize);
  setMinimumSize(kDesignSize);
  setMaximumSize(32000, 32000);
  // No close button in the title bar: the window is left through its own buttons.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint);
  setWindowTitle(QStringLiteral("エラーの詳細とリポート"));
}

void winExceptionError::CreateControls() {
  locks_ = new ControlLocks(this, kDesignSize);
  QFont font(platform::DefaultFont());
  font.setPixelSize(kFontPixels);
  const Qt::Edges left = Qt::LeftEdge, top = Qt::TopEdge, right = Qt::RightEdge, bottom = Qt::BottomEdge;
  const auto place = [&](QWidget* control, const char* name, QRect rect, Qt::Edges locked, int page = 0) {
    control->setObjectName(QString::fromLatin1(name));
    control->setFont(font);
    locks_->Add(control, rect, locked);
    if (page > 0) pages_.Add(control, page);
  };
  const auto label = [&](const QString& text, const char* name, QRect rect, int page = 0) {
    auto* l = new QLabel(text, this);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    place(l, name, rect, left | top | right, page);
    return l;
  };
  const auto area = [&](const char* name, int page, bool readOnly) {
    auto* a = new QVTextArea(this);
    place(a, name, QRect(36, 144, 388, 110), left | top | right | bottom, page);
    // What comes from outside (messages, the log, the user's text) is shown as plain text.
    a->setAcceptRichText(false);
    a->setReadOnly(readOnly);
    a->setTabChangesFocus(true);
    a->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return a;
  };

  quaveroIcon_ = new QLabel(this);
  place(quaveroIcon_, "QuaveroIcon", QRect(20, 14, 48, 48), left | top);
  quaveroIcon_->setPixmap(Quavero48());
  quaveroIcon_->setFocusPolicy(Qt::NoFocus);
  sorryMessage_ = label(QStringLiteral("問題のリポートを開発者に送信することができます。\n"
                                       "ソフトウェアの改善のため、ぜひご協力ください。"),
                        "SorryMessage", QRect(80, 21, 360, 35));
  errorReportPanel_ = new QTabWidget(this);
  place(errorReportPanel_, "ErrorReportPanel", QRect(20, 74, 420, 194), left | top | right | bottom);
  errorReportPanel_->addTab(new QWidget(errorReportPanel_), QStringLiteral("コメント"));
  errorReportPanel_->addTab(new QWidget(errorReportPanel_), QStringLiteral("プレビュー"));
  errorReportPanel_->setCurrentIndex(0);
  headerComment_ =
      label(QStringLiteral("何を行ったときに問題が発生しましたか？"), "HeaderComment", QRect(36, 115, 381, 14), 1);
  reportComment_ = area("ReportComment", 1, false);
  headerReportContent_ = label(QStringLiteral("以下の内容がリポートとして送信されます。"), "HeaderReportContent",
                               QRect(36, 115, 348, 14), 2);
  reportContent_ = area("ReportContent", 2, true);
  submitReportBtn_ = new QPushButton(QStringLiteral("リポートを送信"), this);
  place(submitReportBtn_, "SubmitReportBtn", QRect(285, 280, 155, 20), right | bottom);
  submitReportBtn_->setDefault(true);
  closeBtn_ = new QPushButton(QStringLiteral("閉じる"), this);
  place(closeBtn_, "CloseBtn", QRect(193, 280, 80, 20), right | bottom);
  closeBtn_->setAutoDefault(false);
  auto* wheel = new ProgressWheel(this);
  wheel->setObjectName(QStringLiteral("SendingProgressWheel"));
  locks_->Add(wheel, QRect(36, 284, 16, 16), left | bottom);
  wheel->hide();
  sendingProgressWheel_ = wheel;

  errorSubmitSocket_ = new QVHTTPSocket(this);
  errorSubmitSocket_->setObjectName(QStringLiteral("ErrorSubmitSocket"));
  // A redirect is an answer like any other; no cookie goes out or is kept.
  errorSubmitSocket_->EnableAutoRedirection = false;
  errorSubmitSocket_->EnableCookieManagement = false;
  // What every client of the service sends with each report: any type of answer, in English.
  errorSubmitSocket_->SetRequestHeader(QStringLiteral("Accept"), QStringLiteral("*/*"));
  errorSubmitSocket_->SetRequestHeader(QStringLiteral("Accept-Language"), QStringLiteral("en"));

  pages_.Follow(errorReportPanel_);
  setTabOrder(errorReportPanel_, reportComment_);
  setTabOrder(reportComment_, reportContent_);
  setTabOrder(reportContent_, submitReportBtn_);
  setTabOrder(submitReportBtn_, closeBtn_);

  connect(errorReportPanel_, &QTabWidget::currentChanged, this, &winExceptionError::ErrorReportPanel_Change);
  connect(submitReportBtn_, &QPushButton::clicked, this, &winExceptionError::SubmitReportBtn_Action);
  connect(closeBtn_, &QPushButton::clicked, this, &winExceptionError::CloseBtn_Action);
  connect(errorSubmitSocket_, &TrueHTTPSocket::PageDataReceived, this,
          &winExceptionError::ErrorSubmitSocket_PageDataReceived);
  connect(errorSubmitSocket_, &TrueHTTPSocket::GotClientError, this,
          &winExceptionError::ErrorSubmitSocket_GotClientError);
  connect(errorSubmitSocket_, &TrueHTTPSocket::GotServerError, this,
          &winExceptionError::ErrorSubmitSocket_GotServerError);
  connect(errorSubmitSocket_, &QVHTTPSocket::Error, this, &winExceptionError::ErrorSubmitSocket_Error);
  connect(errorSubmitSocket_, &TrueHTTPSocket::TooManyRedirects, this,
          &winExceptionError::ErrorSubmitSocket_TooManyRedirects);
}

QString winExceptionError::DefaultMessage_AllowEmpty() {
  return QCoreApplication::translate(
      "winExceptionError",
      "（問題が起きたときに行っていた操作があれば、ここに書いてください。空欄のままでも送信できます。）");
}

QString winExceptionError::DefaultMessage_DontAllowEmpty() {
  return QCoreApplication::translate(
      "winExceptionError", "（どのような問題が起きたか、そのとき何を行っていたかを、ここに書いてください。）");
}

QString winExceptionError::GetDefaultMessage() const {
  return AllowEmptyMessage ? DefaultMessage_AllowEmpty() : DefaultMessage_DontAllowEmpty();
}

QString winExceptionError::GenerateReport(bool compact) {
  const QString comment = ReportDocument::CommentWithoutDefault(reportComment_->toPlainText(), GetDefaultMessage());
  return ReportDocument::Write(ReportDocument::Gather(*TargetException, comment), compact);
}

void winExceptionError::OpenReport(const std::exception& error, bool allowEmpty) {
  TargetException = &error;
  AllowEmptyMessage = allowEmpty;
  reportComment_->setPlainText(GetDefaultMessage());
  reportContent_->setPlainText(GenerateReport(false));
  setWindowModality(Qt::ApplicationModal);
  show();
  reportComment_->setFocus();
  gShowing = this;
}

void winExceptionError::ShowReport(const std::exception& error, bool allowEmpty) {
  OpenReport(error, allowEmpty);
  QEventLoop wait;
  // Closing hides the window and ends the wait; so does a quit, which nobody is asked about.
  QPointer<winExceptionError> self(this);
  while (self && isVisible() && !platform::QuitRequested) wait.processEvents(QEventLoop::WaitForMoreEvents);
  // Left open by a quit: the report goes unsent and a submission under way is abandoned.
  if (self && isVisible()) CloseNow();
}

void winExceptionError::ErrorReportPanel_Change() {
  reportContent_->setPlainText(GenerateReport(false));
}

void winExceptionError::CloseBtn_Action() {
  if (modMsg::ContinueConfirmation(QStringLiteral("リポートは送信されていません。"),
                                   QStringLiteral("本当にこのウィンドウを閉じてもよろしいですか？")))
    CloseNow();
}

void winExceptionError::CloseNow() {
  closing_ = true;
  // An answer that comes after the window has closed must not act on it.
  errorSubmitSocket_->disconnect(this);
  errorSubmitSocket_->Close();
  close();
  if (gShowing == this) gShowing.clear();
}

void winExceptionError::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  // The window manager's own close asks as the close button does.
  event->ignore();
  CloseBtn_Action();
}

bool winExceptionError::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) platform::CurrentWindow = this;
  return QWidget::event(e);
}

void winExceptionError::keyPressEvent(QKeyEvent* event) {
  // Return presses the submit button wherever the focus is, unless a text area takes the key itself;
  // while sending the button is disabled and the key does nothing.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return submitReportBtn_->click();
  // Escape and Ctrl+W close it as every other window, through the close button and its question. The
  // window is modal and carries no menu bar, so Ctrl+W is taken here.
  if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) return closeBtn_->click();
  QWidget::keyPressEvent(event);
}

void winExceptionError::SwitchUI(bool sending) {
  reportComment_->setEnabled(!sending);
  reportContent_->setEnabled(!sending);
  submitReportBtn_->setEnabled(!sending);
  submitReportBtn_->setText(sending ? QStringLiteral("送信しています...") : QStringLiteral("リポートを送信"));
  sendingProgressWheel_->setVisible(sending);
}
