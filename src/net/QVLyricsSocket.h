#pragma once

// Fetches lyrics pages for the download driver by running curl or the page-fetch helper as a child
// process. Each fetch ends in exactly one event: PageDataReceived (the address asked for, the header
// set: the answer's Content-Type where curl fetched the page and the answer had one, else empty; the
// page) or, after an error dialog, ErrorEnd. A refused address ends before the call
// returns. A newer fetch or Close abandons the one before: its child is killed and nothing of it
// arrives afterwards, so a result never lands under another fetch's address.

#include <QPointer>

#include "net/QVHTTPSocket.h"

class QVCommand;

class QVLyricsSocket : public QVHTTPSocket {
  Q_OBJECT
 public:
  using QVHTTPSocket::QVHTTPSocket;
  ~QVLyricsSocket() override;

  void GetWithCurl(const QString& address);
  // The body goes to the site as the request's data, which makes the request a POST.
  void PostWithCurl(const QString& address, const QString& body);
  // For the site ids whose pages the helper reads ("genius", "joysound").
  void GetWithPython(const QString& address, const QString& siteId);

  // Abandons the running fetch and the socket's own request, without any event.
  void Close() override;

  // Tests: the time limit of every fetch in seconds (0: the usual 30).
  static void OverrideTimeLimit(qint64 seconds);

  // The arguments curl gets for a fetch; the body makes it a POST.
  static QStringList CurlArguments(const QString& address, const QString* body);

 Q_SIGNALS:
  void ErrorEnd();

 protected:
  void Event_DownloadComplete(const QString& url, qint64 status, const InternetHeaders& headers,
                              const QString& file) override;
  void Event_Error(qint64 code) override;
  void Event_GotClientError(const QString& url, qint64 status, const InternetHeaders& headers,
                            const QByteArray& content) override;
  void Event_GotServerError(const QString& url, qint64 status, const InternetHeaders& headers,
                            const QByteArray& content) override;
  void Event_TooManyRedirects(const QString& url, qint64 status, const InternetHeaders& headers,
                              const QByteArray& content) override;

 private:
  void StartCurl(const QString& address, const QString* body);
  void Adopt(QVCommand* runner, const QString& address);
  void CommandCompletedCallback(QVCommand* runner, qint64 exitCode, const QByteArray& output);
  void Fail(const QString& headline, const QString& explanation);
  void AbandonCommand();

  QPointer<QVCommand> LastCommand;
  QString LastCommandURL;
  QString lastSiteId_;  // the helper's site for the running fetch; empty for curl
};
