#include "net/ChildEnvironment.h"

#include <unistd.h>

#include <QMutex>
#include <QUrl>

namespace {

// The last environment built and what it was built from (the program's environment, entry by entry,
// and the proxy's address): every page fetch asks again, and reading and filtering the program's
// environment costs more than comparing it.
struct Built {
  QByteArray from;
  QProcessEnvironment environment;
};

QByteArray BuiltFrom(const QString& proxyURL) {
  QByteArray from;
  from.reserve(8192);
  for (char** entry = environ; entry && *entry; ++entry) from.append(*entry).append('\0');
  return from.append('\1').append(proxyURL.toUtf8());
}

}  // namespace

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
  static QMutex mutex;
  static Built last;
  const QString url = proxy.inUse ? ProxyURL(proxy) : QString();
  QByteArray from = BuiltFrom(url);
  {
    const QMutexLocker lock(&mutex);
    if (last.from == from) return last.environment;
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // curl and Python read every one of these, in small letters or capitals; a stale one would send a
  // child where no other request goes, and no_proxy would let a site pass the configured proxy.
  for (const QString& name : env.keys())
    if (name.endsWith(QLatin1String("_proxy"), Qt::CaseInsensitive)) env.remove(name);
  if (proxy.inUse) {
    env.insert(QStringLiteral("http_proxy"), url);
    env.insert(QStringLiteral("https_proxy"), url);
  }
  const QMutexLocker lock(&mutex);
  last = {std::move(from), env};
  return env;
}

QProcessEnvironment Build() {
  return Build(ProxySettings::FromPreferences());
}

}  // namespace ChildEnvironment
