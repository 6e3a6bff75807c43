/*
 * Serves canned HTTP replies from the event loop of the thread it lives in, one request per
 * connection. Incoming bytes gather in a buffer per socket until headers and body are complete;
 * the parsed request is then recorded, signalled and matched to a route, and the reply goes out at
 * once, after a delay, or in timed pieces. A socket moves from buffers_ to waiting_ when its
 * request is read and leaves waiting_ when sending starts, which is how abandoned requests are
 * told apart.
 */
#include "support/HttpFixtureServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

QByteArray ReasonFor(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

bool HasHeader(const HeaderList& headers, const QByteArray& name) {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

QByteArray HttpRequest::Header(const QByteArray& name) const {
  const QList<QByteArray> all = Headers(name);
  return all.isEmpty() ? QByteArray() : all.first();
}

QList<QByteArray> HttpRequest::Headers(const QByteArray& name) const {
  QList<QByteArray> out;
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) out.append(h.second);
  return out;
}

QByteArray HttpRequest::Path() const {
  const qsizetype scheme = target.indexOf("://");
  if (scheme < 0 || target.startsWith('/')) return target;
  const qsizetype slash = target.indexOf('/', scheme + 3);
  return slash < 0 ? QByteArray("/") : target.mid(slash);
}

HttpReply HttpReply::Page(const QByteArray& body, const QByteArray& contentType) {
  HttpReply r;
  r.body = body;
  r.headers.append({"Content-Type", contentType});
  return r;
}

HttpReply HttpReply::Status(int status, const QByteArray& body) {
  HttpReply r = Page(body);
  r.status = status;
  return r;
}

HttpReply HttpReply::Redirect(int status, const QByteArray& location) {
  HttpReply r = Status(status, "moved");
  r.headers.append({"Location", location});
  return r;
}

HttpReply& HttpReply::Header(const QByteArray& name, const QByteArray& value) {
  headers.append({name, value});
  return *this;
}

HttpReply& HttpReply::Delay(int ms) {
  delayMs = ms;
  return *this;
}

HttpReply& HttpReply::CutOff(Cut how) {
  cut = how;
  return *this;
}

HttpReply& HttpReply::Streamed(const QByteArray& chunk, qint64 total, int intervalMs) {
  streamChunk = chunk;
  streamTotal = total;
  streamIntervalMs = intervalMs;
  return *this;
}

HttpFixtureServer::HttpFixtureServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
  // Port 0 lets the system choose a free port, so several servers can run side by side; Port()
  // tells which one it was.
  if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("fixture server cannot listen");
  connect(server_, &QTcpServer::newConnection, this, &HttpFixtureServer::OnConnection);
}

HttpFixtureServer::~HttpFixtureServer() = default;

quint16 HttpFixtureServer::Port() const {
  return server_->serverPort();
}

QString HttpFixtureServer::HostAndPort() const {
  return QStringLiteral("127.0.0.1:") + QString::number(Port());
}

QString HttpFixtureServer::Url(const QString& path) const {
  return QStringLiteral("http://") + HostAndPort() + path;
}

void HttpFixtureServer::Route(const QByteArray& path, const HttpReply& reply) {
  routes_[path] = [reply](const HttpRequest&) { return reply; };
}

void HttpFixtureServer::Route(const QByteArray& path, Handler handler) {
  routes_[path] = std::move(handler);
}

void HttpFixtureServer::RequireProxyAuth(const QByteArray& user, const QByteArray& password, const QByteArray& realm) {
  // Holds the complete header value, since Answer compares it byte for byte: user "a" with
  // password "b" gives "Basic YTpi".
  proxyAuth_ = "Basic " + QByteArray(user + ':' + password).toBase64();
  proxyRealm_ = realm;
}

void HttpFixtureServer::OnConnection() {
  // One signal may stand for several pending connections, so the queue is drained.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    buffers_.insert(socket, QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      buffers_.remove(socket);
      // Still in waiting_ means the client left before Send ran. Send takes the socket out first,
      // so a connection the server itself aborts is not counted.
      if (waiting_.remove(socket)) ++abandoned_;
      socket->deleteLater();
    });
  }
}

void HttpFixtureServer::OnReadyRead(QTcpSocket* socket) {
  // A missing buffer marks a request already taken; indexing buffers_ here would create a new one
  // and start a second request on the connection.
  if (!buffers_.contains(socket)) {
    socket->readAll();  // already answered
    return;
  }
  QByteArray& buffer = buffers_[socket];
  buffer += socket->readAll();
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  // Headers may arrive in several pieces; the buffer keeps them until the blank line is there.
  if (end < 0) return;

  HttpRequest request;
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  request.target = first.value(1);
  request.version = first.value(2);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  // Without the header this is 0 and the request is complete at the blank line. With the blank
  // line's marker at 50 and a length of 10, the body starts at 54 and 64 bytes are needed.
  const qsizetype length = request.Header("Content-Length").toLongLong();
  if (buffer.size() < end + 4 + length) return;
  request.body = buffer.mid(end + 4, length);
  request.raw = buffer.left(end + 4 + length);
  // Ends the life of `buffer`, a reference into the map, so body and raw have to be copied before
  // this.
  buffers_.remove(socket);

  requests_.append(request);
  waiting_.insert(socket);
  Q_EMIT RequestReceived(request);
  Answer(socket, request);
}

void HttpFixtureServer::Answer(QTcpSocket* socket, const HttpRequest& request) {
  HttpReply reply;
  // Checked ahead of CONNECT and the routes, so no handler runs for a request without the right
  // credentials.
  if (!proxyAuth_.isEmpty() && request.Header("Proxy-Authorization") != proxyAuth_) {
    reply = HttpReply::Status(407, "proxy credentials needed");
    reply.Header("Proxy-Authenticate", "Basic realm=\"" + proxyRealm_ + '"');
  } else if (request.method == "CONNECT") {
    // No tunnels: 501, or what a route named by the target ("host:443") answers.
    reply = routes_.contains(request.target) ? routes_[request.target](request) : HttpReply::Status(501);
  } else {
    // The path with its query is looked up first, then without: "/p?q=1" prefers a route "/p?q=1"
    // and falls back to "/p".
    const QByteArray path = request.Path();
    const QByteArray bare = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
    if (routes_.contains(path))
      reply = routes_[path](request);
    else if (routes_.contains(bare))
      reply = routes_[bare](request);
    else
      reply = HttpReply::Status(404, "no such fixture");
  }
  if (reply.delayMs <= 0) {
    Send(socket, reply);
    return;
  }
  // The client may leave during the delay and its socket be deleted; the guard is then null and
  // nothing is sent.
  QPointer<QTcpSocket> guard(socket);
  QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
    if (guard) Send(guard, reply);
  });
}

void HttpFixtureServer::Send(QTcpSocket* socket, const HttpReply& reply) {
  waiting_.remove(socket);
  if (reply.cut == HttpReply::Cut::BeforeReply) {
    socket->abort();
    return;
  }
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                   (reply.reason.isEmpty() ? ReasonFor(reply.status) : reply.reason) + "\r\n";
  for (const auto& h : reply.headers) out += h.first + ": " + h.second + "\r\n";
  // With no length given, the closing of the connection marks the end of a streamed body.
  if (!reply.streamChunk.isEmpty()) {
    socket->write(out + "Connection: close\r\n\r\n");
    Stream(socket, reply);
    return;
  }
  if (!HasHeader(reply.headers, "Content-Length"))
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  // The length header above still names the full size: of a 10-byte body, 10 are promised and 5
  // sent. The flush comes before the abort because abort discards what is still in the write
  // buffer.
  if (reply.cut == HttpReply::Cut::MidBody) {
    out += reply.body.left(reply.body.size() / 2);
    socket->write(out);
    socket->flush();
    socket->abort();
    return;
  }
  out += reply.body;
  socket->write(out);
  // Unlike abort, this closes only after the pending bytes are written.
  socket->disconnectFromHost();
}

void HttpFixtureServer::Stream(QTcpSocket* socket, const HttpReply& reply) {
  auto* timer = new QTimer(socket);  // ends with the connection
  // Shared, so the count outlives this call and carries over from one timer tick to the next.
  auto sent = std::make_shared<qint64>(0);
  connect(timer, &QTimer::timeout, socket, [socket, timer, sent, reply] {
    // The client went away (it stopped reading at its cap, say): nothing more to send.
    if (!socket->isOpen() || socket->state() != QAbstractSocket::ConnectedState) {
      timer->stop();
      return;
    }
    // Skipping a tick leaves the count alone, so no bytes are lost from the total, and the write
    // buffer stays within about 1 MiB plus one chunk.
    if (socket->bytesToWrite() > 1024 * 1024) return;  // the client reads slower than this
    QByteArray piece = reply.streamChunk;
    // The last piece is cut to fit: a total of 10 with 4-byte chunks goes out as 4, 4 and 2. A
    // negative total skips both this and the end check, so the stream runs until the client
    // leaves.
    if (reply.streamTotal >= 0) piece.truncate(std::min<qint64>(piece.size(), reply.streamTotal - *sent));
    socket->write(piece);
    *sent += piece.size();
    if (reply.streamTotal >= 0 && *sent >= reply.streamTotal) {
      timer->stop();
      socket->disconnectFromHost();
    }
  });
  timer->start(reply.streamIntervalMs);
}

}  // namespace testsupport
