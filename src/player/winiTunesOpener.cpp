/*
 * Keeps one hidden window whose HTML viewer asks before each load. OpenURL and clicked links both
 * reach doSetSource, which lets HTMLViewer1_CancelLoad either pass the address to OpenAddress or
 * leave it to the viewer. The window hides itself when opened and again whenever it is activated.
 */
#include "player/winiTunesOpener.h"

#include <QDesktopServices>
#include <QEvent>
#include <QPointer>
#include <QUrl>

#include "util/WebAddress.h"
#include "util/modStr.h"

namespace {

QPointer<winiTunesOpener> gInstance;

// An HTML viewer that asks its window before each load.
class HTMLViewer : public QTextBrowser {
 public:
  HTMLViewer(winiTunesOpener* owner) : QTextBrowser(owner), owner_(owner) {}

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override {
    if (owner_->HTMLViewer1_CancelLoad(this, name.toString())) return;
    QTextBrowser::doSetSource(name, type);
  }

 private:
  winiTunesOpener* owner_;
};

// Only web addresses leave the program, whatever asks for them.
void OpenWebAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  if (WebAddress::IsWeb(url)) QDesktopServices::openUrl(url);
}

}  // namespace

std::function<void(const QString& address)> winiTunesOpener::OpenAddress = OpenWebAddress;

winiTunesOpener* winiTunesOpener::instance() {
  if (!gInstance) gInstance = new winiTunesOpener();
  return gInstance;
}

void winiTunesOpener::Destroy() {
  // Deleting the widget clears the QPointer, so a later instance() builds a new window, and a
  // second Destroy() deletes null, which does nothing.
  delete gInstance;
}

winiTunesOpener::winiTunesOpener() : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("iTunes Store"));
  setFixedSize(600, 400);
  viewer_ = new HTMLViewer(this);
  viewer_->setGeometry(0, 0, 600, 400);
  viewer_->setOpenLinks(true);
  // With this on, QTextBrowser would send external links to the desktop itself, past doSetSource
  // and the check there.
  viewer_->setOpenExternalLinks(false);
  Event_Open();
}

void winiTunesOpener::Event_Open() {
  setVisible(false);
}

void winiTunesOpener::Event_Activate() {
  setVisible(false);
}

bool winiTunesOpener::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Event_Activate();
  return QWidget::event(e);
}

void winiTunesOpener::Start() {}

void winiTunesOpener::OpenURL(const QString& address) {
  viewer_->setSource(QUrl(address));
}

bool winiTunesOpener::HTMLViewer1_CancelLoad(QTextBrowser*, const QString& address) {
  if (!modStr::StartsWith(address, QStringLiteral("i"))) return false;
  OpenAddress(address);
  // The load is stopped even when OpenAddress declines the address.
  return true;
}
