#pragma once

// Hands http and https pages to the desktop as QDesktopServices' handler for those schemes, so every
// door that opens a page comes here. Qt's own opener answers "opened" as soon as xdg-open starts; this
// one runs the desktop's opener as a child and learns from its exit status, without waiting for it,
// whether the page opened. A page that did not open is reported to the failure callback.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {

class PageOpener : public QObject {
  Q_OBJECT
 public:
  // Becomes the handler of http and https; failed(address) runs on this thread, after the call.
  static void Install(std::function<void(const QString& address)> failed);
  // Tests: the opener program (empty: xdg-open from the search path).
  static void OverrideProgram(const QString& program);

 public Q_SLOTS:
  void Open(const QUrl& url);

 private:
  explicit PageOpener(std::function<void(const QString&)> failed);
  ~PageOpener() override;
  void Failed(const QString& address, const QString& why);

  std::function<void(const QString&)> failed_;
};

}  // namespace platform
