#include "ui/search/winZelvano.h"

#include <unistd.h>

#include <QDesktopServices>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "search/MakerServices.h"
#include "util/DebugLog.h"
#include "util/WebAddress.h"
#include "util/modMsg.h"

QPointer<winZelvano> winZelvano::instance_;
std::function<QString()> winZelvano::SignInAddress = [] { return MakerServices::WebSearchSignInPage(); };
std::function<void(const QString&)> winZelvano::OpenInBrowser = [](const QString& url) {
  QDesktopServices::openUrl(QUrl(url));
};

namespace {

void LeaveForBrowser(const QUrl& url);

// The throwaway page of a new-window link: it sends the link to the browser and goes.
class Throwaway : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    LeaveForBrowser(url);
    deleteLater();
    return false;
  }
};

// Passes every navigation through the window's test; pages that a link wants opened in a new window
// go to the browser instead.
class SignInPage : public QWebEnginePage {
 public:
  SignInPage(winZelvano* window, QObject* parent) : QWebEnginePage(parent), window_(window) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    // Frames inside the page (a challenge widget) may come from elsewhere, but only over https.
    if (!isMainFrame) return window_->IsOwnPage(url) || url.scheme() == u"https";
    if (window_->ZVViewer_CancelLoad(url)) return false;
    if (window_->IsOwnPage(url)) return true;
    LeaveForBrowser(url);
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override {
    // A throwaway page that only learns where the link leads.
    return new Throwaway(this);
  }

 private:
  winZelvano* window_;
};

void LeaveForBrowser(const QUrl& url) {
  const QString address = url.toString();
  if (WebAddress::IsWeb(address))
    winZelvano::OpenInBrowser(address);
  else
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("winZelvano: dropped a link that is not a web page"));
}

}  // namespace

winZelvano* winZelvano::instance() {
  if (!instance_) {
    // Chromium's sandbox cannot start for the root user.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    instance_ = new winZelvano();
  }
  return instance_;
}

winZelvano* winZelvano::existing() {
  return instance_;
}

winZelvano::winZelvano(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Quavero (Web)"));
  setFixedSize(600, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  viewer_ = new QWebEngineView(this);
  viewer_->setObjectName(QStringLiteral("ZVViewer"));
  viewer_->setPage(new SignInPage(this, viewer_));
  layout->addWidget(viewer_);
  connect(viewer_, &QWebEngineView::titleChanged, this, &winZelvano::ZVViewer_TitleChanged);
}

bool winZelvano::IsOwnPage(const QUrl& target) const {
  if (target.scheme().compare(QStringLiteral("about"), Qt::CaseInsensitive) == 0) return true;
  if (!signIn_.isValid()) return false;
  return target.scheme() == signIn_.scheme() && target.host().compare(signIn_.host(), Qt::CaseInsensitive) == 0 &&
         target.port() == signIn_.port();
}

void winZelvano::Reauthenticate() {
  if (isVisible()) {
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("skip reloading ZV auth window"));
  } else {
    const QString address = SignInAddress ? SignInAddress() : QString();
    if (address.isEmpty() || !WebAddress::IsWeb(address)) {
      DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("winZelvano: no sign-in page is configured"));
      modMsg::SimpleError(QStringLiteral("Web 検索のサインインページが設定されていません。"),
                          QStringLiteral("Web 検索のサービスにサインインできません。"));
      close();
      return;
    }
    signIn_ = QUrl(address);
    viewer_->load(signIn_);
  }
  show();
  raise();
  activateWindow();
}

bool winZelvano::ZVViewer_CancelLoad(const QUrl& target) {
  if (target.toString().compare(QStringLiteral("about:close"), Qt::CaseInsensitive) != 0) return false;
  hide();
  return true;
}

void winZelvano::ZVViewer_TitleChanged(const QString& title) {
  if (title.startsWith(QStringLiteral("about:"), Qt::CaseInsensitive)) hide();
}
