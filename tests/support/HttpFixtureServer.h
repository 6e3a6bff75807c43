#pragma once

// An HTTP/1.1 server on 127.0.0.1 that runs inside the test's own event loop. Routes give canned or
// computed replies (any status, headers such as Location or Set-Cookie, slow or cut-off answers); every
// request is recorded raw and parsed. It can also play a proxy that demands credentials: requests in
// absolute form ("GET http://any.host/path") are answered from the same routes, by their path.
// Each connection serves one request and is then closed.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
  QByteArray method;
  QByteArray target;  // as sent: "/p?q" or, through a proxy, "http://host/p?q"
  QByteArray version;
  HeaderList headers;
  QByteArray body;
  QByteArray raw;  // every byte received for this request

  // The first header of that name (letter case ignored); empty when absent.
  QByteArray Header(const QByteArray& name) const;
  QList<QByteArray> Headers(const QByteArray& name) const;
  // Path and query of the target, also for the absolute form.
  QByteArray Path() const;
};

struct HttpReply {
  enum class Cut {
    None,
    BeforeReply,  // the connection is closed before any byte is sent
    MidBody,      // the headers promise the whole body, only half of it is sent
  };

  int status = 200;
  QByteArray reason;  // empty: the usual phrase for the status
  HeaderList headers;
  QByteArray body;
  int delayMs = 0;  // wait this long before answering
  Cut cut = Cut::None;
  // A streamed body: `chunk` again and again, one every `intervalMs`, until `total` bytes are out
  // (-1: without end), with no Content-Length. Sent only as fast as the client reads.
  QByteArray streamChunk;
  qint64 streamTotal = -1;
  int streamIntervalMs = 0;

  static HttpReply Page(const QByteArray& body, const QByteArray& contentType = "text/html; charset=utf-8");
  static HttpReply Status(int status, const QByteArray& body = QByteArray());
  static HttpReply Redirect(int status, const QByteArray& location);
  HttpReply& Header(const QByteArray& name, const QByteArray& value);
  HttpReply& Delay(int ms);
  HttpReply& CutOff(Cut how);
  HttpReply& Streamed(const QByteArray& chunk, qint64 total, int intervalMs = 0);
};

class HttpFixtureServer : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;

  explicit HttpFixtureServer(QObject* parent = nullptr);
  ~HttpFixtureServer() override;

  quint16 Port() const;
  // "127.0.0.1:port"
  QString HostAndPort() const;
  // "http://127.0.0.1:port" + path
  QString Url(const QString& path) const;

  // A path with a query matches only that query; a path without one matches any query. An unknown
  // path is answered 404.
  void Route(const QByteArray& path, const HttpReply& reply);
  void Route(const QByteArray& path, Handler handler);

  // From now on every request needs "Proxy-Authorization: Basic" with these credentials, else 407.
  void RequireProxyAuth(const QByteArray& user, const QByteArray& password, const QByteArray& realm = "fixture");

  const QList<HttpRequest>& Requests() const { return requests_; }
  void ClearRequests() { requests_.clear(); }
  // Requests whose client went away before the answer was sent (a killed or cancelled fetch).
  qint64 AbandonedRequests() const { return abandoned_; }

 Q_SIGNALS:
  void RequestReceived(const testsupport::HttpRequest& request);

 private:
  void OnConnection();
  void OnReadyRead(QTcpSocket* socket);
  void Answer(QTcpSocket* socket, const HttpRequest& request);
  void Send(QTcpSocket* socket, const HttpReply& reply);
  void Stream(QTcpSocket* socket, const HttpReply& reply);

  QTcpServer* server_;
  QMap<QByteArray, Handler> routes_;
  QMap<QTcpSocket*, QByteArray> buffers_;
  QSet<QTcpSocket*> waiting_;  // request read, answer not yet sent
  qint64 abandoned_ = 0;
  QList<HttpRequest> requests_;
  QByteArray proxyAuth_;  // expected "Basic ..." value; empty: no proxy check
  QByteArray proxyRealm_;
};

}  // namespace testsupport
