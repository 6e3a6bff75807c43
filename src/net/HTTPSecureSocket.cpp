#include "net/HTTPSecureSocket.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "net/ProxyProbe.h"

namespace {
qint64 timeLimitCap = 0;
}  // namespace

void HTTPSecureSocket::CapTimeLimits(qint64 seconds) {
  timeLimitCap = std::max<qint64>(0, seconds);
}

int HTTPSecureSocket::LimitMs(qint64 seconds) {
  seconds = std::max<qint64>(1, seconds);
  if (timeLimitCap > 0) seconds = std::min(seconds, timeLimitCap);
  return static_cast<int>(std::min<qint64>(seconds, 24 * 3600) * 1000);
}

HTTPSocketException::HTTPSocketException(qint64 c, const QString& message)
    : std::runtime_error(message.toStdString()), code(c) {}

HTTPSecureSocket::HTTPSecureSocket(QObject* parent)
    : QObject(parent),
      manager_(new QNetworkAccessManager(this)),
      limit_(new QTimer(this)),
      connectLimit_(new QTimer(this)) {
  manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  limit_->setSingleShot(true);
  connectLimit_->setSingleShot(true);
  // No answer in time is reported like a site (or proxy) that cannot be reached; an answer that began
  // and did not end in time (a trickle) says so.
  connect(limit_, &QTimer::timeout, this, [this] {
    if (running_) EndWithError(headersSeen_ ? SocketError::kTransferTimedOut : NoAnswerCode());
  });
  connect(connectLimit_, &QTimer::timeout, this, [this] {
    if (running_) Fail(NoAnswerCode());
  });
  connect(manager_, &QNetworkAccessManager::proxyAuthenticationRequired, this,
          [this](const QNetworkProxy&, QAuthenticator* authenticator) { OnProxyAuthentication(authenticator); });
}

HTTPSecureSocket::~HTTPSecureSocket() {
  if (running_) running_->disconnect(this);
}

void HTTPSecureSocket::SetRequestContent(const QByteArray& content, const QString& mimeType) {
  content_ = content;
  contentType_ = mimeType;
}

qint64 HTTPSecureSocket::SocketErrorCode(QNetworkReply::NetworkError error, bool viaProxy) {
  // Through a proxy the only host Qt looks up and connects to is the proxy's own, so every failure to
  // connect, every cut and every failure Qt cannot name lies with the proxy.
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
      return viaProxy ? SocketError::kProxyUnreachable : SocketError::kCouldNotConnect;
    case QNetworkReply::TimeoutError: return viaProxy ? SocketError::kProxyNoAnswer : SocketError::kCouldNotConnect;
    case QNetworkReply::HostNotFoundError: return viaProxy ? SocketError::kProxyNotFound : SocketError::kNameResolution;
    case QNetworkReply::ProxyConnectionRefusedError: return SocketError::kProxyUnreachable;
    case QNetworkReply::ProxyNotFoundError: return SocketError::kProxyNotFound;
    case QNetworkReply::ProxyTimeoutError: return SocketError::kProxyNoAnswer;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
      return viaProxy ? SocketError::kProxyClosed : SocketError::kLostConnection;
    case QNetworkReply::SslHandshakeFailedError: return SocketError::kSecureChannel;
    // Without a proxy, what Qt cannot name is a network that cannot be reached at all.
    case QNetworkReply::UnknownNetworkError:
      return viaProxy ? SocketError::kProxyFailed : SocketError::kCouldNotConnect;
    case QNetworkReply::UnknownProxyError: return SocketError::kProxyFailed;
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return SocketError::kLostConnection;
    default: return 1000 + static_cast<qint64>(error);
  }
}

QNetworkReply* HTTPSecureSocket::Start(const QByteArray& verb, const QString& address, bool withBody) {
  Abort(false);  // a socket runs one request at a time; the one it replaces ends silently
  ++serial_;
  body_.clear();
  failure_ = 0;
  status_ = 0;
  headers_ = InternetHeaders();
  headersSeen_ = false;
  proxyAsked_ = false;

  QUrl url(address);
  const QString scheme = url.scheme().toLower();
  address_ = url.host();
  if (!url.isValid() || url.host().isEmpty() || !NetworkPolicy::AllowedScheme(scheme)) return nullptr;
  if (Port < 0 || Port > 65535) return nullptr;
  const qint64 schemeDefault = scheme == u"https" ? 443 : 80;
  if (url.port() < 0 && Port > 0 && Port != schemeDefault) url.setPort(static_cast<int>(Port));

  if (HTTPProxyAddress.isEmpty())
    manager_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  else
    manager_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, HTTPProxyAddress, static_cast<quint16>(HTTPProxyPort)));

  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  for (qint64 i = 0; i < requestHeaders.Count(); ++i) {
    const QString value = requestHeaders.ValueAt(i);
    if (value.isEmpty() && requestHeaders.NameAt(i).compare(u"Cookie", Qt::CaseInsensitive) == 0) continue;
    request.setRawHeader(requestHeaders.NameAt(i).toLatin1(), value.toLatin1());
  }
  if (withBody && !contentType_.isEmpty()) request.setRawHeader("Content-Type", contentType_.toLatin1());
  QNetworkReply* reply = verb == "HEAD"  ? manager_->head(request)
                         : verb == "GET" ? manager_->get(request)
                         : withBody      ? manager_->sendCustomRequest(request, verb, content_)
                                         : manager_->sendCustomRequest(request, verb);
  running_ = reply;
  // Qt stops reading the connection while this much waits unread; the body is taken as it comes.
  reply->setReadBufferSize(kReadBufferSize);
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    if (reply == running_ && !TakeBody(reply)) Fail(SocketError::kTooLarge);
  });
  const auto connected = [this, reply] {
    if (reply == running_) connectLimit_->stop();
  };
  connect(reply, &QNetworkReply::requestSent, this, connected);
  connect(reply, &QNetworkReply::metaDataChanged, this, connected);
  connectLimit_->start(LimitMs(NetworkPolicy::kConnectTimeLimit));
  return reply;
}

bool HTTPSecureSocket::TakeBody(QNetworkReply* reply) {
  // What has arrived, up to one byte past the cap (enough to know); more is never read. It is read
  // straight into the body's room, without a copy of its own on the way.
  while (body_.size() <= NetworkPolicy::kBodyLimit && reply->bytesAvailable() > 0) {
    const qint64 want = std::min(reply->bytesAvailable(), NetworkPolicy::kBodyLimit + 1 - body_.size());
    const qsizetype had = body_.size();
    body_.resize(had + want);
    const qint64 got = reply->read(body_.data() + had, want);
    body_.truncate(had + std::max<qint64>(got, 0));
    if (got <= 0) break;
  }
  return body_.size() <= NetworkPolicy::kBodyLimit;
}

void HTTPSecureSocket::Fail(qint64 code) {
  if (!sync_) return EndWithError(code);
  // The synchronous form's loop ends with the reply and throws the failure.
  failure_ = code;
  connectLimit_->stop();
  body_.clear();
  body_.squeeze();
  if (running_) running_->abort();
}

bool HTTPSecureSocket::DropRequest() {
  limit_->stop();
  connectLimit_->stop();
  body_.clear();
  body_.squeeze();
  if (!running_) return false;
  QNetworkReply* reply = running_;
  running_ = nullptr;
  reply->disconnect(this);
  // Deleting the reply ends its request. Aborting it would end it a second time when its failure is
  // already on its way (a refused tunnel, posted by Qt's network thread): Qt takes the failure after
  // the abort for an internal fault and says so.
  reply->deleteLater();
  return true;
}

void HTTPSecureSocket::EndWithError(qint64 code) {
  if (DropRequest()) HandleError(code);
}

void HTTPSecureSocket::StartAsync(const QByteArray& verb, const QString& address, bool withBody, Mode mode,
                                  const QString& file) {
  QNetworkReply* reply = Start(verb, address, withBody);
  if (!reply) {
    RaiseErrorLater(SocketError::kUnsupportedAddress);
    return;
  }
  limit_->start(LimitMs(TimeLimit));
  // Handlers get copies: one of them may start the next request, which resets the socket's answer.
  connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
    if (reply != running_ || headersSeen_ || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
      return;
    headersSeen_ = true;
    // The body is read into room of the size the answer announces (up to the cap): a big page is then
    // copied in once, not again each time the room grows.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > 0 && body_.isEmpty()) body_.reserve(std::min(announced, NetworkPolicy::kBodyLimit + 1));
    ReadAnswer(reply);
    const InternetHeaders headers = headers_;
    HandleHeadersReceived(headers, status_);
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, address, mode, file] {
    if (reply != running_) return;
    limit_->stop();
    connectLimit_->stop();
    running_ = nullptr;
    const bool headersSeen = headersSeen_;
    const QUrl url = reply->request().url();
    Outcome outcome = Finish(reply);
    if (!outcome.answered) {
      if (!ProbeProxy(url, outcome.error)) HandleError(outcome.error);
      return;
    }
    const qint64 status = status_;
    const InternetHeaders headers = headers_;
    switch (mode) {
      case Mode::Memory:
        delivered_ = std::move(outcome.body);
        HandlePageReceived(address, status, headers, delivered_);
        ReleasePage();
        break;
      case Mode::HeadersOnly:
        if (!headersSeen) HandleHeadersReceived(headers, status);
        break;
      case Mode::File: {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(outcome.body) != outcome.body.size() || !out.commit()) {
          HandleError(SocketError::kFileNotWritten);
          return;
        }
        HandleDownloadComplete(address, status, headers, file);
        break;
      }
    }
  });
}

HTTPSecureSocket::Outcome HTTPSecureSocket::RunSync(const QByteArray& verb, const QString& address, bool withBody,
                                                    qint64 timeout) {
  QNetworkReply* reply = Start(verb, address, withBody);
  if (!reply) throw HTTPSocketException(SocketError::kUnsupportedAddress, QStringLiteral("unsupported address"));
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  bool timedOut = false;
  connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
  timer.start(LimitMs(timeout > 0 ? timeout : TimeLimit));
  sync_ = true;
  if (!reply->isFinished()) loop.exec();
  sync_ = false;

  QPointer<QNetworkReply> guard(reply);
  if (!guard || guard != running_) {
    throw HTTPSocketException(SocketError::kLostConnection, QStringLiteral("request closed"));
  }
  running_ = nullptr;
  connectLimit_->stop();
  if (failure_ != 0) {
    reply->disconnect(this);
    reply->deleteLater();
    throw HTTPSocketException(failure_, QStringLiteral("socket error ") + QString::number(failure_));
  }
  if (timedOut) {
    body_.clear();
    const bool began = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    if (began) throw HTTPSocketException(SocketError::kTransferTimedOut, QStringLiteral("answer not ended in time"));
    throw HTTPSocketException(NoAnswerCode(), QStringLiteral("no answer within the time limit"));
  }
  Outcome outcome = Finish(reply);
  if (!outcome.answered)
    throw HTTPSocketException(outcome.error, QStringLiteral("socket error ") + QString::number(outcome.error));
  return outcome;
}

HTTPSecureSocket::Outcome HTTPSecureSocket::Finish(QNetworkReply* reply) {
  Outcome outcome;
  reply->deleteLater();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = reply->error();
  const bool transport = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied &&
                         error != QNetworkReply::ProxyAuthenticationRequiredError;
  if (transport || (!status.isValid() && error != QNetworkReply::ProxyAuthenticationRequiredError)) {
    outcome.error = error == QNetworkReply::NoError ? SocketError::kLostConnection
                                                    : SocketErrorCode(error, !HTTPProxyAddress.isEmpty());
    body_.clear();
    return outcome;
  }
  const bool whole = TakeBody(reply);
  outcome.body = std::exchange(body_, QByteArray());
  if (!whole) {
    outcome.error = SocketError::kTooLarge;
    outcome.body.clear();
    return outcome;
  }
  ReadAnswer(reply);
  if (!status.isValid()) status_ = 407;  // the proxy refused the credentials
  outcome.answered = true;
  return outcome;
}

void HTTPSecureSocket::ReadAnswer(QNetworkReply* reply) {
  status_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toLongLong();
  headers_ = InternetHeaders();
  for (const auto& pair : reply->rawHeaderPairs()) {
    const QString name = QString::fromLatin1(pair.first);
    // Qt joins repeated Set-Cookie headers with line feeds; each cookie is a header of its own here.
    const bool cookie = name.compare(u"Set-Cookie", Qt::CaseInsensitive) == 0;
    for (const QByteArray& value : cookie ? pair.second.split('\n') : QList<QByteArray>{pair.second})
      headers_.AppendHeader(name, QString::fromLatin1(value));
  }
}

void HTTPSecureSocket::OnProxyAuthentication(QAuthenticator* authenticator) {
  // Asked a second time within one request: the credentials were refused, so the request ends with 407.
  if (proxyAsked_) return;
  proxyAsked_ = true;
  QString user, password;
  if (HandleProxyAuthenticationRequired(authenticator->realm(), InternetHeaders(), user, password)) {
    authenticator->setUser(user);
    authenticator->setPassword(password);
  }
}

void HTTPSecureSocket::Abort(bool report) {
  if (probe_) {
    delete probe_;
    if (report) HandleError(SocketError::kLostConnection);
    return;
  }
  if (DropRequest() && report) HandleError(SocketError::kLostConnection);
}

QString HTTPSecureSocket::ProxyName() const {
  return HTTPProxyAddress + u':' + QString::number(HTTPProxyPort);
}

qint64 HTTPSecureSocket::NoAnswerCode() const {
  return HTTPProxyAddress.isEmpty() ? SocketError::kCouldNotConnect : SocketError::kProxyNoAnswer;
}

bool HTTPSecureSocket::ProbeProxy(const QUrl& url, qint64 code) {
  proxyAnswer_.clear();
  // A proxy that did not answer in time has nothing more to say. One that Qt calls unreachable or not
  // found is asked all the same: Qt reports a refused tunnel so too (a 503 as a refused connection, a
  // 404 as a host not found), and a proxy that really is not there is told at once.
  if (code == SocketError::kTooLarge || code == SocketError::kProxyNoAnswer || HTTPProxyAddress.isEmpty()) return false;
  // Qt keeps the proxy's answer to itself and reports most of its failures alike; a CONNECT of our own
  // reads the answer and learns how the proxy fails.
  auto* probe = new ProxyProbe(HTTPProxyAddress, static_cast<quint16>(HTTPProxyPort), url, QByteArray(),
                               LimitMs(NetworkPolicy::kProbeTimeLimit), code, this);
  probe_ = probe;
  connect(probe, &ProxyProbe::Decided, this, [this, probe](qint64 verdict, const QString& answer) {
    if (probe_ != probe) return;
    probe_ = nullptr;
    proxyAnswer_ = answer;
    HandleError(verdict);
  });
  return true;
}

void HTTPSecureSocket::Close() {
  Abort(true);
}

void HTTPSecureSocket::RaiseErrorLater(qint64 code) {
  // Dropped when another request has started meanwhile.
  const quint64 serial = serial_;
  QTimer::singleShot(0, this, [this, code, serial] {
    if (serial == serial_) HandleError(code);
  });
}

// --- the ten request forms ---

void HTTPSecureSocket::Get(const QString& address) {
  StartAsync("GET", address, false, Mode::Memory, QString());
}
void HTTPSecureSocket::Get(const QString& address, const QString& file) {
  StartAsync("GET", address, false, Mode::File, file);
}
namespace {
// The answer goes to its file whole or not at all.
bool WriteBody(const QString& file, const QByteArray& body) {
  QSaveFile out(file);
  return out.open(QIODevice::WriteOnly) && out.write(body) == body.size() && out.flush() && out.commit();
}
}  // namespace

bool HTTPSecureSocket::Get(const QString& address, const QString& file, qint64 timeout) {
  return WriteBody(file, RunSync("GET", address, false, timeout).body);
}
QByteArray HTTPSecureSocket::Get(const QString& address, qint64 timeout) {
  return RunSync("GET", address, false, timeout).body;
}
void HTTPSecureSocket::GetHeaders(const QString& address) {
  StartAsync("HEAD", address, false, Mode::HeadersOnly, QString());
}
InternetHeaders HTTPSecureSocket::GetHeaders(const QString& address, qint64 timeout) {
  RunSync("HEAD", address, false, timeout);
  return headers_;
}
void HTTPSecureSocket::Post(const QString& address) {
  StartAsync("POST", address, true, Mode::Memory, QString());
}
void HTTPSecureSocket::Post(const QString& address, const QString& file) {
  StartAsync("POST", address, true, Mode::File, file);
}
bool HTTPSecureSocket::Post(const QString& address, const QString& file, qint64 timeout) {
  return WriteBody(file, RunSync("POST", address, true, timeout).body);
}
QByteArray HTTPSecureSocket::Post(const QString& address, qint64 timeout) {
  return RunSync("POST", address, true, timeout).body;
}

// --- default handlers: nothing ---

void HTTPSecureSocket::HandleHeadersReceived(const InternetHeaders&, qint64) {}
void HTTPSecureSocket::HandlePageReceived(const QString&, qint64, const InternetHeaders&, const QByteArray&) {}
void HTTPSecureSocket::HandleDownloadComplete(const QString&, qint64, const InternetHeaders&, const QString&) {}
bool HTTPSecureSocket::HandleProxyAuthenticationRequired(const QString&, const InternetHeaders&, QString&, QString&) {
  return false;
}
void HTTPSecureSocket::HandleError(qint64) {}
