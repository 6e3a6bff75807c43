#pragma once

// Sorts each finished answer into one event per outcome class: client error (4xx), server error (5xx),
// too many redirects, or a usable page. Header and progress reports stop here.

#include "net/FullHTTPSocket.h"

class TrueHTTPSocket : public FullHTTPSocket {
  Q_OBJECT
 public:
  using FullHTTPSocket::FullHTTPSocket;

 Q_SIGNALS:
  void GotClientError(const QString& url, qint64 status, const InternetHeaders& headers, const QByteArray& content);
  void GotServerError(const QString& url, qint64 status, const InternetHeaders& headers, const QByteArray& content);
  void PageDataReceived(const QString& url, const InternetHeaders& headers, const QByteArray& content);
  void TooManyRedirects(const QString& url, qint64 status, const InternetHeaders& headers, const QByteArray& content);

 protected:
  // The four outcome events; by default each reaches the owner as the signal of the same name.
  virtual void Event_GotClientError(const QString& url, qint64 status, const InternetHeaders& headers,
                                    const QByteArray& content);
  virtual void Event_GotServerError(const QString& url, qint64 status, const InternetHeaders& headers,
                                    const QByteArray& content);
  virtual void Event_PageDataReceived(const QString& url, const InternetHeaders& headers, const QByteArray& content);
  virtual void Event_TooManyRedirects(const QString& url, qint64 status, const InternetHeaders& headers,
                                      const QByteArray& content);

  void Event_HeadersReceived(const InternetHeaders& headers, qint64 status) override;
  void Event_PageReceived(const QString& url, qint64 status, const InternetHeaders& headers, const QByteArray& content,
                          bool tooManyRedirects) override;
};
