#include "ui/welcome/winHelp.h"

#include <QShortcut>
#include <QUrl>

#include "net/HTTPSecureSocket.h"
#include "net/NetworkPolicy.h"
#include "prefs/modPrefs.h"
#include "ui/menus/QVMenu.h"
#include "ui/welcome/HelpViewer.h"
#include "ui/welcome/WelcomeKit.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"
#include "util/modStr.h"

QPointer<winHelp> winHelp::current_;
const QString winHelp::kHomePage = QStringLiteral("qrc:/help/index.html");
const QString winHelp::kTitleSuffix = QStringLiteral(" − Quaveroヘルプ");

// The help pages are a resource of the static core library: pull them in explicitly.
static void InitHelpResource() {
  Q_INIT_RESOURCE(help);
}

winHelp* winHelp::instance() {
  if (!current_) current_ = new winHelp();
  return current_;
}

winHelp::winHelp() : QWidget(nullptr, Qt::Window) {
  InitHelpResource();
  Layout();
  CreateControls();
  AddMenuHandlers();
}

void winHelp::Layout() {
  setObjectName(QStringLiteral("winHelp"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("読み込み中...") + kTitleSuffix);
  resize(850, 450);
  setMinimumSize(100, 100);
  setMaximumSize(32000, 32000);
  setVisible(false);
}

void winHelp::CreateControls() {
  helpArea_ = new HelpViewer(this);
  helpArea_->setObjectName(QStringLiteral("HelpArea"));
  helpArea_->setGeometry(0, 0, 850, 450);
  connect(helpArea_, &HelpViewer::TitleChanged, this, &winHelp::HelpArea_TitleChanged);
  helpArea_->CancelLoad = [this](const QString& url) { return HelpArea_CancelLoad(url); };
  helpArea_->NewWindow = [this](const QString& url) { return HelpArea_NewWindow(url); };
  connect(helpArea_, &HTMLViewer::Error, this, &winHelp::HelpArea_Error);

  // Out of sight above the content area; it never shows a page.
  dispatcher_ = new HelpViewer(this);
  dispatcher_->setObjectName(QStringLiteral("NewWindowDispatcher"));
  dispatcher_->setGeometry(0, -252, 300, 200);
  dispatcher_->CancelLoad = [this](const QString& url) { return NewWindowDispatcher_CancelLoad(url); };
  setTabOrder(helpArea_, dispatcher_);
}

void winHelp::AddMenuHandlers() {
  // The main bar's shortcuts reach the window (File > Close, Ctrl+W). No menu carries FileHome:
  // Alt+Home, as in web browsers, goes to the help's home page.
  QVMenu::AddShortcutsTo(this);
  auto* home = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Home), this);
  connect(home, &QShortcut::activated, this, &winHelp::_FileHome_Action);
}

void winHelp::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  helpArea_->setGeometry(rect());
}

void winHelp::ShowPage(const QString& url) {
  if (!helpArea_->IsAvailable()) {
    modPrefs::other_showHelpWithinInternalBrowser = false;
    modMsg::SimpleNotification(QStringLiteral("お使いの環境では、内蔵ヘルプブラウザを利用できません。"),
                               QStringLiteral("外部の Web ブラウザを使用してヘルプを表示します。"));
    QVMenu::RunApplicationCommand(MenuName::ShowHelp);
    close();
    return;
  }
  helpArea_->Load(url);
  // A window manager may put a window without a position anywhere (openbox: the bottom-left corner):
  // a new help window opens in the middle of the screen.
  if (!isVisible()) WelcomeKit::MoveCentred(this, nullptr);
  show();
  raise();
  activateWindow();
}

void winHelp::HelpArea_Error(qint64 code, const QString& message) {
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Help OLEException: ") + message);
  const QString failed = helpArea_->Address();
  if (failed.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive)) {
    // The bundled help itself is broken: nothing to fall back to.
    close();
    return;
  }
  const QPointer<winHelp> self(this);  // the window may be closed while the box is open
  modMsg::SimpleError(QStringLiteral("ヘルプのページを読み込めませんでした。"),
                      HelpFailureReason(code, QUrl(failed).host()) + modStr::NL + modStr::NL +
                          QStringLiteral("代わりに、Quaveroに付属のヘルプを表示します。"));
  if (self) helpArea_->Load(kHomePage);
}

QString winHelp::HelpFailureReason(qint64 code, const QString& host) {
  const QString server = QStringLiteral("ヘルプのサーバ（") + host + QStringLiteral("）");
  if (code >= 300 && code <= 399)
    return server + QStringLiteral("のリダイレクトが多すぎるため、ページにたどり着けませんでした。");
  if (code >= 400 && code <= 599)
    return server + QStringLiteral("がエラー（HTTP ") + QString::number(code) + QStringLiteral("）を返しました。");
  // However the proxy stood in the way, its settings are the place to look.
  if (SocketError::IsProxyFailure(code)) code = SocketError::kCouldNotConnect;
  switch (code) {
    case SocketError::kNameResolution: return server + QStringLiteral("が見つかりませんでした。");
    case SocketError::kCouldNotConnect:
      return server +
             QStringLiteral("に接続できませんでした。インターネットへの接続とプロキシの設定をご確認ください。");
    case SocketError::kLostConnection: return server + QStringLiteral("との通信が途中で切れました。");
    case SocketError::kTooLarge:
      return server + QStringLiteral("から受信したデータが ") +
             QString::number(NetworkPolicy::kBodyLimit / (1024 * 1024)) +
             QStringLiteral(" MB を超えたため、読み込みを中止しました。");
    case SocketError::kTransferTimedOut:
      return server + QStringLiteral("からの受信が制限時間内に終わらなかったため、読み込みを中止しました。");
    default:
      return server + QStringLiteral("との通信中にエラー（") + QString::number(code) +
             QStringLiteral("）が発生しました。");
  }
}

void winHelp::HelpArea_TitleChanged(const QString& title) {
  setWindowTitle(title + kTitleSuffix);
}

bool winHelp::HelpArea_CancelLoad(const QString& url) {
  // Bundled pages and "about:" stay inside; links to the web and mail go outside.
  for (const char* inside : {"qrc:", "about:"}) {
    if (url.startsWith(QLatin1String(inside), Qt::CaseInsensitive)) return false;
  }
  WelcomeKit::OpenOutside(url, QStringLiteral("Help"));
  return true;
}

HelpViewer* winHelp::HelpArea_NewWindow(const QString&) {
  return dispatcher_;
}

bool winHelp::NewWindowDispatcher_CancelLoad(const QString& url) {
  WelcomeKit::OpenOutside(url, QStringLiteral("Help"));
  return true;
}

bool winHelp::_FileClose_Action() {
  close();
  return false;
}

bool winHelp::_FileHome_Action() {
  QVMenu::RunApplicationCommand(MenuName::ShowHelp);
  return false;
}

bool winHelp::RunMenuHandler(const QString& itemName) {
  if (itemName == MenuNameText(MenuName::FileClose)) return _FileClose_Action();
  if (itemName == MenuNameText(MenuName::FileHome)) return _FileHome_Action();
  return false;
}
