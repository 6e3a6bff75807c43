#pragma once

// A proxy on 127.0.0.1 that fails in one of the ways a real one can: it closes each connection at
// once, reads the request and closes, answers with bytes that are no HTTP, or reads and says nothing;
// or it is an SSH server typed for the proxy, which greets first and, told something that is no SSH,
// says so and closes (as OpenSSH's server does).
// (Nothing listening and a demand for credentials are the closed port and HttpFixtureServer's part.)

#include <QList>
#include <QObject>
#include <QTcpServer>

namespace testsupport {

class MisbehavingProxy : public QObject {
 public:
  enum class Way { CloseAtOnce, CloseAfterRequest, NotHttp, Silent, Ssh };
  explicit MisbehavingProxy(Way way);
  quint16 Port() const { return server_.serverPort(); }
  // What each connection sent, in the order they came.
  const QList<QByteArray>& Requests() const { return requests_; }

 private:
  Way way_;
  QTcpServer server_;
  QList<QByteArray> requests_;
};

// A port on 127.0.0.1 that nothing listens at.
quint16 ClosedPort();

}  // namespace testsupport
