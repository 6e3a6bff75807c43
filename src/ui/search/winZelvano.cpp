/*
 * Runs one top-level window that keeps a page within its own site. Reauthenticate checks the
 * address, has MakeViewer load the plugin and build the view when there is none yet, then loads
 * the page and raises the window. From then on the view calls back through its hooks, which
 * cancel, divert or allow a navigation and hide the window when the page signals the end. The view
 * factory is shared by the whole process, while viewer_ and signIn_ belong to one window and go
 * with it.
 */
#include "ui/search/winZelvano.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QVBoxLayout>

#include "net/ProxySettings.h"
#include "resources/BundleResources.h"
#include "search/MakerServices.h"
#include "ui/search/SignInView.h"
#include "util/DebugLog.h"
#include "util/WebAddress.h"
#include "util/modIO.h"
#include "util/modMsg.h"

// Turns null by itself when the window is deleted, so after a close instance() builds a new window
// instead of returning a dangling pointer.
QPointer<winZelvano> winZelvano::instance_;
std::function<QString()> winZelvano::SignInAddress = [] { return MakerServices::WebSearchSignInPage(); };
std::function<void(const QString&)> winZelvano::OpenInBrowser = [](const QString& url) { modIO::OpenWebPage(url); };

std::function<QString()> winZelvano::ViewModulePath = [] {
#ifdef QV_BUILD_SIGNIN_MODULE
  return BundleResources::ModulePath(QStringLiteral("quavero-signin.so"), QStringLiteral(QV_BUILD_SIGNIN_MODULE));
#else
  return BundleResources::ModulePath(QStringLiteral("quavero-signin.so"));
#endif
};

// Qt's own, exported but not in its public headers. The web engine draws through a context shared by
// the whole application, which Qt makes at start only when asked before the application exists; made
// here, just before the engine loads, that cost stays off every start that never signs in.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// Loaded once and kept: the web engine cannot be unloaded.
SignInViewFactory* gViews = nullptr;

// Serves both links that ask for a new window and main-frame links that leave the site. The log
// line leaves the address out.
void LeaveForBrowser(const QUrl& url) {
  const QString address = url.toString();
  if (WebAddress::IsWeb(address))
    winZelvano::OpenInBrowser(address);
  else
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("winZelvano: dropped a link that is not a web page"));
}

}  // namespace

winZelvano* winZelvano::instance() {
  if (!instance_) instance_ = new winZelvano();
  return instance_;
}

winZelvano* winZelvano::existing() {
  return instance_;
}

winZelvano::winZelvano(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
  // close() therefore deletes the window, shown or not, once control is back in the event loop;
  // hide() keeps it together with its view.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Quavero (Web)"));
  setFixedSize(600, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

bool winZelvano::MakeViewer() {
  // Stays null after a failed load, so the next attempt tries the module again.
  if (!gViews) {
    const QString path = ViewModulePath ? ViewModulePath() : QString();
    if (!QOpenGLContext::globalShareContext()) {
      auto* shared = new QOpenGLContext(qApp);
      shared->create();
      qt_gl_set_global_share_context(shared);
    }
    // The loader may go out of scope: its destructor does not unload the library, so gViews stays
    // valid.
    QPluginLoader loader(path);
    QObject* module = loader.instance();
    // The cast gives null both when nothing was loaded and when the module is of another kind;
    // only the first case has a loader error to report.
    gViews = qobject_cast<SignInViewFactory*>(module);
    if (!gViews) {
      const QString why = module ? QStringLiteral("it is not the sign-in view") : loader.errorString();
      DebugLog::Event(QStringLiteral("Error"),
                      QStringLiteral("winZelvano: cannot load ") + path + QStringLiteral(": ") + why);
      modMsg::SimpleError(QStringLiteral("Web 検索のサインイン画面を開けません。"),
                          QStringLiteral("サインイン画面の部品 (%1) を読み込めませんでした: %2").arg(path, why));
      close();
      return false;
    }
  }
  SignInViewHooks hooks;
  hooks.AcceptNavigation = [this](const QUrl& url, bool mainFrame) {
    // Frames inside the page (a challenge widget) may come from elsewhere, but only over https.
    if (!mainFrame) return IsOwnPage(url) || url.scheme() == u"https";
    // Asked before IsOwnPage, which accepts every "about:" address and would let "about:close"
    // load instead of ending the sign-in.
    if (ZVViewer_CancelLoad(url)) return false;
    if (IsOwnPage(url)) return true;
    LeaveForBrowser(url);
    return false;
  };
  hooks.NewWindow = LeaveForBrowser;
  hooks.TitleChanged = [this](const QString& title) { ZVViewer_TitleChanged(title); };
  hooks.ConsoleMessage = [](const QString& line) {
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Sign-in page: ") + line);
  };
  viewer_ = gViews->NewView(this, hooks);
  viewer_->setObjectName(QStringLiteral("ZVViewer"));
  layout()->addWidget(viewer_);
  return true;
}

bool winZelvano::IsOwnPage(const QUrl& target) const {
  if (target.scheme().compare(QStringLiteral("about"), Qt::CaseInsensitive) == 0) return true;
  // Until a sign-in address is set, only "about:" pages count as own. After that scheme, host and
  // port must all match: with no port in signIn_, a page on port 8443 of the same host is foreign,
  // and so is a subdomain.
  if (!signIn_.isValid()) return false;
  return target.scheme() == signIn_.scheme() && target.host().compare(signIn_.host(), Qt::CaseInsensitive) == 0 &&
         target.port() == signIn_.port();
}

void winZelvano::Reauthenticate() {
  // A reload would throw away a sign-in the user is in the middle of, so a visible window is only
  // brought to the front.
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
    // The web engine takes Qt's route for requests that name no proxy: the preferences' one, as it is now.
    ProxySettings::RouteQtRequests();
    if (!viewer_ && !MakeViewer()) return;
    // Set before the load, because the hooks judge navigations against it.
    signIn_ = QUrl(address);
    gViews->Load(viewer_, signIn_);
  }
  show();
  raise();
  activateWindow();
}

bool winZelvano::ZVViewer_CancelLoad(const QUrl& target) {
  // The whole address must match, in any letter case; "about:blank" is not cancelled here.
  if (target.toString().compare(QStringLiteral("about:close"), Qt::CaseInsensitive) != 0) return false;
  hide();
  return true;
}

void winZelvano::ZVViewer_TitleChanged(const QString& title) {
  // "about:blank" as a title hides the window, "About us" does not, as it lacks the colon.
  if (title.startsWith(QStringLiteral("about:"), Qt::CaseInsensitive)) hide();
}
