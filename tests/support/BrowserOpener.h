#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace testsupport {

// Takes the browser's part: every http or https address handed to the desktop lands here.
class BrowserOpener : public QObject {
  Q_OBJECT
 public:
  BrowserOpener() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
  }
  ~BrowserOpener() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  }
  QStringList opened;
 public Q_SLOTS:
  void Open(const QUrl& url) { opened.append(url.toString()); }
};

}  // namespace testsupport
