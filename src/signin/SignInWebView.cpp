// The module quavero-signin: the sign-in window's view on Qt WebEngine. Every navigation and every
// new-window link goes to the window's hooks. The engine fixes a profile's proxy when it first serves
// it, so a page is made on a fresh profile whenever Qt's route (the preferences' proxy) has changed.

#include <unistd.h>

#include <QNetworkProxy>
#include <QObject>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "ui/search/SignInView.h"

namespace {

// The throwaway page of a new-window link: it only learns where the link leads, and goes.
class Throwaway : public QWebEnginePage {
 public:
  Throwaway(const SignInViewHooks& hooks, QObject* parent) : QWebEnginePage(parent), hooks_(hooks) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (hooks_.NewWindow) hooks_.NewWindow(url);
    deleteLater();
    return false;
  }

 private:
  SignInViewHooks hooks_;
};

class SignInPage : public QWebEnginePage {
 public:
  SignInPage(const SignInViewHooks& hooks, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), hooks_(hooks) {}
  const SignInViewHooks& Hooks() const { return hooks_; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return hooks_.AcceptNavigation && hooks_.AcceptNavigation(url, isMainFrame);
  }
  QWebEnginePage* createWindow(WebWindowType) override { return new Throwaway(hooks_, this); }
  // The page's console goes to the program's debug log, not to Qt's warnings on the terminal.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                const QString& source) override {
    if (hooks_.ConsoleMessage) hooks_.ConsoleMessage(source + u':' + QString::number(line) + u' ' + message);
  }

 private:
  SignInViewHooks hooks_;
};

}  // namespace

class SignInWebViewFactory : public QObject, public SignInViewFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QV_SIGNIN_VIEW_IID)
  Q_INTERFACES(SignInViewFactory)

 public:
  QWidget* NewView(QWidget* parent, const SignInViewHooks& hooks) override {
    // Chromium's sandbox cannot start for the root user.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    auto* view = new QWebEngineView(parent);
    view->setPage(new SignInPage(hooks, Profile(), view));
    if (hooks.TitleChanged) QObject::connect(view, &QWebEngineView::titleChanged, view, hooks.TitleChanged);
    return view;
  }
  void Load(QWidget* view, const QUrl& address) override {
    auto* web = qobject_cast<QWebEngineView*>(view);
    if (!web) return;
    auto* page = dynamic_cast<SignInPage*>(web->page());
    if (page && page->profile() != Profile()) {
      web->setPage(new SignInPage(page->Hooks(), Profile(), web));
      page->deleteLater();
    }
    web->load(address);
  }

 private:
  // An off-the-record profile made under Qt's route as it is now; the ones made before stay for the
  // pages that may still use them.
  QWebEngineProfile* Profile() {
    if (!profile_ || route_ != QNetworkProxy::applicationProxy()) {
      route_ = QNetworkProxy::applicationProxy();
      profile_ = new QWebEngineProfile(this);
    }
    return profile_;
  }

  QWebEngineProfile* profile_ = nullptr;
  QNetworkProxy route_;
};

#include "SignInWebView.moc"
