#pragma once

// Fetches lyrics pages for the download driver by running curl or the page-fetch helper as a child
// process. Each fetch ends in exactly one event: PageDataReceived (the address asked for, the header
// set: the answer's Content-Type where curl fetched the page and the answer had one, else empty; the
// page) or, after an error dialog, ErrorEnd. A refused address ends before the call
// returns. A newer fetch or Close abandons the one before: its child is killed and nothing of it
// arrives afterwards, so a result never lands under another fetch's address. When curl failed at the
// proxy without saying how, the proxy itself is asked (a few seconds at most) before the error shows.

#include <QPointer>

#include "net/ChildEnvironment.h"
#include "net/QVHTTPSocket.h"

class QVCommand;
class ProxyProbe;

class QVLyricsSocket : public QVHTTPSocket {
  Q_OBJECT
 public:
  using QVHTTPSocket::QVHTTPSocket;
  ~QVLyricsSocket() override;

  void GetWithCurl(const QString& address);
  // GetWithCurl takes the address: its result comes from the event loop, never before the call returns.
  static bool CurlTakes(const QString& address);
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

  // A failure is only logged, with no box: the user is told elsewhere (Failing, LastFailure).
  bool Quiet = false;

  // Why the last download failed, as its box said (its explanation, or its headline where it has
  // none); set before ErrorEnd.
  QString LastFailure;

 Q_SIGNALS:
  // The download failed: raised with LastFailure set, before the box that tells it.
  void Failing();
  // The download failed and its box was closed (at once when Quiet).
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
  // curl failed: with curl's exit code and what it said.
  void FailCommand(qint64 exitCode, const QString& report);
  // The explanation of a failed helper: its own sentence, or ours when it said nothing.
  QString HelperFailure(qint64 exitCode, const QString& said, const QByteArray& errorOutput) const;
  // The fetch failed through the proxy without saying how: the proxy is asked, then the failure is
  // reported, as the proxy's or else as curl's (fromCurl) or the helper's.
  void AskProxy(qint64 exitCode, const QString& report, bool fromCurl);
  // The proxy stood in the way: its cause (a SocketError code, or 407) is shown as the program's own
  // sockets show it.
  void FailByProxy(qint64 code, const QString& answer, qint64 exitCode, const QString& report);
  void AbandonCommand();

  QPointer<QVCommand> LastCommand;
  QString LastCommandURL;
  QString lastSiteId_;        // the helper's site for the running fetch; empty for curl
  ProxySettings fetchProxy_;  // the proxy the last fetch's child was given
  QPointer<ProxyProbe> probe_;
};
