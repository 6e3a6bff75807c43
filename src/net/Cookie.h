#pragma once

// One cookie as a web server set it. Text comparisons ignore letter case.

#include <QDateTime>
#include <QString>
#include <optional>

#include "net/URL.h"

class Cookie {
 public:
  // Same name, domain, path and secure flag.
  bool AttributesEquals(const Cookie& other) const;
  // AttributesEquals, the same value, and the same expiry (or both without one).
  bool Equals(const Cookie& other) const;
  std::optional<QDateTime> GetExpiry() const { return Expiry; }
  // Kept in UTC; none makes a cookie that lives until the program quits.
  void SetExpiry(const std::optional<QDateTime>& date);
  // An expiry at or before now counts as expired; a cookie without expiry never is.
  bool IsExpired(const QDateTime& now) const;
  // Whether the cookie goes with a request to url at the time now (invalid now: never).
  bool Match(const URL& url, const QDateTime& now) const;
  // "name=value", nothing else.
  QString ToString() const;

  QString Domain;
  QString Name;
  QString Path;
  bool Secure = false;
  QString Value;

 private:
  std::optional<QDateTime> Expiry;
};
