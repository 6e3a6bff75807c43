#pragma once

// The web-search service's sign-in window: it shows the service's sign-in page when the service has
// refused a request, and hides when the page ends the sign-in (a navigation to "about:close" or a
// title beginning with "about:"). It shows nothing but the service's own pages: links elsewhere go to
// the browser when they are web pages and are dropped otherwise. The web view comes from the module
// quavero-signin, loaded when the window first opens a page.

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

class winZelvano : public QWidget {
  Q_OBJECT
 public:
  // The one instance, created hidden and empty on first use; a window the user closed is gone.
  static winZelvano* instance();
  static winZelvano* existing();

  // The sign-in page's address; empty while the service is not configured. Tests point it at a fixture.
  static std::function<QString()> SignInAddress;
  // Opens a web page in the browser; tests put a recorder in its place.
  static std::function<void(const QString&)> OpenInBrowser;
  // Where the web view's module is: beside the program, else in the build tree.
  static std::function<QString()> ViewModulePath;

  // The web view (its "title" property is the page's title); null until the first page is opened.
  QWidget* ZVViewer() const { return viewer_; }
  // Loads the sign-in page unless the window is shown already, and brings the window to the front.
  void Reauthenticate();
  // Before every navigation of the page: true cancels it.
  bool ZVViewer_CancelLoad(const QUrl& target);
  void ZVViewer_TitleChanged(const QString& title);
  // Whether the page may go to `target` itself: the sign-in page's own site, or an "about:" page.
  bool IsOwnPage(const QUrl& target) const;

 protected:
  explicit winZelvano(QWidget* parent = nullptr);

 private:
  // Makes the web view from the module; false (the user told, the window closed) when it cannot load.
  bool MakeViewer();

  QWidget* viewer_ = nullptr;
  QUrl signIn_;
  static QPointer<winZelvano> instance_;
};
