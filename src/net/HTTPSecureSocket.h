#pragma once

// The asynchronous HTTP(S) client socket the socket family stands on, over QNetworkAccessManager with
// Qt's redirect following and cookie jar switched off: every answer, a redirect too, is delivered as
// it came, and cookies are the business of the layer above. Only http and https addresses are fetched.
// Every request has a time limit and the network policy's connect limit, and its body is read as it
// comes and never kept past the policy's cap. Failures without an HTTP answer, and answers ended by
// those limits, arrive as Error with a socket error code (SocketErrorCode); an HTTP answer of any
// status is a page.

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include "net/InternetHeaders.h"
#include "net/NetworkPolicy.h"
#include "net/SocketError.h"

class QNetworkAccessManager;
class QAuthenticator;
class QTimer;
class QUrl;

// Raised by the synchronous forms when no HTTP answer arrived.
class HTTPSocketException : public std::runtime_error {
 public:
  HTTPSocketException(qint64 code, const QString& message);
  qint64 code;
};

class HTTPSecureSocket : public QObject {
  Q_OBJECT
 public:
  explicit HTTPSecureSocket(QObject* parent = nullptr);
  ~HTTPSecureSocket() override;

  // --- settings read when a request starts ---
  bool Secure = false;
  qint64 ConnectionType = 0;  // TLS selector; every https request negotiates Qt's default versions
  qint64 Port = 0;            // used when the address names none; 0: the scheme's default
  QString HTTPProxyAddress;   // empty: no proxy
  qint64 HTTPProxyPort = 0;
  qint64 TimeLimit = NetworkPolicy::kTotalTimeLimit;  // seconds an asynchronous request may take
  InternetHeaders requestHeaders;
  void SetRequestHeader(const QString& name, const QString& value) { requestHeaders.SetHeader(name, value); }
  // The body of the following Post requests.
  void SetRequestContent(const QByteArray& content, const QString& mimeType);

  // The host of the last request.
  QString Address() const { return address_; }

  // --- requests: asynchronous forms answer through the handlers, synchronous ones return ---
  virtual void Get(const QString& address);
  virtual void Get(const QString& address, const QString& file);
  virtual bool Get(const QString& address, const QString& file, qint64 timeout);
  virtual QByteArray Get(const QString& address, qint64 timeout);
  virtual void GetHeaders(const QString& address);
  virtual InternetHeaders GetHeaders(const QString& address, qint64 timeout);
  virtual void Post(const QString& address);
  virtual void Post(const QString& address, const QString& file);
  virtual bool Post(const QString& address, const QString& file, qint64 timeout);
  virtual QByteArray Post(const QString& address, qint64 timeout);

  // After kProxyRefused: the proxy ("host:port") and the first line of its answer.
  QString ProxyName() const;
  QString ProxyAnswer() const { return proxyAnswer_; }

  // Status and headers of the last answer.
  qint64 HTTPStatusCode() const { return status_; }
  InternetHeaders PageHeaders() const { return headers_; }

  // Ends the running request; it then ends with Error(kLostConnection). Idle: nothing happens.
  virtual void Close();

  // Tests shorten every request's time limits to this many seconds; 0: the sockets' own.
  static void CapTimeLimits(qint64 seconds);

  // The socket error code for a Qt failure without an HTTP answer; viaProxy: the request went to a proxy.
  static qint64 SocketErrorCode(QNetworkReply::NetworkError error, bool viaProxy = false);

  // Lets go of the page being handed to HandlePageReceived: a handler that has read it gives its memory
  // to what it does next. The content it was given is empty from then on.
  void ReleasePage() { delivered_ = QByteArray(); }

 protected:
  // Handlers of what the connection reports; the layers above take them.
  virtual void HandleHeadersReceived(const InternetHeaders& headers, qint64 status);
  virtual void HandlePageReceived(const QString& url, qint64 status, const InternetHeaders& headers,
                                  const QByteArray& content);
  virtual void HandleDownloadComplete(const QString& url, qint64 status, const InternetHeaders& headers,
                                      const QString& file);
  // True: the request is repeated with the user name and password put into the arguments.
  virtual bool HandleProxyAuthenticationRequired(const QString& realm, const InternetHeaders& headers, QString& user,
                                                 QString& password);
  virtual void HandleError(qint64 code);

  // Ends the running request; with report, as Close does, else silently.
  void Abort(bool report);

 private:
  enum class Mode { Memory, File, HeadersOnly };
  struct Outcome {
    bool answered = false;  // an HTTP answer arrived
    qint64 error = 0;       // socket error code when not answered
    QByteArray body;
  };

  QNetworkReply* Start(const QByteArray& verb, const QString& address, bool withBody);
  void StartAsync(const QByteArray& verb, const QString& address, bool withBody, Mode mode, const QString& file);
  Outcome RunSync(const QByteArray& verb, const QString& address, bool withBody, qint64 timeout);
  Outcome Finish(QNetworkReply* reply);
  void ReadAnswer(QNetworkReply* reply);
  // Takes what has arrived of the body; false when it passed the cap (the reply is then ended).
  bool TakeBody(QNetworkReply* reply);
  // Ends the running request at once and reports code.
  // Stops the time limits, lets go of the body and abandons the running reply; false when none ran.
  bool DropRequest();
  void EndWithError(qint64 code);
  // As EndWithError, or, inside a synchronous request, ends its wait so that it throws code.
  void Fail(qint64 code);

  static constexpr qint64 kReadBufferSize = 256 * 1024;
  void OnProxyAuthentication(QAuthenticator* authenticator);
  void RaiseErrorLater(qint64 code);
  // A request through the proxy failed without an answer: asks the proxy itself for the way (CONNECT)
  // to learn whether and how it refuses (for an http site: only whether it speaks HTTP), then reports.
  // False: nothing to ask.
  bool ProbeProxy(const QUrl& url, qint64 code);
  // No answer within a time limit: the site's failure, or the proxy's while one is in use.
  qint64 NoAnswerCode() const;
  // A time limit in milliseconds, after the tests' cap.
  static int LimitMs(qint64 seconds);

  QNetworkAccessManager* manager_;
  QPointer<QNetworkReply> running_;
  QTimer* limit_;
  QTimer* connectLimit_;
  QByteArray body_;          // of the running request, as far as it has come
  QByteArray delivered_;     // the page HandlePageReceived is reading, until ReleasePage or its end
  QPointer<QObject> probe_;  // the proxy being asked
  QString proxyAnswer_;
  bool headersSeen_ = false;
  bool sync_ = false;   // a synchronous request is waiting
  qint64 failure_ = 0;  // what ended the synchronous request, 0: nothing
  bool proxyAsked_ = false;
  quint64 serial_ = 0;
  QString address_;
  qint64 status_ = 0;
  InternetHeaders headers_;
  QByteArray content_;
  QString contentType_;
};
