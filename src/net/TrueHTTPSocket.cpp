/*
 * Routes each finished answer by its status to one of four virtual events, whose versions here
 * emit the signal of the same name. A subclass that overrides an event therefore silences that
 * signal unless it calls this version as well.
 */
#include "net/TrueHTTPSocket.h"

void TrueHTTPSocket::Event_HeadersReceived(const InternetHeaders&, qint64) {}

// The tests run from the highest status down, so each needs only a lower bound: 503 is a server
// error, 404 a client error. A 3xx is a failure only with tooManyRedirects set; otherwise it goes
// on as page data, like a 200.
void TrueHTTPSocket::Event_PageReceived(const QString& url, qint64 status, const InternetHeaders& headers,
                                        const QByteArray& content, bool tooManyRedirects) {
  // The content goes on as received; whoever handles it decides how to read it.
  if (status >= 500)
    Event_GotServerError(url, status, headers, content);
  else if (status >= 400)
    Event_GotClientError(url, status, headers, content);
  else if (status >= 300 && tooManyRedirects)
    Event_TooManyRedirects(url, status, headers, content);
  else
    Event_PageDataReceived(url, headers, content);
}

void TrueHTTPSocket::Event_GotClientError(const QString& url, qint64 status, const InternetHeaders& headers,
                                          const QByteArray& content) {
  Q_EMIT GotClientError(url, status, headers, content);
}
void TrueHTTPSocket::Event_GotServerError(const QString& url, qint64 status, const InternetHeaders& headers,
                                          const QByteArray& content) {
  Q_EMIT GotServerError(url, status, headers, content);
}
void TrueHTTPSocket::Event_PageDataReceived(const QString& url, const InternetHeaders& headers,
                                            const QByteArray& content) {
  // The status is not passed on, so a receiver cannot tell a 200 from a 204.
  Q_EMIT PageDataReceived(url, headers, content);
}
void TrueHTTPSocket::Event_TooManyRedirects(const QString& url, qint64 status, const InternetHeaders& headers,
                                            const QByteArray& content) {
  Q_EMIT TooManyRedirects(url, status, headers, content);
}
