#include "util/DebugLogPolicy.h"

#include <QRegularExpression>
#include <QUrl>

namespace DebugLogPolicy {

namespace {

SecretsSource gSecrets = nullptr;

void HideEvery(QString& text, const QString& secret) {
  if (!secret.isEmpty()) text.replace(secret, kHidden);
}

}  // namespace

void SetSecretsSource(SecretsSource source) {
  gSecrets = source;
}

QString Redact(const QString& text) {
  QString safe = text;
  const Secrets secrets = gSecrets ? gSecrets() : Secrets();
  const QString& password = secrets.password;
  HideEvery(safe, password);
  if (!password.isEmpty()) {
    // Child processes are handed the password percent-encoded inside a proxy address.
    HideEvery(safe, QString::fromLatin1(QUrl::toPercentEncoding(password)));
  }
  for (const QString& key : secrets.keys) HideEvery(safe, key);
  // "scheme://user:password@host": the whole user information goes.
  if (safe.contains(QLatin1Char('@')) && safe.contains(QLatin1String("://"))) {
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/@\\s]+@"));
    safe.replace(userInfo, QStringLiteral("\\1") + kHidden + QLatin1Char('@'));
  }
  if (safe.contains(QLatin1String("uthorization"), Qt::CaseInsensitive)) {
    static const QRegularExpression header(QStringLiteral("((?:Proxy-)?Authorization\\s*:\\s*)[^\\r\\n]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    safe.replace(header, QStringLiteral("\\1") + kHidden);
  }
  return safe;
}

void Bound::Append(QStringList& lines, const QString& line) {
  if (lines.size() != knownCount) {
    bytes = 0;
    for (const QString& kept : lines) bytes += SizeOf(kept);
  }
  // A single line over the cap keeps its beginning, where its kind and sender stand.
  const QString entry = SizeOf(line) > cap ? line.left(cap / qint64(sizeof(QChar))) : line;
  lines.append(entry);
  bytes += SizeOf(entry);
  while (bytes > cap && lines.size() > 1) {
    bytes -= SizeOf(lines.first());
    lines.removeFirst();
  }
  knownCount = lines.size();
}

}  // namespace DebugLogPolicy
