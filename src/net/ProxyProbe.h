#pragma once

// One question put to the proxy itself after a request through it failed without saying how: connect
// within a time limit, ask for the way to the site (CONNECT), read at most one short answer, and tell
// from what came back, or did not, which of the proxy's causes it was. A proxy speaks only when spoken
// to, so bytes that are no HTTP answer (an SSH greeting) mean that another service listens there.
// Only the proxy is asked; nothing is sent but the CONNECT request and the authorization given.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpSocket;

class ProxyProbe : public QObject {
  Q_OBJECT
 public:
  // Starts at once. authorization: the Proxy-Authorization value, empty for none. fallback: the code
  // reported when what the proxy did tells nothing more. Deleting the probe ends it without Decided.
  ProxyProbe(const QString& proxyHost, quint16 proxyPort, const QUrl& site, const QByteArray& authorization,
             int limitMs, qint64 fallback, QObject* parent);

  // The Proxy-Authorization value for a user name and password (Basic, as curl sends it); empty
  // without a user name.
  static QByteArray BasicAuthorization(const QString& user, const QString& password);

 Q_SIGNALS:
  // Once. code: a proxy cause of SocketError, or the fallback; answer: the status of the proxy's
  // HTTP answer ("503") when it refused the way (SocketError::kProxyRefused). The probe is gone afterwards.
  void Decided(qint64 code, const QString& answer);

 private:
  void Finish(bool timedOut);

  QTcpSocket* socket_;
  QByteArray line_;  // what the proxy sent, up to kMost bytes
  qint64 fallback_;
  bool secure_;
  bool done_ = false;
  static constexpr qsizetype kMost = 1024;
};
