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
// The proxy closed the connection without an answer.
QString Closed(const QString& proxy, const QString& site);
// What answered at the proxy's address and port does not speak HTTP as a proxy does.
QString NotAProxy(const QString& proxy);
// Added to a failed secure connection made through the proxy.
QString MayRewrite(const QString& proxy);
// The proxy answered that it could not reach the site (502) or had no answer from it (504).
QString Gateway(const QString& proxy, const QString& site, qint64 status);
// The proxy asks for a user name and password (407). user and password: what was sent, if anything;
// passwordLost: the desktop keeps no password between runs, so one given before has gone with the quit.
QString NeedsCredentials(const QString& proxy, const QString& user, const QString& password, bool passwordLost);

}  // namespace ProxyFailureText
