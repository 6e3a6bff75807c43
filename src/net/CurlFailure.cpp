#include "net/CurlFailure.h"

#include <QRegularExpression>
#include <QUrl>

#include "net/NetworkPolicy.h"
#include "net/ProxyFailureText.h"
#include "net/SiteFailureText.h"
#include "net/SocketError.h"
#include "util/modStr.h"

namespace CurlFailure {

namespace {
// curl's time-out before any answer arrived.
bool NothingCameBack(const QString& report) {
  return report.contains(QStringLiteral(" 0 bytes received")) ||
         report.contains(QStringLiteral("Connection timed out")) ||
         report.contains(QStringLiteral("Connection timeout")) ||
         report.contains(QStringLiteral("Proxy CONNECT aborted"));
}
ProxyCause Cause(qint64 code) {
  return {code, QString(), false};
}
}  // namespace

ProxyCause OfProxy(qint64 exitCode, const QString& report, const ProxySettings& proxy) {
  static const QRegularExpression tunnel(QStringLiteral("CONNECT tunnel failed, response (\\d+)"));
  if (const QRegularExpressionMatch refused = tunnel.match(report); refused.hasMatch()) {
    if (refused.captured(1) == u"407") return {407, QString(), false};
    return {SocketError::kProxyRefused, refused.captured(1), false};
  }
  const ProxyCause ask{0, QString(), true};
  switch (exitCode) {
    // curl read the proxy's answer as a page of no HTTP at all.
    case 1: return report.contains(QStringLiteral("HTTP/0.9")) ? Cause(SocketError::kProxyNotHTTP) : ProxyCause{};
    case 5: return Cause(SocketError::kProxyNotFound);
    case 7:
      // curl names the address it failed to reach; through a proxy that should be the proxy's own.
      if (report.contains(proxy.host + QStringLiteral(" port ") + QString::number(proxy.port) + u' '))
        return Cause(SocketError::kProxyUnreachable);
      return ask;
    case 28:
      // A silent proxy, or one that greeted in another protocol and waits for its own.
      if (NothingCameBack(report)) return ask;
      return {};
    case 52:
    case 55: return Cause(SocketError::kProxyClosed);
    case 56:
      // A CONNECT answer that ended before it was whole: cut off, or no HTTP to begin with.
      if (report.contains(QStringLiteral("Proxy CONNECT aborted"))) return ask;
      return Cause(SocketError::kProxyClosed);
    // A weird reply, or curl's own confusion at an answer it could not take for one (a service that
    // greets with a banner of its own ends a CONNECT in "bad argument").
    case 8:
    case 43: return ask;
    case 97: return Cause(SocketError::kProxyFailed);
    default: return {};
  }
}

QString ProxySentence(qint64 code, const QString& answer, const QString& address, const ProxySettings& proxy) {
  const QString host = QUrl(address).host();
  const QString quoted = QStringLiteral("“") + host + QStringLiteral("”");
  const QString name = ProxyFailureText::ProxyName(proxy.host, proxy.port);
  switch (code) {
    case SocketError::kProxyRefused: return ProxyFailureText::Refused(name, quoted, answer);
    case SocketError::kProxyUnreachable: return ProxyFailureText::Unreachable(name);
    case SocketError::kProxyNotFound: return ProxyFailureText::NotFound(name);
    case SocketError::kProxyNoAnswer: return ProxyFailureText::NoAnswer(name, SiteFailureText::SiteName(host));
    case SocketError::kProxyClosed: return ProxyFailureText::Closed(name, quoted);
    case SocketError::kProxyNotHTTP: return ProxyFailureText::NotAProxy(name);
    default: return ProxyFailureText::Failed(name);
  }
}

QString Sentence(qint64 exitCode, const QString& report, const QString& address, const ProxySettings& proxy) {
  const QString host = QUrl(address).host();
  const QString site = SiteFailureText::SiteName(host);
  const QString name = ProxyFailureText::ProxyName(proxy.host, proxy.port);
  switch (exitCode) {
    case 6: return SiteFailureText::NotFound(site);
    case 7:
      if (proxy.inUse) return ProxyFailureText::ProxyOrSiteUnreachable(name, site);
      return SiteFailureText::Unreachable(site);
    case 28:
      // Nothing at all came back through the proxy: it is the proxy that did not answer.
      if (proxy.inUse && NothingCameBack(report)) return ProxyFailureText::NoAnswer(name, site);
      return SiteFailureText::NoAnswer(site);
    case 137: return SiteFailureText::NoAnswer(site);  // ended at the program's own time limit
    case 47: return QStringLiteral("リダイレクトの数が多すぎます。Web サイトで問題が発生してる可能性があります。");
    case 18: return SiteFailureText::CutOff(site);  // the answer ended before the length it promised
    case 52:
    case 55:
    case 56:
      if (proxy.inUse) return ProxyFailureText::Closed(name, QStringLiteral("“") + host + QStringLiteral("”"));
      return SiteFailureText::CutOff(site);
    case 35:
    case 51:
    case 53:
    case 54:
    case 58:
    case 59:
    case 60:
    case 64:
    case 66:
    case 77:
    case 80:
    case 82:
    case 83:
    case 90:
    case 91:
      if (proxy.inUse)
        return SiteFailureText::SecureChannel(site) + modStr::NL + modStr::NL + ProxyFailureText::MayRewrite(name);
      return SiteFailureText::SecureChannel(site);
    case 63: return NetworkPolicy::TooLargeMessage();
    default: return SiteFailureText::NotFetched(site);
  }
}

}  // namespace CurlFailure
