#pragma once

// The sign-in window's web view is built apart, as the module quavero-signin, so that the web engine
// is loaded only when that window first opens and nothing else links or maps it. The window keeps
// every decision; the view only asks.

#include <QUrl>
#include <QWidget>
#include <QtPlugin>
#include <functional>

struct SignInViewHooks {
  // Before each navigation of the page (mainFrame false: a frame inside it): true lets it go there.
  std::function<bool(const QUrl& target, bool mainFrame)> AcceptNavigation;
  // Where a link that asks for a new window leads; no window is made for it.
  std::function<void(const QUrl& target)> NewWindow;
  std::function<void(const QString& title)> TitleChanged;
  // A line the page wrote to its console: the page's words, not the program's.
  std::function<void(const QString& line)> ConsoleMessage;
};

class SignInViewFactory {
 public:
  virtual ~SignInViewFactory() = default;
  // A web view inside `parent`; its "title" property is the page's title.
  virtual QWidget* NewView(QWidget* parent, const SignInViewHooks& hooks) = 0;
  virtual void Load(QWidget* view, const QUrl& address) = 0;
};

#define QV_SIGNIN_VIEW_IID "app.quavero.SignInViewFactory/1"
Q_DECLARE_INTERFACE(SignInViewFactory, QV_SIGNIN_VIEW_IID)
