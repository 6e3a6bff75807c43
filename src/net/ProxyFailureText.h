#pragma once

// What the user reads when the proxy, not the site, stood in the way: one wording for the page
// fetchers (curl) and for the program's own sockets. Each text names the proxy and ends by pointing
// to the proxy settings.

#include <QString>

namespace ProxyFailureText {

// "プロキシサーバ（host:port）"
QString ProxyName(const QString& host, qint64 port);
// The proxy's host name could not be resolved.
QString NotFound(const QString& proxy);
// Nothing listens at the proxy's address and port.
QString Unreachable(const QString& proxy);
// Could not connect, and the fetcher cannot tell whether to the proxy or to the site beyond it.
QString ProxyOrSiteUnreachable(const QString& proxy, const QString& site);
// The proxy took the request but gave no answer within the time limit.
QString NoAnswer(const QString& proxy, const QString& site);
// The proxy answered the request for the way to the site with a refusal.
QString Refused(const QString& proxy, const QString& site, const QString& answer);
// Any other failure in the exchange with the proxy.
QString Failed(const QString& proxy);

}  // namespace ProxyFailureText
