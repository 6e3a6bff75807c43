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

// The longest address taken, in UTF-8 bytes: a longer one cannot be fetched (curl cannot even start).
inline constexpr qsizetype kMaxBytes = 32 * 1024;

inline bool TooLong(const QString& address) {
  // UTF-8 never takes fewer bytes than UTF-16 takes units: the cheap test settles long texts.
  return address.size() > kMaxBytes || address.toUtf8().size() > kMaxBytes;
}

// A valid address whose scheme is http or https.
inline bool IsWeb(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace WebAddress
