/*
 * Listens on a local port the system picks, opens a log entry for each connection and then fails
 * in the manner chosen at construction. It works through Qt signals, so its thread needs a running
 * event loop.
 */
#include "support/MisbehavingProxy.h"

#include <QTcpSocket>

namespace testsupport {

MisbehavingProxy::MisbehavingProxy(Way way) : way_(way) {
  server_.listen(QHostAddress::LocalHost);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      // The entry is found by index, since connections can interleave and appending may move the
      // list's elements.
      const qsizetype index = requests_.size();
      requests_.append(QByteArray());
      if (way_ == Way::CloseAtOnce) {
        socket->close();
        continue;
      }
      if (way_ == Way::Ssh) {
        socket->write("SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n");
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index] {
          requests_[index] += socket->readAll();
          socket->write("Invalid SSH identification string.\r\n");
          socket->disconnectFromHost();
        });
        continue;
      }
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index] {
        requests_[index] += socket->readAll();
        // A request may come in pieces; nothing happens until the blank line that ends its headers
        // is in.
        if (!requests_[index].contains("\r\n\r\n")) return;
        if (way_ == Way::NotHttp) socket->write("SSH-2.0-NotAProxy\r\n");
        if (way_ != Way::Silent) socket->disconnectFromHost();
      });
    }
  });
}

// The system picks a free port, and the probe's destructor stops listening there as the function
// returns.
quint16 ClosedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

}  // namespace testsupport
