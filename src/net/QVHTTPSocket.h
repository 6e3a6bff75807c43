#pragma once

// The program's HTTP socket: every socket of the program is one of these or of its two subclasses.
// It takes the proxy from the preferences when it is made and again as each request starts, always
// sends the program's user agent and "Connection: close", flushes the DNS cache before it reports a
// host that could not be found or reached, and owns the Japanese explanations of HTTP statuses and
// socket errors.

#include "net/TrueHTTPSocket.h"

class QVHTTPSocket : public TrueHTTPSocket {
  Q_OBJECT
 public:
  // The browser user-agent text of the program, also given to curl.
  static const QString kUserAgent;

  explicit QVHTTPSocket(QObject* parent = nullptr);

  QString GetHTTPErrorMsgByCode(qint64 code) const;
  // Error 103 names the host of the last request.
  QString GetSocketErrorMsgByCode(qint64 code) const;
  // "プロキシサーバ（host:port）" of the proxy in use.
  QString Proxy() const;

 Q_SIGNALS:
  void Error(qint64 code);

 protected:
  void BeforeRequest() override;
  // By default the Error signal.
  virtual void Event_Error(qint64 code);
  void HandleError(qint64 code) override;

 private:
  void TakeProxyFromPreferences();
};
