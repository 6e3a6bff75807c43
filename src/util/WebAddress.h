#pragma once

// Only http and https addresses are queued, fetched or opened, whatever their source.

#include <QString>
#include <QUrl>

namespace WebAddress {

// The text begins with "http://" or "https://", letter case ignored.
inline bool IsWeb(const QString& address) {
  return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A valid address whose scheme is http or https.
inline bool IsWeb(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace WebAddress
