#pragma once

// The asynchronous HTTP(S) client socket the socket family stands on, over QNetworkAccessManager with
// Qt's redirect following and cookie jar switched off: every answer, a redirect too, is delivered as
// it came, and cookies are the business of the layer above. Only http and https addresses are fetched.
// Every request has a time limit. Failures without an HTTP answer arrive as Error with a socket error
// code (SocketErrorCode); an HTTP answer of any status is a page.

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include "net/InternetHeaders.h"

class QNetworkAccessManager;
class QAuthenticator;
class QTimer;

// Socket error codes of this layer; other Qt failures carry 1000 + Qt's error number.
namespace SocketError {
inline constexpr qint64 kCouldNotConnect = 22;  // refused, or no answer within the time limit
inline constexpr qint64 kLostConnection = 102;  // cut off, or the request was closed
inline constexpr qint64 kNameResolution = 103;  // host not found
inline constexpr qint64 kInvalidPort = 107;
inline constexpr qint64 kUnsupportedAddress = 1301;  // not an http or https address
inline constexpr qint64 kFileNotWritten = 2000;      // the answer could not be written to its file
}  // namespace SocketError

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
  qint64 TimeLimit = 30;  // seconds an asynchronous request may take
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

  // Status and headers of the last answer.
  qint64 HTTPStatusCode() const { return status_; }
  InternetHeaders PageHeaders() const { return headers_; }

  // Ends the running request; it then ends with Error(kLostConnection). Idle: nothing happens.
  virtual void Close();

  // The socket error code for a Qt failure without an HTTP answer.
  static qint64 SocketErrorCode(QNetworkReply::NetworkError error);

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
  void OnProxyAuthentication(QAuthenticator* authenticator);
  void RaiseErrorLater(qint64 code);

  QNetworkAccessManager* manager_;
  QPointer<QNetworkReply> running_;
  QTimer* limit_;
  bool headersSeen_ = false;
  bool proxyAsked_ = false;
  quint64 serial_ = 0;
  QString address_;
  qint64 status_ = 0;
  InternetHeaders headers_;
  QByteArray content_;
  QString contentType_;
};
