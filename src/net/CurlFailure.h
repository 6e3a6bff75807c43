#pragma once

// What a failed curl run means for the user. Through a proxy curl talks to nothing else, so a failure
// to connect, a cut or an answer that never came is the proxy's; each such cause carries the socket
// error code that the program's own sockets give it, so that one proxy reads alike on every path.
// Where curl's exit code and report do not say what the proxy did, the proxy is to be asked.

#include <QString>

#include "net/ChildEnvironment.h"

namespace CurlFailure {

struct ProxyCause {
  // A proxy cause of SocketError, or 407 when the proxy asks for a user name and password; 0: curl
  // names no cause of the proxy's.
  qint64 code = 0;
  QString answer;    // the proxy's refusal, for SocketError::kProxyRefused
  bool ask = false;  // curl's report does not say what the proxy did: ask the proxy
};
// For a request made through a proxy.
ProxyCause OfProxy(qint64 exitCode, const QString& report, const ProxySettings& proxy);

// The sentence for a proxy cause (not 407, which is the HTTP status's to explain).
QString ProxySentence(qint64 code, const QString& answer, const QString& address, const ProxySettings& proxy);
// The sentence for any other failure, in the user's language: what curl's exit code means, or for a
// code outside those known here, that the page could not be fetched. curl's own report may follow it.
QString Sentence(qint64 exitCode, const QString& report, const QString& address, const ProxySettings& proxy);

}  // namespace CurlFailure
