#include "net/ProxyProbe.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "net/SocketError.h"

ProxyProbe::ProxyProbe(const QString& proxyHost, quint16 proxyPort, const QUrl& site, const QByteArray& authorization,
                       int limitMs, qint64 fallback, QObject* parent)
    : QObject(parent),
      socket_(new QTcpSocket(this)),
      fallback_(fallback),
      secure_(site.scheme().compare(u"https", Qt::CaseInsensitive) == 0) {
  const QByteArray authority =
      site.host(QUrl::FullyEncoded).toLatin1() + ':' + QByteArray::number(site.port(secure_ ? 443 : 80));
  QByteArray request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
  if (!authorization.isEmpty()) request += "Proxy-Authorization: " + authorization + "\r\n";
  request += "\r\n";
  // The proxy itself is asked, never through another one the desktop names.
  socket_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  connect(socket_, &QTcpSocket::connected, this, [this, request] { socket_->write(request); });
  connect(socket_, &QTcpSocket::readyRead, this, [this] {
    line_ += socket_->read(std::max<qint64>(0, kMost - line_.size()));
    if (line_.contains('\n') || line_.size() >= kMost) Finish(false);
  });
  connect(socket_, &QTcpSocket::errorOccurred, this, [this] { Finish(false); });
  QTimer::singleShot(std::max(1, limitMs), this, [this] { Finish(true); });
  socket_->connectToHost(proxyHost, proxyPort);
}

QByteArray ProxyProbe::BasicAuthorization(const QString& user, const QString& password) {
  if (user.isEmpty()) return QByteArray();
  return "Basic " + (user + u':' + password).toUtf8().toBase64();
}

void ProxyProbe::Finish(bool timedOut) {
  if (done_) return;
  done_ = true;
  socket_->disconnect(this);
  // What came with the close is part of the answer.
  line_ += socket_->read(std::max<qint64>(0, kMost - line_.size()));
  const QAbstractSocket::SocketError failure = socket_->error();
  const bool connected = socket_->state() == QAbstractSocket::ConnectedState || !line_.isEmpty() ||
                         failure == QAbstractSocket::RemoteHostClosedError;
  socket_->abort();
  const QByteArray first = line_.left(line_.indexOf('\n')).trimmed();
  const QList<QByteArray> words = first.split(' ');
  // A failure the network layer could not name, with the proxy answering as a proxy, is still the
  // proxy's exchange that failed.
  const bool unnamed = fallback_ >= 1000 && fallback_ < 2000;
  qint64 code = fallback_;
  QString answer;
  if (first.startsWith("HTTP/") && words.size() > 1) {
    // For an http site the proxy's refusal would have come as the answer to the request itself: all
    // that is learnt is that it speaks HTTP. For an https site any answer but a tunnel refuses the way,
    // and an open tunnel means the failure lay beyond the proxy.
    if (secure_ && words[1] != "200") {
      // Its status alone, as curl reports a refused tunnel: one refusal reads alike on every path.
      answer = QString::fromLatin1(words[1].left(3));
      code = SocketError::kProxyRefused;
    } else if (secure_ && unnamed) {
      code = SocketError::kProxyFailed;
    }
  } else if (!line_.isEmpty()) {
    code = SocketError::kProxyNotHTTP;
  } else if (failure == QAbstractSocket::ConnectionRefusedError) {
    code = SocketError::kProxyUnreachable;
  } else if (failure == QAbstractSocket::HostNotFoundError) {
    code = SocketError::kProxyNotFound;
  } else if (timedOut) {
    code = connected ? SocketError::kProxyNoAnswer : SocketError::kProxyUnreachable;
  } else if (connected) {
    code = SocketError::kProxyClosed;
  } else if (unnamed) {
    code = SocketError::kProxyFailed;
  }
  deleteLater();
  Q_EMIT Decided(code, answer);
}
