#pragma once

// Shows one web page as plain HTML: the page is fetched through the program's HTTP socket (with its
// time limit), nothing in it runs, nothing else is loaded for it (pictures, style sheets, frames), and
// a link opens in the browser only when it is an http or https address.

#include <QStringList>
#include <QTextBrowser>

class QVHTTPSocket;

class HTMLViewer : public QTextBrowser {
  Q_OBJECT
 public:
  explicit HTMLViewer(QWidget* parent = nullptr);

  // Whether pages can be shown here; always so on this platform, tests switch it off.
  static bool Supported;
  bool IsAvailable() const { return Supported; }

  // Starts loading the page and returns at once; DocumentComplete or Error follows.
  void LoadURL(const QString& address);
  QVHTTPSocket* Loader() const { return loader_; }

  // The Edit menu's items the viewer takes for itself; its handlers do nothing and answer false.
  static const QStringList kEditMenuItems;
  bool RunMenuHandler(const QString& itemName);

 Q_SIGNALS:
  void DocumentComplete(const QString& url);
  void Error(qint64 code, const QString& message);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void Show(const QString& url, const QString& contentType, const QByteArray& body);
  void OpenLink(const QUrl& link);

  QVHTTPSocket* loader_;
  QString pageAddress_;  // of the page shown
};
