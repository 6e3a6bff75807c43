#include "net/ChildEnvironment.h"

#include <QUrl>

namespace ChildEnvironment {

QString ProxyURL(const ProxySettings& proxy) {
  QString host = proxy.host;
  if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';
  const qint64 port = proxy.port >= 0 && proxy.port <= 65535 ? proxy.port : 80;
  QString credentials;
  if (!proxy.user.isEmpty()) {
    credentials = QString::fromLatin1(QUrl::toPercentEncoding(proxy.user)) + u':' +
                  QString::fromLatin1(QUrl::toPercentEncoding(proxy.password)) + u'@';
  }
  return QStringLiteral("http://") + credentials + host + u':' + QString::number(port);
}

QProcessEnvironment Build(const ProxySettings& proxy) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // curl and Python read every one of these, in small letters or capitals; a stale one would send a
  // child where no other request goes, and no_proxy would let a site pass the configured proxy.
  for (const QString& name : env.keys())
    if (name.endsWith(QLatin1String("_proxy"), Qt::CaseInsensitive)) env.remove(name);
  if (proxy.inUse) {
    const QString url = ProxyURL(proxy);
    env.insert(QStringLiteral("http_proxy"), url);
    env.insert(QStringLiteral("https_proxy"), url);
  }
  return env;
}

QProcessEnvironment Build() {
  return Build(ProxySettings::FromPreferences());
}

}  // namespace ChildEnvironment
