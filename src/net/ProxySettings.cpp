/*
 * Reads the connection preferences into one plain value, which is also what sets Qt's
 * application-wide proxy.
 */
#include "net/ProxySettings.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>

#include "prefs/modPrefs.h"

ProxySettings ProxySettings::FromPreferences() {
  ProxySettings proxy;
  proxy.inUse = modPrefs::connection_proxyEnabled && modPrefs::x_runtimeProxyEnabled;
  if (!proxy.inUse) return proxy;
  proxy.host = modPrefs::connection_proxyHost;
  // 70000 or -1 becomes 80, while 0 and 65535 pass unchanged.
  proxy.port = modPrefs::connection_proxyPort >= 0 && modPrefs::connection_proxyPort <= 65535
                   ? modPrefs::connection_proxyPort
                   : 80;
  proxy.user = modPrefs::connection_proxyUsername;
  // Comes before the password is read, and is not reached when the proxy is off.
  modPrefs::LoadStoredPassword();
  proxy.password = modPrefs::connection_proxyPassword;
  return proxy;
}

void ProxySettings::RouteQtRequests() {
  QNetworkProxyFactory::setUseSystemConfiguration(false);
  const ProxySettings proxy = FromPreferences();
  if (!proxy.inUse) {
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return;
  }
  // The cast loses nothing, as FromPreferences has already brought the port into 0 to 65535.
  QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host,
                                                   static_cast<quint16>(proxy.port), proxy.user, proxy.password));
}
