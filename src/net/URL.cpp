/*
 * Splits an address in one pass into scheme, host and the rest, and tests the host and the rest
 * against a cookie's domain and path.
 */
#include "net/URL.h"

#include <QStringList>

URL::URL(const QString& address) {
  enum class State { Scheme, Slash, Host, Path } state = State::Scheme;
  for (const QChar c : address) {
    switch (state) {
      case State::Scheme:
        if (c == u':')
          state = State::Slash;
        else
          Protocol += c;
        break;
      case State::Slash:
        if (c != u'/') {
          Domain += c;
          state = State::Host;
        }
        break;
      case State::Host:
        if (c == u'/') {
          Path += c;
          state = State::Path;
        } else {
          Domain += c;
        }
        break;
      case State::Path: Path += c; break;
    }
  }
}

bool URL::IsWithinDomain(const QString& domain) const {
  const QStringList host = Domain.split(u'.');
  QStringList labels = domain.split(u'.');
  // ".a.com" splits into "", "a", "com". split gives at least one element, so first() is valid
  // even for an empty domain.
  if (labels.first().isEmpty()) labels.removeFirst();
  if (labels.size() <= 1) return false;
  if (host.size() < labels.size()) return false;
  for (qsizetype i = 1; i <= labels.size(); ++i) {
    if (host[host.size() - i].compare(labels[labels.size() - i], Qt::CaseInsensitive) != 0) return false;
  }
  return true;
}

bool URL::IsWithinPath(const QString& path) const {
  if (path == QStringLiteral("/")) return true;
  const QStringList mine = Path.split(u'/');
  const QStringList theirs = path.split(u'/');
  if (mine.size() < theirs.size()) return false;
  // Whole segments must agree: "/music" covers "/music/top" but not "/musical".
  for (qsizetype i = 0; i < theirs.size(); ++i) {
    if (mine[i].compare(theirs[i], Qt::CaseInsensitive) != 0) return false;
  }
  return true;
}

QString URL::ToString() const {
  return Protocol + QStringLiteral("://") + Domain + Path;
}
