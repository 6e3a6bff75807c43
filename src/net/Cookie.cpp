/*
 * Compares cookies and judges one against a request; AttributesEquals, the looser comparison, is
 * how the cookie store finds a cookie it already holds.
 */
#include "net/Cookie.h"

namespace {
bool Same(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}
}  // namespace

bool Cookie::AttributesEquals(const Cookie& other) const {
  return Same(Name, other.Name) && Same(Domain, other.Domain) && Same(Path, other.Path) && Secure == other.Secure;
}

bool Cookie::Equals(const Cookie& other) const {
  if (!AttributesEquals(other) || !Same(Value, other.Value)) return false;
  if (Expiry.has_value() != other.Expiry.has_value()) return false;
  // Here both have an expiry or both lack one, so testing this one is enough before reading both.
  return !Expiry || *Expiry == *other.Expiry;
}

void Cookie::SetExpiry(const std::optional<QDateTime>& date) {
  if (date)
    Expiry = date->toUTC();
  else
    Expiry.reset();
}

bool Cookie::IsExpired(const QDateTime& now) const {
  return Expiry && *Expiry <= now;
}

bool Cookie::Match(const URL& url, const QDateTime& now) const {
  if (!now.isValid()) return false;
  // Binds secure cookies only; others go on to the remaining tests on any scheme.
  if (Secure && !Same(url.Protocol, QStringLiteral("https"))) return false;
  if (IsExpired(now)) return false;
  return url.IsWithinDomain(Domain) && url.IsWithinPath(Path);
}

QString Cookie::ToString() const {
  return Name + u'=' + Value;
}
